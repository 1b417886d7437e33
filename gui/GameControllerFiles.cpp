// Game files with the window's state: five comment lines after the tags.
#include "GameController.h"

#include "BitBoardEvaluator.h"
#include "BoardView.h"
#include "Dialogs.h"
#include "Evaluator.h"
#include "EventThreadDispatcher.h"
#include "Game.h"
#include "GameFile.h"
#include "Position.h"
#include "SearchEngine.h"
#include "WindowMenus.h"

#include <charconv>
#include <climits>

namespace {

// Writes the two spellings that ValueReader::boolean accepts. Any other word would make loadGame
// skip the whole state line.
std::string boolText(bool value)
{
    return value ? "true" : "false";
}

// Cuts at every single space, so two spaces in a row leave an empty token between them, which
// ValueReader::integer then rejects. Only trailing empty tokens are dropped: "5 7 " gives "5", "7"
// and "", and the last one goes. The WindowData line depends on this, because saveGame puts a
// space after each of its numbers. An empty text gives no tokens.
std::vector<std::string> splitAtSpaces(const std::string& text)
{
    std::vector<std::string> tokens;
    size_t start = 0;
    // With <= a text that ends in a space yields one last empty token, and an empty text yields
    // exactly one. The loop at the end removes both.
    while (start <= text.size()) {
        size_t space = text.find(' ', start);
        if (space == std::string::npos)
            space = text.size();
        tokens.push_back(text.substr(start, space - start));
        start = space + 1;
    }
    while (!tokens.empty() && tokens.back().empty())
        tokens.pop_back();
    return tokens;
}

// A state line's values, read strictly: a line is applied only when all of
// them are valid, so a damaged line changes nothing.
struct ValueReader {
    // A reference, so the token list must outlive the reader.
    const std::vector<std::string>& tokens;
    // Once false it stays false. The caller reads all the values into locals, tests this once, and
    // only then assigns.
    bool ok = true;

    // Returns 0 and clears ok when the token is missing, is not entirely a number, or lies outside
    // low to high. With bounds 0 and 1, "1" gives 1, while "2", "1x" and "+1" all fail.
    int integer(size_t index, long long low = INT_MIN, long long high = INT_MAX)
    {
        if (index >= tokens.size()) {
            ok = false;
            return 0;
        }
        const std::string& token = tokens[index];
        long long value = 0;
        // Parsing into a long long lets a value just beyond int reach the range check instead of
        // wrapping. The bounds passed in must stay within int, since the result is cast down to
        // it.
        auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        if (token.empty() || error != std::errc() || end != token.data() + token.size() || value < low
            || value > high) {
            ok = false;
            return 0;
        }
        return static_cast<int>(value);
    }
    // A missing token or any word other than the two literals clears ok. The false returned then
    // means nothing until ok has been tested.
    bool boolean(size_t index)
    {
        if (index < tokens.size() && tokens[index] == "true")
            return true;
        if (index >= tokens.size() || tokens[index] != "false")
            ok = false;
        return false;
    }
};

} // namespace

std::optional<std::string> GameController::saveGame(
    const std::string& fileName, bool stopFirst, const std::optional<WindowData>& windowData)
{
    // Has to come before the gate, which would refuse the save while the search still runs.
    if (stopFirst)
        stopThinkingAndWait();
    if (refuseWhileBusy("You can't save while computer is thinking."))
        return std::nullopt;
    SearchEngine& engine = mainGame->getEngine();
    Evaluator& evaluator = mainGame->getEvaluator(0);
    // Null when the evaluator is of another kind. The advance setting is then written as false.
    auto* bitBoardEvaluator = dynamic_cast<BitBoardEvaluator*>(&evaluator);

    std::vector<std::string> lines;
    // Ten values after the key. loadGame reads them by index and demands exactly ten, so the order
    // and the number must change in both places together.
    lines.push_back("GameLogic " + boolText(players.twoHumans) + " " + boolText(clock1Running) + " "
        + boolText(clock2Running) + " " + std::to_string(clock1Direction) + " " + std::to_string(clock2Direction) + " "
        + std::to_string(clock1Millis) + " " + std::to_string(clock2Millis) + " " + std::to_string(clock1StartMillis)
        + " " + std::to_string(clock2StartMillis) + " " + std::to_string(players.computerSide));
    std::string window = "WindowData ";
    if (windowData) {
        for (int value : *windowData)
            window += std::to_string(value) + " ";
    } else {
        // A word that is no valid integer, so loadGame leaves the menu selections alone.
        window += "null";
    }
    lines.push_back(window);
    // Fifteen values, read back by index. New ones belong at the end, as optional tokens, if files
    // with fewer values are to stay loadable. The evaluator settings come from worker 0 and stand
    // for all workers, since loadGame gives each of them the same values.
    lines.push_back("ComputerLevel " + std::to_string(engine.levelMode()) + " " + std::to_string(engine.timeLeft())
        + " " + std::to_string(engine.depthLimit()) + " " + boolText(engine.useQuiescence()) + " "
        + boolText(evaluator.isPawnsAnalyse()) + " "
        + boolText(bitBoardEvaluator && bitBoardEvaluator->useAdvanceStrategyAnalyse()) + " "
        + boolText(engine.useOpeningBook()) + " " + boolText(engine.useNullMove()) + " "
        + boolText(engine.useLateMoveReductions()) + " " + boolText(evaluator.isLazyEval()) + " "
        + std::to_string(engine.randomMistakesPercent()) + " " + std::to_string(evaluator.maxRandomValue()) + " "
        + std::to_string(engine.threadCount()) + " " + boolText(engine.useSeeQuiescencePruning()) + " "
        + boolText(engine.useRazoring()));
    lines.push_back("TakeBacksUsed " + std::to_string(takeBacks));
    lines.push_back("HintsUsed " + std::to_string(hints));
    try {
        // At most one of the two flags is true: the first when the computer plays side 0, the
        // second when it plays side 1.
        mainGame->getPosition(0).writeGame(fileName, players.computerSide == 0, players.computerSide == 1, &lines);
    } catch (const std::exception& error) {
        return error.what();
    }
    return std::nullopt;
}

bool GameController::loadGame(const std::string& fileName, WindowMenus* menus)
{
    // A file that cannot be read, or of which nothing can be taken, leaves
    // the game in the window as it is. A long one is read and played aside,
    // so that the window keeps painting.
    GameRecord record;
    try {
        EventThreadDispatcher::runAside([&] { record = mainGame->loadablePart(GameRecord::read(fileName)); });
    } catch (const std::exception& error) {
        dialogBoxes.error(error.what());
        return false;
    }
    // Must run before the state lines are applied, because it resets the clocks, the last move and
    // both counters. A file without a HintsUsed line therefore ends with a count of 0.
    newGame();
    std::vector<std::string> comments;
    std::string problem;
    runAside([&] { problem = mainGame->loadGame(record, comments); });
    // A damaged file keeps what it held before the line at fault, the state lines among it.
    if (!problem.empty())
        dialogBoxes.error(problem);
    // Comments without a space or with an unknown key are passed over. If a key occurs twice, the
    // later valid line wins.
    for (const std::string& comment : comments) {
        size_t space = comment.find(' ');
        if (space == std::string::npos)
            continue;
        std::string key = comment.substr(0, space);
        // "TakeBacksUsed 2" becomes the key "TakeBacksUsed" and the single token "2".
        std::vector<std::string> tokens = splitAtSpaces(comment.substr(space + 1));
        ValueReader read { tokens };
        if (key == "GameLogic") {
            if (tokens.size() != 10)
                continue;
            bool humans = read.boolean(0);
            bool running1 = read.boolean(1);
            bool running2 = read.boolean(2);
            int direction1 = read.integer(3, -1, 1);
            int direction2 = read.integer(4, -1, 1);
            int millis1 = read.integer(5);
            int millis2 = read.integer(6);
            int start1 = read.integer(7);
            int start2 = read.integer(8);
            int side = read.integer(9, 0, 1);
            if (!read.ok)
                continue;
            // From here on all ten values are known to be valid, so the clocks and players never
            // hold a mixture of old and new values from one line.
            players.twoHumans = humans;
            clock1Running = running1;
            clock2Running = running2;
            clock1Direction = direction1;
            clock2Direction = direction2;
            clock1Millis = millis1;
            clock2Millis = millis2;
            clock1StartMillis = start1;
            clock2StartMillis = start2;
            players.computerSide = side;
        } else if (key == "ComputerLevel") {
            // The first thirteen values are required. The last two may be absent, and the engine
            // then keeps its present setting for them.
            if (tokens.size() < 13 || tokens.size() > 15)
                continue;
            int levelMode = read.integer(0, LevelMode::TIME, LevelMode::TIME_AND_DEPTH);
            // A negative time does not spoil the line. It is raised to 0 below, so -250 gives the
            // computer an empty clock.
            int time = read.integer(1);
            int depth = read.integer(2, 1, SearchEngine::MAX_DEPTH);
            bool quiescence = read.boolean(3);
            bool pawns = read.boolean(4);
            bool advance = read.boolean(5);
            bool book = read.boolean(6);
            bool nullMove = read.boolean(7);
            bool reductions = read.boolean(8);
            bool lazy = read.boolean(9);
            int mistakes = read.integer(10, 0, 100);
            int maxRandom = read.integer(11, 0, SearchEngine::MATE_SCORE);
            int threads = read.integer(12, 1, INT_MAX);
            bool seePruning = tokens.size() > 13 ? read.boolean(13) : mainGame->getEngine().useSeeQuiescencePruning();
            bool razoring = tokens.size() > 14 ? read.boolean(14) : mainGame->getEngine().useRazoring();
            if (!read.ok)
                continue;
            SearchEngine& engine = mainGame->getEngine();
            engine.setLevelMode(levelMode);
            // The saved remaining time becomes the computer's whole clock.
            engine.setLevel(0, std::max(time, 0), 0);
            engine.setDepthLimit(depth);
            engine.setUseQuiescence(quiescence);
            // Each worker has its own evaluator. Setting only the first would let the workers
            // score the same position by different rules.
            for (int i = 0; i < mainGame->workerCount(); ++i) {
                Evaluator& evaluator = mainGame->getEvaluator(i);
                evaluator.setPawnsAnalyse(pawns);
                if (auto* bitBoard = dynamic_cast<BitBoardEvaluator*>(&evaluator))
                    bitBoard->setUseAdvanceStrategyAnalyse(advance);
                evaluator.setLazyEval(lazy);
                evaluator.setMaxRandomValue(maxRandom);
            }
            engine.setUseOpeningBook(book);
            engine.setUseNullMove(nullMove);
            engine.setUseLateMoveReductions(reductions);
            engine.setRandomMistakesPercent(mistakes);
            engine.setThreadCount(threads);
            engine.setUseSeeQuiescencePruning(seePruning);
            engine.setUseRazoring(razoring);
        } else if (key == "WindowData") {
            WindowData values {};
            if (tokens.size() != values.size())
                continue;
            // A bad entry does not end the loop, but it clears ok, and then none of the selections
            // is restored.
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = read.integer(i, 0, INT_MAX);
            if (read.ok && menus)
                menus->restoreMenuSelections(values);
        } else if (key == "TakeBacksUsed" || key == "HintsUsed") {
            if (tokens.size() != 1)
                continue;
            // The conditional below picks the member itself, not a copy of it, so the count is
            // stored straight into takeBacks or hints.
            int count = read.integer(0, 0, INT_MAX);
            if (!read.ok)
                continue;
            (key == "TakeBacksUsed" ? takeBacks : hints) = count;
        }
    }
    // newGame copied the start position, so the window's copy has to be taken again now that the
    // loaded moves are on the board.
    refreshBoardCopy();
    // Replaces the 0 that newGame set. After one move from the start position it becomes 1.
    sideToMove = mainGame->getPosition(0).getSideToMove();
    // Between two humans the board shows the side to move at the bottom.
    if (view)
        view->setReversed(players.twoHumans && sideToMove == 1);
    // Also reached after a problem was shown: the part of the game before the fault counts as
    // loaded.
    return true;
}
