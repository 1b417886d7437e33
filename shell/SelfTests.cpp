// The interpreter's self-tests: move generator timing, perft and EPD suites.
#include "CommandInterpreter.h"

#include "Game.h"
#include "Main.h"
#include "MoveGenerator.h"
#include "Position.h"
#include "SearchEngine.h"
#include "TextFile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace {

int64_t nowMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Takes the move back however the subtree below it ends, so that a failure
// leaves every worker on the position it started from.
class MoveTakenBack {
public:
    MoveTakenBack(Game& played, const Move& move)
        : game(played)
    {
        game.makeMove(move);
    }
    ~MoveTakenBack() { game.unmakeMove(); }
    MoveTakenBack(const MoveTakenBack&) = delete;
    MoveTakenBack& operator=(const MoveTakenBack&) = delete;

private:
    Game& game;
};

} // namespace

void CommandInterpreter::generatorTest(int n)
{
    MoveList moves;
    for (int i = 0; i < n; ++i)
        generator.generateMoves(moves, false, true, false);
}

void CommandInterpreter::timeGeneratorTest(int n)
{
    if (n > 0)
        board.requirePlayable();
    int64_t start = nowMillis();
    generatorTest(n);
    int64_t elapsed = nowMillis() - start;
    printBoard();
    Main::showMessage(std::to_string(elapsed) + "ms", true);
}

void CommandInterpreter::perft(int depth)
{
    ++perftNodes;
    if (depth <= 0)
        return;
    bool inCheck = board.isCheck(board.lastMove());
    MoveList moves;
    generator.generateMoves(moves, false, true, false);
    for (const Move& move : moves) {
        // Every worker follows the tree, as every worker follows the game.
        MoveTakenBack made(game, move);
        if (!board.leavesKingAttacked(move, inCheck) && !board.isDrawn())
            perft(depth - 1);
    }
}

void CommandInterpreter::timePerft(int depth)
{
    // The count recurses once a ply on the main thread's stack; the search's
    // own depth bound keeps it far from the stack's end.
    if (depth < 0 || depth > SearchEngine::MAX_DEPTH) {
        Main::log("Perft depth " + std::to_string(depth) + " is outside 0.." + std::to_string(SearchEngine::MAX_DEPTH),
            true, false);
        return;
    }
    if (depth > 0)
        board.requirePlayable();
    perftNodes = 0;
    int64_t start = nowMillis();
    perft(depth);
    int64_t elapsed = nowMillis() - start;
    printBoard();
    Main::showMessage("nodes " + std::to_string(perftNodes) + " time " + std::to_string(elapsed) + "ms", true);
}

namespace {

// Gives the engine a fixed time per position for as long as a suite runs,
// however the run ends.
class FixedTimeRun {
public:
    explicit FixedTimeRun(SearchEngine& searched)
        : engine(searched)
    {
        engine.setFixedTimePerMove(true);
    }
    ~FixedTimeRun() { engine.setFixedTimePerMove(false); }
    FixedTimeRun(const FixedTimeRun&) = delete;
    FixedTimeRun& operator=(const FixedTimeRun&) = delete;

private:
    SearchEngine& engine;
};

// The best move of a record as parseSan reads it: without the check or mate
// mark. A promotion keeps its piece, so that an underpromotion is expected as
// written and not as the first promotion to that square.
std::string bestMoveText(std::string text)
{
    if (!text.empty() && (text.back() == '+' || text.back() == '#'))
        text.pop_back();
    return text;
}

// Points are counted in halves: 2 for the only candidate, 1 for one of several.
std::string halfPoints(int points)
{
    return std::to_string(points / 2) + (points % 2 ? ".5" : ".0");
}

} // namespace

void CommandInterpreter::epdTest(const std::string& fileName)
{
    try {
        // Step 1. The suite and the results file
        std::istringstream in(TextFile::read(fileName));
        std::ofstream results("epdtest", std::ios::trunc);
        if (!results.is_open())
            throw std::runtime_error("cannot write epdtest");

        // Step 2. A fixed time for every position, and the totals
        FixedTimeRun fixedTime(engine);
        int lineNumber = 0;
        int points = 0;
        int64_t totalTime = 0;
        uint64_t totalNodes = 0;
        // The system's reason of the first write that failed (a full disk, a file-size limit).
        int writeError = 0;

        // Step 3. One record a line. A line that cannot be processed ends where it fails, without a word.
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            ++lineNumber;
            std::string record = line.substr(0, line.find(';'));
            std::string text = std::to_string(lineNumber) + ". " + record;
            // Every record read gets its line, whether it could be run or not.
            bool written = false;
            auto writeRecord = [&]() {
                results << text << '\n' << std::flush;
                if (!results && writeError == 0)
                    writeError = errno != 0 ? errno : EIO;
                Main::showMessage(text, false);
                written = true;
            };
            try {
                std::vector<std::string> fields = Main::splitTokens(record);
                if (fields.size() < 4) {
                    writeRecord();
                    continue;
                }
                std::string fen;
                for (int i = 0; i < 4; ++i)
                    fen += fields[static_cast<size_t>(i)] + " ";
                game.setBoardFromFen(fen);
                std::optional<std::string> expected
                    = Game::parseSan(board, generator, bestMoveText(fields.back()), false);
                // Only a position with a move to play is given to the engine.
                MoveList legal;
                if (canPlay())
                    generator.generateMoves(legal, false, false, false);
                if (legal.empty()) {
                    writeRecord();
                    continue;
                }

                int64_t usedBefore = engine.timeUsed();
                int64_t start = nowMillis();
                engine.think();
                totalTime += nowMillis() - start;
                for (int worker = 0; worker < game.workerCount(); ++worker)
                    totalNodes += engine.mainNodes(worker) + engine.quiescenceNodes(worker);
                // Exactly the time this position used goes back, so every position gets the same.
                engine.creditTime(engine.timeUsed() - usedBefore);

                writeRecord();
                const std::vector<Move>& candidates = engine.finalCandidates();
                if (candidates.empty())
                    continue;
                bool found = false;
                for (const Move& candidate : candidates)
                    if (expected && candidate.toString() == *expected)
                        found = true;
                if (found)
                    points += candidates.size() == 1 ? 2 : 1;
                else
                    Main::log(
                        "Failed: " + Main::echoed(record) + " my move: " + candidates.front().toString(), true, false);
            } catch (const std::exception&) {
                if (!written)
                    writeRecord();
            }
        }

        // Step 4. Totals and points
        Main::writeLine("Time (s) = " + std::to_string(totalTime / 1000));
        Main::writeLine("Nodes = " + std::to_string(totalNodes));
        results.close();
        if (results.fail() && writeError == 0)
            writeError = errno != 0 ? errno : EIO;
        Main::log("Passed " + halfPoints(points) + "/" + std::to_string(lineNumber), true, false);
        if (writeError != 0)
            throw std::runtime_error("cannot write epdtest: " + std::string(std::strerror(writeError)));
    } catch (const std::exception& error) {
        std::cerr << Main::errorText(error) << std::endl;
    }
}
