// The controller's side of the user's moves, take-backs, hints and the
// information dialogs.
#include "GameController.h"

#include "BoardView.h"
#include "Dialogs.h"
#include "Evaluator.h"
#include "EventThreadDispatcher.h"
#include "Game.h"
#include "LetterBoard.h"
#include "MoveGenerator.h"
#include "MoveList.h"
#include "Position.h"
#include "SearchEngine.h"

// Call this after every change to position 0, while the event thread may read it. The window's
// accessors, playabilityProblem and takeBack use the copy and would otherwise see the board as it
// was. The last move is not refreshed here: applyUserMove sets it and newGame clears it.
void GameController::refreshBoardCopy()
{
    Position& position = mainGame->getPosition(0);
    for (int file = 0; file < 8; ++file) {
        for (int rank = 0; rank < 8; ++rank)
            shown.squares[file][rank] = position.pieceCharAt(file, rank);
    }
    shown.history = position.historyCopy();
    shown.material[0] = position.getMaterial(0);
    shown.material[1] = position.getMaterial(1);
    shown.fromStartPosition = position.fromStartPosition;
    shown.sideToMove = position.getSideToMove();
}

// Coordinates run from 0 to 7: (4, 1, 4, 3) gives "e2e4". The text has no promotion letter, which
// completePromotion appends.
std::string GameController::moveText(int fromFile, int fromRank, int toFile, int toRank)
{
    return { static_cast<char>('a' + fromFile), static_cast<char>('1' + fromRank), static_cast<char>('a' + toFile),
        static_cast<char>('1' + toRank) };
}

// Expects that the gate has been passed and that the move came from findMove, since legality is
// not tested again here.
void GameController::applyUserMove(const Move& move)
{
    shown.lastMove = move;
    mainGame->makeMove(move);
    toggleSideToMove();
    refreshBoardCopy();
    // Only between two humans is the end of the game looked for here, and it stops both clocks.
    // takeBack sets them running again.
    if (players.twoHumans && mainGame->checkGameEnd(false, true))
        clock1Running = clock2Running = false;
}

int GameController::requestUserMove(int fromFile, int fromRank, int toFile, int toRank)
{
    // A drop under a search is put back without a word.
    if (refuseWhileBusy(nullptr))
        return -1;
    char letter = mainGame->getPosition(0).pieceCharAt(fromFile, fromRank);
    // A pawn dropped on its last rank is only noted, without a legality test: e7 to e8 is kept as
    // 4, 6, 4, 7. An illegal one is found out in completePromotion, when findMove returns nothing.
    if ((toRank == 7 && letter == 'P') || (toRank == 0 && letter == 'p')) {
        promotion = { fromFile, fromRank, toFile, toRank };
        return 0;
    }
    std::optional<Move> move = mainGame->getMoveGenerator(0).findMove(moveText(fromFile, fromRank, toFile, toRank));
    if (!move)
        return -1;
    applyUserMove(*move);
    return 1;
}

// Finishes the move for which requestUserMove returned 0, so promotion must have been filled by
// that call. For e7 to e8 and the letter q the text looked up is "e7e8q".
bool GameController::completePromotion(char letter)
{
    // The gate is asked again because the piece arrives in a later call, and a search may have
    // begun in between.
    if (refuseWhileBusy(nullptr))
        return false;
    std::string text = moveText(promotion[0], promotion[1], promotion[2], promotion[3]) + letter;
    std::optional<Move> move = mainGame->getMoveGenerator(0).findMove(text);
    if (!move)
        return false;
    applyUserMove(*move);
    return true;
}

void GameController::newGame()
{
    // Must come first: the game thread has the positions until its move is finished.
    stopThinkingAndWait();
    // The stopped search's move slides no further over the new board.
    if (view)
        view->stopMoveAnimation();
    mainGame->newGame();
    if (otherGame)
        otherGame->newGame();
    // A clock that counts down starts from its full time, any other from zero. With a start of
    // 300000, direction -1 gives 300000 and direction 1 gives 0.
    clock1Millis = clock1Direction < 0 ? clock1StartMillis : 0;
    clock2Millis = clock2Direction < 0 ? clock2StartMillis : 0;
    clock1Running = clock2Running = true;
    mainGame->getEngine().resetClock();
    if (otherGame)
        otherGame->getEngine().resetClock();
    sideToMove = 0;
    shown.lastMove.reset();
    takeBacks = 0;
    hints = 0;
    refreshBoardCopy();
}

int GameController::takeBack()
{
    // Between two humans too: a search begun before the players changed still
    // owns the positions.
    if (refuseWhileBusy())
        return 0;
    // Against the computer the person is to move afterwards: two plies when
    // the computer answered the person's last move, one when that move ended
    // the game and the computer had no turn.
    int plies = 1;
    if (!players.twoHumans) {
        // True when it is the computer's turn but the game is over, so only the person's own move
        // has to go.
        bool endedByPerson
            = mainGame->getPosition(0).getSideToMove() == players.computerSide && mainGame->checkGameEnd(true, false);
        plies = endedByPerson ? 1 : 2;
        // Tested before the counter rises, so a refused take-back is not counted. With one ply
        // played and two wanted, nothing happens.
        if (shown.history.size() < static_cast<size_t>(plies))
            return 0;
        ++takeBacks;
        stopThinkingAndWait();
    } else if (shown.history.empty()) {
        return 0;
    }
    for (int i = 0; i < plies; ++i)
        mainGame->unmakeMove();
    refreshBoardCopy();
    // The side to move follows the board, so that the right clock runs; the
    // game goes on, and so do the clocks a game end stopped.
    sideToMove = mainGame->getPosition(0).getSideToMove();
    clock1Running = clock2Running = true;
    return plies;
}

// Callers must return at once on true. On false the event thread may work on the positions. The
// thinking test stands first, so a refused action leaves the automatic replay running.
bool GameController::refuseWhileBusy(const char* refusal)
{
    if (isThinking()) {
        if (refusal)
            dialogBoxes.information(refusal);
        return true;
    }
    // Its next step or analysis would run under the caller's.
    stopAutoPlayAndWait();
    return false;
}

std::string GameController::playabilityProblem() const
{
    LetterBoard letters;
    for (int file = 0; file < 8; ++file) {
        for (int rank = 0; rank < 8; ++rank)
            letters.set(file, rank, shown.squares[file][rank]);
    }
    return letters.playabilityProblem(shown.sideToMove);
}

void GameController::showHint()
{
    if (refuseWhileBusy())
        return;
    if (std::string problem = playabilityProblem(); !problem.empty()) {
        dialogBoxes.information("This position cannot be played: " + problem);
        return;
    }
    // Counted only after the gate and the playability test, so a refused request costs no hint.
    ++hints;
    std::optional<std::string> text;
    // Capturing the local text by reference relies on runAside returning only when the task has
    // ended.
    runAside([this, &text] { text = mainGame->getEngine().analyse(std::nullopt, true); });
    dialogBoxes.information(text.value_or(""));
}

void GameController::showAvailableMoves()
{
    if (refuseWhileBusy())
        return;
    if (std::string problem = playabilityProblem(); !problem.empty()) {
        dialogBoxes.information("This position cannot be played: " + problem);
        return;
    }
    MoveList moves;
    mainGame->getMoveGenerator(0).generateMoves(moves, false, false, false);
    std::string text = std::to_string(moves.size()) + " moves avalible.\n\n";
    for (int i = 0; i < moves.size(); ++i) {
        // Starts a new line after every twenty moves: 45 moves fill lines of 20, 20 and 5.
        if (i > 0 && i % 20 == 0)
            text += "\n";
        text += moves[i].toString() + " ";
    }
    dialogBoxes.information(text);
}

void GameController::showGameInfo()
{
    if (refuseWhileBusy())
        return;
    if (std::string problem = playabilityProblem(); !problem.empty()) {
        dialogBoxes.information("This position cannot be played: " + problem);
        return;
    }
    Position& position = mainGame->getPosition(0);
    int staticScore = 0;
    int analysisScore = 0;
    int depth = 0;
    // Both scores are worked out aside, and the dialog text is built afterwards on the event
    // thread. The depth is read last, since it belongs to the analysis just made.
    runAside([&] {
        staticScore = mainGame->getEvaluator(0).evaluate(-SearchEngine::MATE_SCORE, SearchEngine::MATE_SCORE);
        SearchEngine& engine = mainGame->getEngine();
        engine.prepareSearch();
        analysisScore = engine.quickAnalysis(false, 0);
        depth = engine.analysisDepth();
    });
    // Two plies make one move: five plies on a base of 0 give 5 / 2 + 1 = 3. The base accounts for
    // a game that does not begin at ply 0.
    int moveNumber = (static_cast<int>(shown.history.size()) + position.getPlyBase()) / 2 + 1;
    // The static score is in hundredths, so 150 is shown as 1.5.
    std::string text = "Move number: " + std::to_string(moveNumber) + "\n\n"
        + "Current position score: " + floatText(static_cast<float>(staticScore) / 100.0f) + "\n"
        + "Current position after " + std::to_string(depth) + " move(s) score: " + Evaluator::formatScore(analysisScore)
        + "\n\n" + "White material: " + std::to_string(shown.material[0]) + "\n" + "Black material: "
        + std::to_string(shown.material[1]) + "\n\n" + "Number of take backs used: " + std::to_string(takeBacks) + "\n"
        + "Number of hints used: " + std::to_string(hints) + "\n";
    dialogBoxes.information(text);
}
