/*
 * Runs the computer's side of the program on a game loop thread while the window's event thread
 * starts, stops and displays it. The event thread raises the thinking flag and wakes the loop; the
 * loop searches, plays the move on the game, then hands the display update back through
 * EventThreadDispatcher. The thinking flag stays up until that update has run, which is how other
 * methods know the positions are taken. Stopping means raising abort flags and waiting for
 * thinking to drop. With a second game present, the loop plays a match between two engines
 * instead.
 */
#include "GameController.h"

#include "BoardView.h"
#include "Dialogs.h"
#include "EventThreadDispatcher.h"
#include "Game.h"
#include "Main.h"
#include "MoveGenerator.h"
#include "Position.h"
#include "SearchEngine.h"

#include <charconv>
#include <chrono>

GameController::GameController(Game& game, Game* secondGame, Dialogs& dialogs)
    : mainGame(&game)
    , otherGame(secondGame)
    , dialogBoxes(dialogs)
{
    // Both clocks and their start values take the same figure from the first game's engine.
    int start = static_cast<int>(game.getEngine().timeLeft());
    clock1StartMillis = clock2StartMillis = clock1Millis = clock2Millis = start;
    refreshBoardCopy();
}

bool GameController::isHistoryEmpty() const
{
    return shown.history.empty();
}

// A position that was set up by hand counts even with no moves played, since it can't be had back
// from a new game.
bool GameController::hasGameToSave() const
{
    return !shown.history.empty() || !shown.fromStartPosition;
}

void GameController::followPositionSideToMove()
{
    sideToMove = mainGame->getPosition(0).getSideToMove();
}

// Whole numbers come out of to_chars without a point, so 8 becomes "8.0" while 8.5 stays as it is.
std::string GameController::floatText(float value)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

// May be called from the game loop; it blocks the caller until the box is answered.
void GameController::inform(const std::string& text)
{
    EventThreadDispatcher::run([&] { dialogBoxes.information(text); });
}

void GameController::repaintBoard()
{
    if (view)
        view->repaintBoard();
}

// ---------------------------------------------------------------------------
// Engine control

void GameController::startComputerMove()
{
    {
        // The flag changes under the monitor because the game loop tests it under the same lock
        // before sleeping. Without the lock, the change and its notify could fall between that
        // test and the sleep, and the wake-up would be lost.
        std::lock_guard lock(monitor);
        // Once leaving has begun no game loop takes the move any more.
        if (exitRequested.load(std::memory_order_acquire))
            return;
        thinking.store(true, std::memory_order_release);
    }
    wake.notify_all();
}

void GameController::requestExit()
{
    {
        std::lock_guard lock(monitor);
        exitRequested.store(true, std::memory_order_release);
    }
    wake.notify_all();
}

// Only raises the flags and returns; callers that need the engines idle must wait as well.
void GameController::stopEngines(bool both)
{
    mainGame->getEngine().setAbort(true);
    if (both && otherGame)
        otherGame->getEngine().setAbort(true);
}

// On return the stopped search's move has been played and shown, so the position may be one ply
// further than when the call began.
void GameController::stopThinkingAndWait()
{
    stopAutoPlayAndWait();
    // The game loop plays the stopped search's move and then thinks no more.
    stopRequested.store(true, std::memory_order_release);
    // A search that began after the first stop clears the flags again, so
    // they are raised anew at every look.
    EventThreadDispatcher::waitUntil([this] {
        if (!thinking.load(std::memory_order_acquire))
            return true;
        stopEngines(true);
        return false;
    });
    // Lowered only after the wait. Left up, it would keep playComputerMove from ever going on to a
    // further move by itself.
    stopRequested.store(false, std::memory_order_release);
}

// Waits for the main engine alone, whoever started its search, and leaves the thinking and
// stopRequested flags untouched.
void GameController::stopSearchAndWait()
{
    SearchEngine& engine = mainGame->getEngine();
    EventThreadDispatcher::waitUntil([&engine] {
        if (!engine.isSearching())
            return true;
        engine.setAbort(true);
        return false;
    });
}

bool GameController::positionsInUse() const
{
    return isThinking() || autoPlayAnalysing.load(std::memory_order_acquire) || asideWork;
}

// The wait serves events, so handlers can run before fn has finished. The flag makes
// positionsInUse answer true for them, and it is lowered on the failure path too, or play could
// never resume.
void GameController::runAside(const std::function<void()>& fn)
{
    asideWork = true;
    try {
        EventThreadDispatcher::runAside(fn);
    } catch (...) {
        asideWork = false;
        throw;
    }
    asideWork = false;
}

void GameController::setMode(ControllerMode newMode)
{
    // Comes before the mode changes, so that the last move still lands on the board of the old
    // mode.
    stopThinkingAndWait();
    // The slide of the stopped search's move would run over the new mode's board.
    if (view)
        view->stopMoveAnimation();
    controllerMode.store(static_cast<int>(newMode), std::memory_order_relaxed);
    // Editing starts from the rights the board holds.
    if (newMode == ControllerMode::EDIT_BOARD)
        takeEditRightsFromBoard();
}

// The cheap conditions come first; the game is asked whether it has ended only when the computer
// would otherwise move.
bool GameController::isComputersTurn()
{
    if (mode() != ControllerMode::GAME || players.twoHumans || otherGame || isExitRequested()
        || sideToMove != players.computerSide)
        return false;
    return !mainGame->checkGameEnd(true, false);
}

// The check for use comes first, as isComputersTurn reads the game that a running search or side
// task may be working on.
void GameController::resumePlay()
{
    if (!positionsInUse() && isComputersTurn())
        startComputerMove();
}

// Returns the failure text when saving fails, and nothing when the program may leave.
std::optional<std::string> GameController::prepareQuit(const std::optional<WindowData>& windowData)
{
    // A match ends at its next ply once it sees the request.
    if (matchRunning.load(std::memory_order_acquire)) {
        requestExit();
        EventThreadDispatcher::waitUntil([this] { return !matchRunning.load(std::memory_order_acquire); });
    }
    // Saving waits for this, so the file includes the move of the search just stopped.
    stopThinkingAndWait();
    // A board that cannot be played would not load again: the last game stays.
    if (hasGameToSave() && playabilityProblem().empty()) {
        if (std::optional<std::string> failure = saveGame("LastGame.pgn", false, windowData))
            return failure;
    }
    requestExit();
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Game loop

void GameController::runGameLoop()
{
    if (otherGame)
        runMatch();
    else
        runNormalLoop();
}

void GameController::runNormalLoop()
{
    std::unique_lock lock(monitor);
    while (!exitRequested.load(std::memory_order_acquire)) {
        if (thinking.load(std::memory_order_acquire)) {
            // The monitor is not held during the search, so that the event
            // thread can always take it.
            lock.unlock();
            try {
                // Runs without the monitor; the lock is taken again before the loop tests its
                // flags.
                playComputerMove();
            } catch (const std::exception& error) {
                // Without this the loop would find the flag still up and start the same failing
                // search again at once.
                thinking.store(false, std::memory_order_release);
                Main::log(Main::errorText(error), true, true);
            }
            lock.lock();
            continue;
        }
        wake.wait(lock, [this] {
            return thinking.load(std::memory_order_acquire) || exitRequested.load(std::memory_order_acquire);
        });
    }
    // A move asked for just before leaving is never thought about: whoever
    // waits for the computer to be done waits no longer.
    thinking.store(false, std::memory_order_release);
}

// Plays one move. If it is the computer's turn again afterwards, thinking stays up and the loop
// calls this once more without sleeping.
void GameController::playComputerMove()
{
    Game& game = *mainGame;
    if (game.checkGameEnd(true, true)) {
        EventThreadDispatcher::run([this] { clock1Running = clock2Running = false; });
        thinking.store(false, std::memory_order_release);
        return;
    }
    std::optional<Move> move = game.getEngine().think();
    if (!move) {
        // Lowered before the message, which blocks until answered, so nobody waiting for the
        // search has to wait for the box.
        thinking.store(false, std::memory_order_release);
        inform("I give up");
        return;
    }
    Main::log("move " + move->toString(), true, false);
    Main::log("", true, false);
    game.makeMove(*move);
    bool again = false;
    // The captured locals are safe by reference because run returns only after the function has
    // run. When the game is over the early return leaves again false.
    EventThreadDispatcher::run([this, &move, &again] {
        shown.lastMove = move;
        toggleSideToMove();
        if (view)
            view->startMoveAnimation(move->fromFile(), move->fromRank(), move->toFile(), move->toRank());
        refreshBoardCopy();
        repaintBoard();
        if (mainGame->checkGameEnd(true, true)) {
            clock1Running = clock2Running = false;
            return;
        }
        // The players changed while it thought: it may be to move again.
        again = !stopRequested.load(std::memory_order_acquire) && isComputersTurn();
    });
    // Only now may the window change the positions again.
    if (!again)
        thinking.store(false, std::memory_order_release);
}

// Each engine has its own game, and every move is played on both so that they stay in step.
// Leaving is noticed between plies.
void GameController::runMatch()
{
    matchRunning.store(true, std::memory_order_release);
    Game& first = *mainGame;
    Game& second = *otherGame;
    auto startTime = std::chrono::steady_clock::now();
    int firstWins = 0;
    int secondWins = 0;
    int draws = 0;
    try {
        for (int i = 0; i < MATCH_GAMES && !exitRequested.load(std::memory_order_acquire); ++i) {
            first.newGame();
            second.newGame();
            // Fresh clocks and empty tables keep one game's searching from helping the next.
            first.getEngine().resetClock();
            second.getEngine().resetClock();
            first.getEngine().clearTranspositionTable();
            second.getEngine().clearTranspositionTable();
            EventThreadDispatcher::run([this] {
                shown.lastMove.reset();
                sideToMove = 0;
                refreshBoardCopy();
                repaintBoard();
            });
            // The first engine opens the first half of the games and the second engine the rest:
            // with 10 games, indices 0 to 4 and 5 to 9.
            bool firstMoves = i < MATCH_GAMES / 2;
            while (!exitRequested.load(std::memory_order_acquire)) {
                Game& mover = firstMoves ? first : second;
                Game& waiter = firstMoves ? second : first;
                thinking.store(true, std::memory_order_release);
                waiter.getEngine().startPondering();
                std::optional<Move> move = mover.getEngine().think();
                // Pondering must end before the waiter's moves are generated and its position
                // changes below.
                waiter.getEngine().stopPondering();
                if (!move) {
                    thinking.store(false, std::memory_order_release);
                    // An engine that finds no move loses the game to the other.
                    ++(firstMoves ? secondWins : firstWins);
                    break;
                }
                std::string text = move->toString();
                Main::log("move " + text, true, false);
                Main::log("", true, false);
                // A move belongs to the game that generated it, so the other game looks up its own
                // counterpart by text.
                std::optional<Move> answer = waiter.getMoveGenerator(0).findMove(text);
                if (!answer)
                    throw std::runtime_error("the other engine cannot play " + text);
                mover.makeMove(*move);
                waiter.makeMove(*answer);
                // The board shows the first game, so its version of the move is the one to
                // display.
                Move ours = firstMoves ? *move : *answer;
                EventThreadDispatcher::run([this, &ours] {
                    shown.lastMove = ours;
                    toggleSideToMove();
                    refreshBoardCopy();
                    repaintBoard();
                });
                thinking.store(false, std::memory_order_release);
                if (first.getPosition(0).isDrawn()) {
                    ++draws;
                    break;
                }
                if (mover.checkGameEnd(true, false)) {
                    // The move is already made, so a check here is against the opponent: mate, and
                    // a win for the mover. An ended game without check is a draw. firstMoves still
                    // names the mover, as it flips only below.
                    if (mover.getPosition(0).isInCheck())
                        ++(firstMoves ? firstWins : secondWins);
                    else
                        ++draws;
                    break;
                }
                firstMoves = !firstMoves;
            }
        }
        // A match cut short by leaving reports no result, since its last game may have been broken
        // off.
        if (!exitRequested.load(std::memory_order_acquire)) {
            long long seconds
                = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - startTime)
                      .count()
                / 1000;
            // A draw is half a point to each side: 7 wins, 4 losses and 3 draws read "8.5 : 5.5".
            std::string summary = std::to_string(firstWins) + " first wins, " + std::to_string(secondWins)
                + " second wins, " + std::to_string(draws) + " draws\n"
                + "result: " + floatText(static_cast<float>(firstWins) + static_cast<float>(draws) / 2.0f) + " : "
                + floatText(static_cast<float>(secondWins) + static_cast<float>(draws) / 2.0f) + "\n"
                + "time (s): " + std::to_string(seconds);
            inform(summary);
            Main::log(summary, true, false);
            EventThreadDispatcher::run([this] {
                refreshBoardCopy();
                repaintBoard();
            });
        }
    } catch (const std::exception& error) {
        // Neither the flag nor a pondering engine may outlive the match.
        thinking.store(false, std::memory_order_release);
        first.getEngine().stopPondering();
        second.getEngine().stopPondering();
        Main::log(Main::errorText(error), true, true);
        matchRunning.store(false, std::memory_order_release);
        EventThreadDispatcher::run([this] {
            if (std::optional<std::string> failure = saveGame("LastGame.pgn", true, std::nullopt))
                dialogBoxes.error(*failure);
        });
    }
    matchRunning.store(false, std::memory_order_release);
}
