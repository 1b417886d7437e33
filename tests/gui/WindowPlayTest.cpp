// Whole games in the window against the computer: whenever the game goes on
// and the computer's side is to move, the computer thinks; take-backs,
// player changes, replays and searches stopped by a new mode keep to that.
#include "WindowFixture.h"

#include "MainWindow.h"
#include "Position.h"

#include <QAction>

namespace {

// White to move mates at once with d1h5xf7; the computer plays Black.
const char* const MATE_IN_ONE = "[]\n[Black \"Morvain v1.51\"]\n\n\n1. e2e4 e7e5\n2. f1c4 b8c6\n3. d1h5 g8f6\n";
const char* const TEN_MOVES = "[]\n[]\n\n\n1. e2e4 e7e5\n2. g1f3 b8c6\n3. f1b5 a7a6\n4. b5a4 g8f6\n5. e1g1 f8e7\n";
// Set up with Black to move; four moves follow.
const char* const SET_UP_FEN = "r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R3K2R b KQkq - 4 8";
const std::string SET_UP_GAME = std::string("[]\n[]\n[FEN \"") + SET_UP_FEN + "\"]\n\n\n8. h7h6 h2h3\n9. g7g6 g2g3\n";

class WindowPlayTest : public guitest::WindowFixture {
protected:
    GameController& controller() { return ui->controller(); }
    MainWindow& window() { return ui->window(); }
    ChessBoarPanel& panel() { return window().getBoardPanel(); }
    int plies() { return static_cast<int>(controller().historyCopy().size()); }
    void trigger(QAction* action) { window().actionPerformed(action); }

    // Squares as in "e2".
    void drag(const char* from, const char* to)
    {
        WindowFixture::drag(from[0] - 'a', from[1] - '1', to[0] - 'a', to[1] - '1');
    }
    void choose(FileMenuItem item, const std::string& name, const std::string& text)
    {
        dir.workDir().write(name, text);
        dialogs.chooseFile(dir.workDir().file(name));
        trigger(window().fileItem(item));
    }
    bool settlesAt(int wanted)
    {
        return guitest::waitFor([&] { return controller().isIdle() && plies() == wanted; });
    }
    // A search that runs until it is stopped: an hour on the computer's clock.
    void thinkLong()
    {
        game->getEngine().setLevelMode(LevelMode::TIME);
        game->getEngine().setLevel(0, 3600000, 0);
    }
    enum ReplayButton { BEGIN, PREVIOUS, STOP, PLAY, NEXT, END };
    void clickReplayButton(int button)
    {
        int s = panel().panelLayout().squareSize;
        QPoint centre(panel().panelLayout().boardLeft + (2 * button * s) / 3 + s / 6 + 2 * s + s / 4,
            panel().panelLayout().boardTop - (3 * s) / 4 + s / 4);
        QTest::mouseClick(&panel(), Qt::LeftButton, Qt::NoModifier, centre);
    }
};

TEST_F(WindowPlayTest, ATakeBackAfterThePersonsMateLeavesThePersonToMove)
{
    open();
    choose(FileMenuItem::LOAD_GAME, "mate.pgn", MATE_IN_ONE);
    ASSERT_EQ(plies(), 6);
    drag("h5", "f7");
    ASSERT_TRUE(settlesAt(7));
    EXPECT_EQ(dialogs.texts("error"), std::vector<std::string>({ "1-0 {White mates}" }));

    // Only the mating move goes: the computer had no turn to take back.
    trigger(window().actionItem(ActionMenuItem::TAKE_BACK));
    EXPECT_EQ(plies(), 6);
    EXPECT_EQ(controller().guiSideToMove(), 0);
    EXPECT_EQ(controller().takeBacksUsed(), 1);
    EXPECT_TRUE(controller().isIdle());
    EXPECT_TRUE(controller().clockRunning(0));
    // The person plays on and the computer answers.
    drag("d2", "d3");
    ASSERT_TRUE(settlesAt(8));
    EXPECT_EQ(controller().guiSideToMove(), 0);
    EXPECT_TRUE(gametest::workersInStep(*game));

    // After the computer's answer a take back removes both plies.
    trigger(window().actionItem(ActionMenuItem::TAKE_BACK));
    EXPECT_EQ(plies(), 6);
    EXPECT_EQ(controller().takeBacksUsed(), 2);
}

TEST_F(WindowPlayTest, TheComputerGivenTheOtherSideWhileItThinksPlaysOnForIt)
{
    open();
    thinkLong();
    drag("b1", "a3");
    ASSERT_TRUE(guitest::waitFor([&] { return game->getEngine().isSearching(); }));
    window().playerItem(PlayersMenuItem::COMPUTER_PLAYS_WHITE)->trigger();
    EXPECT_EQ(controller().computerSide(), 0);
    // Black's search ends as its clock would end it; White's move follows at once.
    game->getEngine().setLevelMode(LevelMode::DEPTH);
    game->getEngine().setAbort(true);
    ASSERT_TRUE(settlesAt(3));
    EXPECT_EQ(controller().guiSideToMove(), 1);
    EXPECT_EQ(game->getPosition(0).getSideToMove(), 1);
    // The person now plays Black.
    drag("e7", "e5");
    ASSERT_TRUE(settlesAt(5));
}

// The time a search spent before a clock level was chosen belongs to the old
// level: the new one starts full, and what it has left is the next search's.
TEST_F(WindowPlayTest, AClockLevelChosenWhileTheComputerThinksStartsItsClockFull)
{
    open();
    thinkLong();
    SearchEngine& engine = game->getEngine();
    drag("e2", "e4");
    // Longer into the search than the new level's whole clock.
    ASSERT_TRUE(guitest::waitFor([&] { return engine.isSearching() && engine.timeLeftNow() < 3600000 - 1500; }));
    trigger(window().levelItem(LevelMenuItem::LEVEL_TIME_1));
    std::vector<std::string> belowZero;
    auto look = [&] {
        if (std::string text = controller().clockText(1); text.front() == '-')
            belowZero.push_back(text);
    };
    ASSERT_TRUE(guitest::waitFor([&] {
        look();
        return controller().isIdle() && plies() == 2;
    }));
    look();
    EXPECT_EQ(belowZero, std::vector<std::string> {});
    EXPECT_GE(engine.timeLeft(), 0);
    EXPECT_LE(engine.timeLeft(), 1000);
    EXPECT_EQ(engine.timePerControl(), 1000);
}

TEST_F(WindowPlayTest, NewGameWithTheComputerPlayingWhiteStartsIt)
{
    open();
    window().playerItem(PlayersMenuItem::COMPUTER_PLAYS_WHITE)->trigger();
    ASSERT_TRUE(settlesAt(1));
    drag("e7", "e5");
    ASSERT_TRUE(settlesAt(3));
    trigger(window().fileItem(FileMenuItem::NEW_GAME));
    ASSERT_TRUE(settlesAt(1));
    EXPECT_EQ(controller().guiSideToMove(), 1);
}

TEST_F(WindowPlayTest, BetweenTwoHumansATakeBackTurnsTheBoardToTheSideToMove)
{
    open();
    window().playerItem(PlayersMenuItem::TWO_HUMANS)->trigger();
    drag("e2", "e4");
    EXPECT_TRUE(panel().isReversed());
    drag("e7", "e5");
    EXPECT_FALSE(panel().isReversed());
    trigger(window().actionItem(ActionMenuItem::TAKE_BACK));
    EXPECT_EQ(plies(), 1);
    EXPECT_TRUE(panel().isReversed());
    // Black plays again from the turned board.
    drag("c7", "c5");
    EXPECT_EQ(plies(), 2);
    EXPECT_FALSE(panel().isReversed());
}

// Choosing who the computer plays, and New Game, put the person's side at
// the bottom; Rotate Board still turns the board on request.
TEST_F(WindowPlayTest, ThePersonsSideIsAtTheBottom)
{
    open();
    window().playerItem(PlayersMenuItem::TWO_HUMANS)->trigger();
    drag("e2", "e4");
    ASSERT_TRUE(panel().isReversed());
    window().playerItem(PlayersMenuItem::COMPUTER_PLAYS_BLACK)->trigger();
    EXPECT_FALSE(panel().isReversed());
    ASSERT_TRUE(settlesAt(2));
    window().playerItem(PlayersMenuItem::COMPUTER_PLAYS_WHITE)->trigger();
    EXPECT_TRUE(panel().isReversed());
    ASSERT_TRUE(settlesAt(3));
    trigger(window().playerItem(PlayersMenuItem::REVERSE_BOARD));
    EXPECT_FALSE(panel().isReversed());
    trigger(window().fileItem(FileMenuItem::NEW_GAME));
    EXPECT_TRUE(panel().isReversed());
    ASSERT_TRUE(settlesAt(1));
    // The person plays Black from the bottom.
    drag("e7", "e5");
    ASSERT_TRUE(settlesAt(3));
    // Editing hands the first move to the person, at the bottom.
    dialogs.answer(Dialogs::Answer::YES);
    trigger(window().fileItem(FileMenuItem::EDIT_BOARD));
    trigger(window().editItem(EditMenuItem::EXIT_EDITING));
    EXPECT_EQ(controller().computerSide(), 0);
    EXPECT_TRUE(panel().isReversed());
}

TEST_F(WindowPlayTest, LeavingWatchAtBlackToMoveHandsTheMoveToTheComputerPlayingBlack)
{
    open();
    choose(FileMenuItem::LOAD_REPLAY, "ten.pgn", TEN_MOVES);
    clickReplayButton(2); // STOP
    EXPECT_FALSE(panel().isPlaying());
    ASSERT_TRUE(guitest::waitFor([&] { return !panel().isAnimating(); }));
    ASSERT_EQ(plies(), 1);
    trigger(window().watchItem(WatchMenuItem::EXIT));
    // Black is to move and the computer plays Black: it answers.
    ASSERT_TRUE(settlesAt(2));
    EXPECT_TRUE(window().playerItem(PlayersMenuItem::COMPUTER_PLAYS_BLACK)->isChecked());
    EXPECT_EQ(controller().guiSideToMove(), 0);
    // A black piece is not the person's to move.
    drag("d7", "d5");
    EXPECT_EQ(plies(), 2);
    drag("d2", "d4");
    ASSERT_TRUE(settlesAt(4));
}

TEST_F(WindowPlayTest, NewGameWhileTheComputerThinksPlaysItsMoveFirstAndSlidesNothingOverTheNewBoard)
{
    open();
    thinkLong();
    drag("e2", "e4");
    ASSERT_TRUE(guitest::waitFor([&] { return game->getEngine().isSearching(); }));
    dir.clearLog();
    trigger(window().fileItem(FileMenuItem::NEW_GAME));
    EXPECT_FALSE(panel().isAnimating());
    EXPECT_EQ(plies(), 0);
    EXPECT_EQ(controller().pieceAt(4, 1), 'P');
    std::string log = dir.log();
    size_t move = log.find("move ");
    ASSERT_NE(move, std::string::npos) << log;
    EXPECT_LT(move, log.find("newgame")) << log;
}

TEST_F(WindowPlayTest, WatchAndAnalyseChosenWhileTheComputerThinksPlayOnByThemselves)
{
    for (FileMenuItem item : { FileMenuItem::LOAD_REPLAY, FileMenuItem::ANALYSE_GAME }) {
        SCOPED_TRACE(static_cast<int>(item));
        open();
        thinkLong();
        drag("e2", "e4");
        ASSERT_TRUE(guitest::waitFor([&] { return game->getEngine().isSearching(); }));
        // The person reads the notice for a while.
        bool noticed = false;
        dialogs.whileOpen([&](const ScriptedDialogs::Call& call) {
            if (call.kind == "information" && !noticed) {
                noticed = true;
                QTest::qWait(600);
            }
        });
        game->getEngine().setLevelMode(LevelMode::DEPTH);
        choose(item, "ten.pgn", TEN_MOVES);
        dialogs.whileOpen(nullptr);
        EXPECT_TRUE(panel().isPlaying());
        EXPECT_TRUE(guitest::waitFor([&] { return plies() >= 3; }, 30000)) << plies();
        ui.reset();
        game = depthOneGame(2);
    }
}

// A move dropped by hand while a game is watched or analysed starts the
// computer. Until its search has ended the replay buttons but STOP are
// refused, and so are the menus' actions on the boards; STOP ends the search,
// its move is played, and the buttons walk the game again.
TEST_F(WindowPlayTest, WhileTheComputerThinksInWatchOrAnalyseOnlyStopTouchesTheBoards)
{
    for (FileMenuItem item : { FileMenuItem::LOAD_REPLAY, FileMenuItem::ANALYSE_GAME }) {
        SCOPED_TRACE(static_cast<int>(item));
        open();
        choose(item, "setup.pgn", SET_UP_GAME);
        clickReplayButton(STOP);
        ASSERT_TRUE(guitest::waitFor([&] { return !panel().isAnimating(); }));
        ASSERT_EQ(plies(), 1);
        thinkLong();
        drag("a2", "a3");
        ASSERT_TRUE(guitest::waitFor([&] { return game->getEngine().isSearching(); }));
        ASSERT_EQ(plies(), 2);
        dialogs.clear();
        const int buttons[] = { PREVIOUS, NEXT, PREVIOUS, NEXT, BEGIN, END, PLAY };
        for (int button : buttons) {
            clickReplayButton(button);
            EXPECT_EQ(plies(), 2) << "button " << button;
        }
        EXPECT_FALSE(panel().isPlaying());
        EXPECT_EQ(
            dialogs.texts("information"), std::vector<std::string>(std::size(buttons), GameController::REPLAY_REFUSAL));
        dialogs.clear();
        QAction* gameInfo = item == FileMenuItem::LOAD_REPLAY ? window().watchItem(WatchMenuItem::GAME_INFO)
                                                              : window().analyseItem(AnalyseMenuItem::GAME_INFO);
        trigger(gameInfo);
        EXPECT_EQ(dialogs.texts("information"), std::vector<std::string>({ GameController::THINKING_REFUSAL }));
        EXPECT_TRUE(game->getEngine().isSearching());

        clickReplayButton(STOP);
        EXPECT_TRUE(controller().isIdle());
        EXPECT_EQ(plies(), 3);
        EXPECT_TRUE(gametest::workersInStep(*game));
        clickReplayButton(PREVIOUS);
        EXPECT_EQ(plies(), 2);
        EXPECT_EQ(controller().pieceAt(0, 2), 'P');
        clickReplayButton(BEGIN);
        EXPECT_EQ(game->getPosition(0).toFen(), SET_UP_FEN);
        clickReplayButton(END);
        EXPECT_EQ(plies(), 4);
        EXPECT_TRUE(gametest::workersInStep(*game));
        ui.reset();
        game = depthOneGame(2);
    }
}

} // namespace
