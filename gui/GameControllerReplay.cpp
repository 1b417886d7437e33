// Watching and analysing a loaded game: the replay walks loadedMoves by the
// number of moves now on the boards.
#include "GameController.h"

#include "BoardView.h"
#include "Dialogs.h"
#include "EventThreadDispatcher.h"
#include "Game.h"
#include "MoveGenerator.h"
#include "Position.h"
#include "SearchEngine.h"

std::optional<Move> GameController::nextLoadedMove()
{
    if (!loaded || shown.history.size() >= loaded->size())
        return std::nullopt;
    // A move made by hand during the replay may leave the loaded one illegal:
    // it is played only when it is a legal move of position 0 now.
    return mainGame->getMoveGenerator(0).findMove((*loaded)[shown.history.size()].toString());
}

void GameController::enterReplay()
{
    dialogBoxes.information(
        "Analyse game or hint is done with computer level that are currently set, except that time to think per move "
        "is one second.");
    loaded = shown.history;
    rewind();
    if (loaded->empty())
        return;
    if (mode() == ControllerMode::ANALYSE) {
        std::optional<std::string> text = analyseAside(loaded->front());
        if (text)
            dialogBoxes.information(*text);
    }
    replayNext();
}

bool GameController::acceptReplayButton()
{
    // A running automatic replay of Analyse ends with STOP only.
    if (mode() == ControllerMode::ANALYSE && view && view->isPlaying()) {
        dialogBoxes.information(REPLAY_REFUSAL);
        return false;
    }
    return !refuseWhileBusy(REPLAY_REFUSAL);
}

bool GameController::replayNext()
{
    if (positionsInUse())
        return false;
    std::optional<Move> move = nextLoadedMove();
    if (!move)
        return false;
    mainGame->makeMove(*move);
    if (view)
        view->startMoveAnimation(move->fromFile(), move->fromRank(), move->toFile(), move->toRank());
    refreshBoardCopy();
    repaintBoard();
    return true;
}

bool GameController::replayPrevious()
{
    if (positionsInUse() || shown.history.empty())
        return false;
    Move move = shown.history.back();
    mainGame->unmakeMove();
    // Backwards: the piece now on the target square slides home.
    if (view)
        view->startMoveAnimation(move.toFile(), move.toRank(), move.fromFile(), move.fromRank());
    refreshBoardCopy();
    repaintBoard();
    return true;
}

// The walks to either end copy the board once they are there: a copy after
// every move would cost the square of a long game's length.
void GameController::replayToEnd()
{
    if (positionsInUse())
        return;
    if (loaded) {
        // Aside, so that the window keeps painting through a long game.
        runAside([this] {
            MoveGenerator& generator = mainGame->getMoveGenerator(0);
            for (size_t n = static_cast<size_t>(mainGame->getPosition(0).historySize()); n < loaded->size(); ++n) {
                std::optional<Move> move = generator.findMove((*loaded)[n].toString());
                if (!move)
                    break;
                mainGame->makeMove(*move);
            }
        });
    }
    refreshBoardCopy();
    repaintBoard();
}

void GameController::replayToBegin()
{
    if (!positionsInUse())
        rewind();
}

void GameController::rewind()
{
    runAside([this] {
        for (int n = mainGame->getPosition(0).historySize(); n > 0; --n)
            mainGame->unmakeMove();
    });
    refreshBoardCopy();
    repaintBoard();
}

bool GameController::analyseNextReplayMove()
{
    if (positionsInUse())
        return false;
    std::optional<Move> move = nextLoadedMove();
    if (!move)
        return false;
    std::optional<std::string> text = analyseAside(*move);
    if (text)
        dialogBoxes.information(*text);
    return true;
}

std::optional<std::string> GameController::analyseAside(const Move& move)
{
    std::optional<std::string> text;
    runAside([this, &move, &text] { text = mainGame->getEngine().analyse(move, true); });
    return text;
}

bool GameController::analyseNextAutoPlayMove(std::optional<std::string>& text)
{
    // Animation thread: the positions are this thread's until the analysis
    // ends, once the event thread has found them free. Asked for after the
    // automatic replay was stopped, or while an action of the window has
    // them, it ends instead.
    std::optional<Move> move;
    EventThreadDispatcher::run([this, &move] {
        if (view && view->isPlaying() && !positionsInUse())
            move = nextLoadedMove();
        if (!move) {
            if (view)
                view->setPlaying(false);
            return;
        }
        autoPlayAnalysing.store(true, std::memory_order_release);
    });
    if (!move)
        return false;
    try {
        text = mainGame->getEngine().analyse(*move, true);
    } catch (...) {
        autoPlayAnalysing.store(false, std::memory_order_release);
        throw;
    }
    autoPlayAnalysing.store(false, std::memory_order_release);
    return true;
}

void GameController::stopAutoPlayAndWait()
{
    if (view)
        view->setPlaying(false);
    SearchEngine& engine = mainGame->getEngine();
    EventThreadDispatcher::waitUntil([this, &engine] {
        if (!autoPlayAnalysing.load(std::memory_order_acquire))
            return true;
        engine.setAbort(true);
        return false;
    });
}
