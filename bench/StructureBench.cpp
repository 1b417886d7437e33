// The three board structures side by side: perft leaves per second through
// the abstract position and generator (every leaf made and unmade), and the
// search's nodes per second at a fixed depth over the search positions, one
// worker, the opening book off and the table cleared before each position.
//
//   structure_bench [--perft-depth N] [--search-depth N] [--positions FILE]
#include "BenchSupport.h"
#include "ConfigFile.h"
#include "Game.h"
#include "Main.h"
#include "MoveGenerator.h"
#include "Position.h"
#include "SearchEngine.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Used both as values of the BoardStructure setting and as row names in the output.
const char* const structures[] = { "BitBoard", "ClassicBoard", "ExtendedBoard" };

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Goes through the base classes, so the same code drives every structure and the cost of the
// abstract calls is part of the result. The depth must be at least 1, because the recursion ends
// only at exactly 1, and lists needs depth + 1 entries.
uint64_t perft(Position& position, MoveGenerator& generator, std::vector<MoveList>& lists, int depth)
{
    MoveList& list = lists[depth];
    // Describes the position before the moves, so it is worked out once, ahead of the loop, and
    // handed to each king test.
    const bool inCheck = position.isCheck(position.lastMove());
    generator.generateMoves(list, false, true, false);
    uint64_t leaves = 0;
    for (const Move& move : list) {
        position.makeMove(move);
        // The king test needs the move on the board. A move that fails it is not counted, yet it
        // is unmade like the others so that the next one starts from the same position.
        if (!position.leavesKingAttacked(move, inCheck))
            leaves += depth == 1 ? 1 : perft(position, generator, lists, depth - 1);
        position.unmakeMove();
    }
    return leaves;
}

// Replaces two settings and keeps the rest as shipped. The worker count is fixed at 1, so
// differences between rows come from the structure and not from parallel search.
ConfigFile configFor(const ConfigFile& shipped, const std::string& structure)
{
    std::string text;
    for (const auto& [key, value] : shipped.entries())
        if (key != "BoardStructure" && key != "LogicalProcessorsCount")
            text += key + " = " + value + "\n";
    text += "BoardStructure = " + structure + "\nLogicalProcessorsCount = 1\n";
    return ConfigFile::fromText(text);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string source = MORVAIN_SOURCE_DIR;
    std::string positionsFile = source + "/tests/data/search-positions.fen";
    int perftDepth = 5;
    int searchDepth = 6;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--perft-depth" && i + 1 < argc)
            perftDepth = std::stoi(argv[++i]);
        else if (arg == "--search-depth" && i + 1 < argc)
            searchDepth = std::stoi(argv[++i]);
        else if (arg == "--positions" && i + 1 < argc)
            positionsFile = argv[++i];
        else {
            std::cerr << "usage: structure_bench [--perft-depth N] [--search-depth N] [--positions FILE]\n";
            return 2;
        }
    }
    const ConfigFile shipped(source + "/Morvain.config");
    const std::vector<std::string> fens = bench::readPositions(positionsFile);

    const std::filesystem::path work = bench::enterScratchDirectory("morvain-structure-bench");

    // Each row adds up the leaves of both positions, and the sum should be the same for every
    // structure. With --perft-depth 1 it is 20 + 48 = 68.
    const char* const perftFens[] = { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1" };
    std::printf("Perft through the abstract position, depth %d (start position and Kiwipete)\n", perftDepth);
    for (const char* structure : structures) {
        Game game(configFor(shipped, structure));
        // generateMoves takes no position, so the generator must be the one that belongs to this
        // position; both are fetched with the same index.
        Position& position = game.getPosition(0);
        MoveGenerator& generator = game.getMoveGenerator(0);
        std::vector<MoveList> lists(static_cast<size_t>(perftDepth) + 1);
        uint64_t leaves = 0;
        // One clock runs over both positions, including their two set-ups.
        const auto start = Clock::now();
        for (const char* fen : perftFens) {
            game.setBoardFromFen(fen);
            leaves += perft(position, generator, lists, perftDepth);
        }
        const double seconds = secondsSince(start);
        std::printf("%-14s %12llu leaves %8.3f s %12.0f leaves/s\n", structure, static_cast<unsigned long long>(leaves),
            seconds, static_cast<double>(leaves) / seconds);
        std::fflush(stdout);
    }

    std::printf("\nSearch to depth %d over %zu positions, one worker\n", searchDepth, fens.size());
    for (const char* structure : structures) {
        // A fresh Game for each structure, so no engine state is carried over from the previous
        // row or from the perft part.
        Game game(configFor(shipped, structure));
        SearchEngine& engine = game.getEngine();
        engine.setUseOpeningBook(false);
        uint64_t nodes = 0;
        double seconds = 0;
        for (const std::string& fen : fens) {
            game.setBoardFromFen(fen);
            engine.clearTranspositionTable();
            engine.setLevelMode(LevelMode::DEPTH);
            engine.setDepthLimit(searchDepth);
            // Starts after the board, table and level are set, so only the search itself is timed.
            const auto start = Clock::now();
            engine.think();
            seconds += secondsSince(start);
            nodes += engine.totalNodes();
        }
        // Total nodes over total time, so long searches weigh more than short ones: 1 million
        // nodes in 1 s and 3 million in 2 s give 1.33 million per second, not the mean of the two
        // rates, 1.25 million.
        std::printf("%-14s %12llu nodes  %8.3f s %12.0f nodes/s\n", structure, static_cast<unsigned long long>(nodes),
            seconds, static_cast<double>(nodes) / seconds);
        std::fflush(stdout);
    }

    // The scratch directory is left before it is deleted; a failure here is ignored because the
    // results are already printed.
    std::error_code ignored;
    std::filesystem::current_path(source, ignored);
    std::filesystem::remove_all(work, ignored);
    return 0;
}
