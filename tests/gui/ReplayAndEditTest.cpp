// Watching and analysing a loaded game, and the edit-board operations.
#include "ChessBoarPanel.h"
#include "GuiTestSupport.h"
#include "MainWindow.h"
#include "MoveGenerator.h"
#include "Position.h"

#include <QAction>
#include <QMenu>

namespace {

// Steps a controller through loaded games and edits its board by hand, checking the history
// length, the pieces on their squares and that the game's workers stay in step. The replay tests
// write a game file, queue it as the answer to the file dialog and fire the menu action, which
// loads the game and plays its first ply before the test goes on. The edit tests start in edit
// mode, and the last of them switches to game mode so that the engine moves on the edited board.
// Files and ranks count from 0, so (4, 0) is e1, and upper-case letters are White's pieces.
const char* const TEN_MOVES = "[]\n[]\n\n\n1. e2e4 e7e5\n2. g1f3 b8c6\n3. f1b5 a7a6\n4. b5a4 g8f6\n5. e1g1 f8e7\n";

class ReplayTest : public guitest::MainWindowFixture {
protected:
    ReplayTest()
        : MainWindowFixture(2)
    {
    }
    void SetUp() override
    {
        // googletest calls just this override, so the base set-up has to be called by hand.
        MainWindowFixture::SetUp();
        dir.workDir().write("ten.pgn", TEN_MOVES);
    }
    void enter(FileMenuItem item, const std::string& file = "ten.pgn")
    {
        // The answer is queued first, because the action on the next line asks for the file.
        dialogs.chooseFile(dir.workDir().file(file));
        window->actionPerformed(window->fileItem(item));
    }
    ChessBoarPanel& panel() { return window->getBoardPanel(); }
    // This counts plies, not numbered moves: 1 after White's first move, 2 after Black's reply.
    int moves() { return game->getPosition(0).historySize(); }
};

TEST_F(ReplayTest, WatchStepsThroughTheGame)
{
    enter(FileMenuItem::LOAD_REPLAY);
    EXPECT_EQ(controller->mode(), ControllerMode::REPLAY);
    EXPECT_EQ(panel().mode(), PanelMode::REPLAY);
    EXPECT_EQ(window->installedMenus().front()->title().toStdString(), "Watch Game");
    EXPECT_EQ(dialogs.texts("information"),
        std::vector<std::string>({ "Analyse game or hint is done with computer level that are currently set, except "
                                   "that time to think per move is one second." }));
    ASSERT_TRUE(controller->loadedMoves());
    // The file's five numbered moves make ten plies.
    EXPECT_EQ(controller->loadedMoves()->size(), 10u);
    EXPECT_EQ(moves(), 1);
    EXPECT_TRUE(panel().isAnimating());
    // Entering has already played one ply, so nine steps reach the tenth and the next call has
    // nothing left to play.
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(controller->replayNext());
    EXPECT_FALSE(controller->replayNext());
    EXPECT_EQ(moves(), 10);
    // White's last move, e1g1, is castling, so the king stands on g1.
    EXPECT_EQ(controller->pieceAt(6, 0), 'K');
    EXPECT_TRUE(controller->replayPrevious());
    EXPECT_EQ(moves(), 9);
    // The ply taken back is f8e7: e7 is empty again and the bishop is on f8.
    EXPECT_EQ(controller->pieceAt(4, 6), '.');
    EXPECT_EQ(controller->pieceAt(5, 7), 'b') << "the bishop slid back home";
    controller->replayToBegin();
    EXPECT_EQ(moves(), 0);
    controller->replayToEnd();
    EXPECT_EQ(moves(), 10);
    EXPECT_TRUE(gametest::workersInStep(*game));
    EXPECT_FALSE(controller->lastMove());

    // Leaving continues play from the position reached.
    controller->replayToBegin();
    controller->replayNext();
    window->actionPerformed(window->watchItem(WatchMenuItem::EXIT));
    EXPECT_EQ(controller->mode(), ControllerMode::GAME);
    EXPECT_FALSE(controller->loadedMoves());
    // Leaving drops the loaded moves but keeps the one ply on the board.
    EXPECT_EQ(moves(), 1);
    EXPECT_EQ(window->installedMenus().front()->title().toStdString(), "File");
}

// A long game: the knights go out and home again. (How long Watch takes for
// such games is measured in the window's bench.)
TEST_F(ReplayTest, ALongGameIsWatchedFromItsStartToItsEndAndBack)
{
    const int plies = 3000;
    std::string text = "[]\n[]\n\n\n";
    // Four plies bring both knights home. With i = 0 the line is "1. g1f3 g8f6", with i = 2 it is
    // "2. f3g1 f6g8", and then the cycle repeats.
    const char* const knights[4] = { "g1f3", "g8f6", "f3g1", "f6g8" };
    for (int i = 0; i < plies; i += 2)
        text += std::to_string(i / 2 + 1) + ". " + knights[i % 4] + " " + knights[(i + 1) % 4] + "\n";
    dir.workDir().write("long.pgn", text);
    enter(FileMenuItem::LOAD_REPLAY, "long.pgn");
    ASSERT_TRUE(controller->loadedMoves());
    EXPECT_EQ(controller->loadedMoves()->size(), static_cast<size_t>(plies));
    EXPECT_EQ(moves(), 1);
    EXPECT_EQ(controller->historyCopy().size(), 1u);
    controller->replayToEnd();
    // The same positions come back every four plies, yet the replay must not stop early for the
    // repetition.
    EXPECT_EQ(moves(), plies);
    EXPECT_EQ(controller->historyCopy().size(), static_cast<size_t>(plies));
    // 3000 is a multiple of 4, so the last cycle is complete and White's knight is back on g1.
    EXPECT_EQ(controller->pieceAt(6, 0), 'N');
    controller->replayToBegin();
    EXPECT_EQ(moves(), 0);
    EXPECT_TRUE(controller->historyCopy().empty());
    EXPECT_TRUE(gametest::workersInStep(*game));
}

TEST_F(ReplayTest, ALoadedMoveThatIsNoLongerLegalIsNotPlayed)
{
    enter(FileMenuItem::LOAD_REPLAY);
    // Moves by hand: White's d2d3 blocks the bishop's way to b5, the loaded game's fifth move.
    for (const char* text : { "d7d6", "d2d3", "e7e5" })
        controller->applyUserMove(*game->getMoveGenerator(0).findMove(text));
    // Entering played e2e4 and three moves followed by hand, so four plies are on the board and
    // f1b5 is next. The pawn on d3 stands on its diagonal, so the step is refused and the history
    // stays at four.
    EXPECT_FALSE(controller->replayNext());
    EXPECT_EQ(moves(), 4);
    // Running to the end halts at the same move instead of skipping it and trying the later ones.
    controller->replayToEnd();
    EXPECT_EQ(moves(), 4);
    EXPECT_EQ(controller->pieceAt(5, 0), 'B');
}

TEST_F(ReplayTest, AGameSetUpFromAPositionRewindsToIt)
{
    dir.workDir().write("fen.pgn", "[]\n[]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 40\"]\n\n\n1. e2e4 e8d7\n2. e1d2 \n");
    enter(FileMenuItem::LOAD_REPLAY, "fen.pgn");
    controller->replayToBegin();
    // The whole FEN is compared, so the rewind must also restore the side to move and both
    // counters, including move number 40.
    EXPECT_EQ(game->getPosition(0).toFen(), "4k3/8/8/8/8/8/4P3/4K3 w - - 0 40");
    controller->replayToEnd();
    EXPECT_EQ(moves(), 3);
}

TEST_F(ReplayTest, AnalyseShowsTheNoticeThenTheAnalysisThenPlaysTheFirstMove)
{
    // The first move of this game is poor: the engine has something to say.
    dir.workDir().write("poor.pgn", "[]\n[]\n\n\n1. g2g4 e7e5\n2. f2f3 d8h4\n");
    enter(FileMenuItem::ANALYSE_GAME, "poor.pgn");
    EXPECT_EQ(controller->mode(), ControllerMode::ANALYSE);
    EXPECT_EQ(window->installedMenus().front()->title().toStdString(), "Analyse Game");
    std::vector<std::string> texts = dialogs.texts("information");
    // Only the notice is certain to appear. How many texts the analysis adds is left open.
    ASSERT_GE(texts.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(texts[0].rfind("Analyse game or hint", 0), 0u);
    EXPECT_EQ(moves(), 1);
    // The analysis of a later move, on the controller's own call.
    dialogs.clear();
    controller->replayNext();
    controller->replayNext();
    EXPECT_TRUE(controller->analyseNextReplayMove());
    texts = dialogs.texts("information");
    EXPECT_LE(texts.size(), 1u);
    // Two steps took the history from one ply to three. The analysis then looks at the fourth,
    // d8h4, without playing it.
    EXPECT_EQ(moves(), 3);
}

TEST_F(ReplayTest, StopReturnsOnlyAfterTheAutomaticReplaysAnalysisHasEnded)
{
    enter(FileMenuItem::ANALYSE_GAME);
    // Playing is switched on here so that finding it off below is the work of the stop.
    panel().setPlaying(true);
    // The animation thread's analysis, started as the automatic replay does.
    std::optional<std::string> text;
    std::atomic<bool> analysed { false };
    std::thread autoPlay([&] {
        controller->analyseNextAutoPlayMove(text);
        analysed.store(true);
    });
    // Either sign will do, because a short analysis may be over before the first poll sees it
    // running.
    ASSERT_TRUE(guitest::waitFor([&] { return controller->isAutoPlayAnalysing() || analysed.load(); }));
    controller->stopAutoPlayAndWait();
    EXPECT_FALSE(controller->isAutoPlayAnalysing());
    EXPECT_FALSE(panel().isPlaying());
    // The controller's flag may drop before the thread has stored its own, so that store is
    // awaited before the join.
    EventThreadDispatcher::waitUntil([&] { return analysed.load(); }, 10);
    autoPlay.join();
    EXPECT_TRUE(gametest::workersInStep(*game));
}

class EditBoardTest : public guitest::ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        controller->setMode(ControllerMode::EDIT_BOARD);
    }
};

TEST_F(EditBoardTest, MovingAPieceOntoItsOwnSquareChangesNothingAndLogsNothing)
{
    // The lines logged during set-up are dropped, so that an empty log below speaks for this move
    // alone.
    dir.clearLog();
    // Writing the target and then emptying the source would wipe out the king here, since both are
    // e1.
    controller->movePiece(4, 0, 4, 0);
    EXPECT_EQ(dir.log(), "");
    EXPECT_EQ(controller->pieceAt(4, 0), 'K');
    // Moving an empty square empties the target.
    controller->movePiece(4, 3, 4, 1);
    EXPECT_EQ(controller->pieceAt(4, 1), '.');
    EXPECT_EQ(controller->pieceAt(4, 3), '.');
    // The queen goes from d1 to d5 past her own pawn on d2: editing does not follow the rules of
    // chess.
    controller->movePiece(3, 0, 3, 4);
    EXPECT_EQ(controller->pieceAt(3, 4), 'Q');
    EXPECT_EQ(controller->pieceAt(3, 0), '.');
    EXPECT_TRUE(gametest::workersInStep(*game));
    EXPECT_NE(dir.log().find("setfield"), std::string::npos);
}

TEST_F(EditBoardTest, TheSideToMoveGoesBackAndForthWithItsKey)
{
    Position& position = game->getPosition(0);
    uint64_t key = position.hashKey;
    controller->setSideToMove(1);
    EXPECT_EQ(controller->guiSideToMove(), 1);
    // The side to move is part of the key, so switching it changes the key and switching back must
    // restore the very same value.
    EXPECT_NE(position.hashKey, key);
    controller->setSideToMove(0);
    EXPECT_EQ(position.hashKey, key);
    // Going back and forth must not leave the position counted twice, or a later repetition would
    // be found too early.
    EXPECT_EQ(position.repetitionCount(key), 1);
    EXPECT_TRUE(gametest::workersInStep(*game));
}

TEST_F(EditBoardTest, AnEditedBoardFromEmptyIsPlayedByTheEngine)
{
    controller->clearBoard();
    EXPECT_EQ(controller->pieceAt(4, 0), '.');
    controller->putPiece(6, 0, 'K');
    controller->putPiece(6, 7, 'k');
    controller->putPiece(0, 1, 'R');
    controller->putPiece(7, 6, 'p');
    // The pawn is put on h7 a second time, so writing to a square that already holds the same
    // piece is covered too.
    controller->putPiece(7, 6, 'p');
    // Only the first worker's clock is set, so the loop below shows that preparing brings the
    // workers to the same zero.
    game->workerPosition(0).setHalfMoveClock(12);
    controller->prepareBoardsForPlay();
    for (int i = 0; i < game->workerCount(); ++i)
        EXPECT_EQ(game->workerPosition(i).halfMoveClock, 0);
    EXPECT_FALSE(game->getPosition(0).fromStartPosition);
    // An empty text means that the board can be played.
    EXPECT_EQ(controller->playabilityProblem(), "");
    controller->setMode(ControllerMode::GAME);
    controller->setComputerSide(0);
    {
        // The loop lives only inside this block, so the history is read after it has gone out of
        // scope.
        guitest::GameLoopThread loop(*controller);
        controller->startComputerMove();
        ASSERT_TRUE(guitest::waitFor([&] { return controller->isIdle(); }));
    }
    EXPECT_EQ(game->getPosition(0).historySize(), 1);
    EXPECT_TRUE(gametest::workersInStep(*game));
    // Start Position brings the rights and the start mark back.
    controller->setStartPosition();
    // 15 has four bits set, one for each side's two castling rights.
    EXPECT_EQ(game->getPosition(0).getCastlingRights(), 15);
    EXPECT_TRUE(game->getPosition(0).fromStartPosition);
}

} // namespace
