// The interpreter's self-tests: move generator timing, perft and EPD suites.
#include "CommandInterpreter.h"

#include "Game.h"
#include "Main.h"
#include "MoveGenerator.h"
#include "Position.h"

#include <chrono>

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
    if (depth > 0)
        board.requirePlayable();
    perftNodes = 0;
    int64_t start = nowMillis();
    perft(depth);
    int64_t elapsed = nowMillis() - start;
    printBoard();
    Main::showMessage("nodes " + std::to_string(perftNodes) + " time " + std::to_string(elapsed) + "ms", true);
}
