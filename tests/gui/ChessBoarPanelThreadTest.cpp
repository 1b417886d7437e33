// The panel with the threads behind it: the game loop answers a drag, and
// STOP ends the automatic replay's analysis on the animation thread; the
// analyses of the Analyse mode's buttons run beside the event thread.
#include "PanelFixture.h"

namespace {

class PanelThreadTest : public PanelFixture {
protected:
    PanelThreadTest()
        : PanelFixture(2)
    {
    }
    void SetUp() override { showPanel(); }
};

TEST_F(PanelThreadTest, LegalDragPlaysOnEveryWorkerAndTheComputerAnswers)
{
    GameLoopThread loop(*controller);
    drag("e2", "e4");
    EXPECT_FALSE(panel->isDragging());
    // The positions are the game thread's while it thinks; the window's copy shows the move.
    EXPECT_EQ(historyText(), "e2e4");
    ASSERT_TRUE(waitFor([this] { return controller->isIdle() && controller->historyCopy().size() == 2; }));
    for (int i = 0; i < game->workerCount(); ++i) {
        std::vector<Move> history = game->workerPosition(i).historyCopy();
        ASSERT_EQ(history.size(), 2u) << "worker " << i;
        EXPECT_EQ(history.front().toString(), "e2e4") << "worker " << i;
    }
    EXPECT_TRUE(gametest::workersInStep(*game));
    Move answer = game->getPosition(0).historyCopy().back();
    ASSERT_TRUE(controller->lastMove().has_value());
    EXPECT_EQ(controller->lastMove()->toString(), answer.toString());
    EXPECT_EQ(controller->guiSideToMove(), 0);
    // The answer slides on the panel, whose copy of the board shows it.
    EXPECT_TRUE(panel->isAnimating());
    EXPECT_EQ(panel->animRemaining(), 250);
    for (int file = 0; file < 8; ++file) {
        for (int rank = 0; rank < 8; ++rank)
            EXPECT_EQ(controller->pieceAt(file, rank), game->getPosition(0).pieceCharAt(file, rank));
    }
    EXPECT_NE(controller->pieceAt(answer.toFile(), answer.toRank()), '.');

    // The next move is the human's again.
    drag("d2", "d4");
    ASSERT_TRUE(waitFor([this] { return controller->isIdle() && controller->historyCopy().size() == 4; }));
    EXPECT_TRUE(gametest::workersInStep(*game));
}

TEST_F(PanelThreadTest, StopWaitsUntilTheAutoPlayAnalysisHasEnded)
{
    // Deep enough that the analysis runs to its time limit.
    game->getEngine().setDepthLimit(40);
    gametest::play(*game, { "e2e4", "e7e5", "g1f3", "b8c6", "f1b5" });
    controller->refreshBoardCopy();
    AnimationThread ticker(*panel, *controller, AnimationClock::system());
    panel->setAnimationThread(&ticker);
    controller->setMode(ControllerMode::ANALYSE);
    panel->setMode(PanelMode::ANALYSE);
    // Entering analyses the first move on the event thread; the ticks then
    // analyse the next ones on the animation thread.
    controller->enterReplay();
    ticker.start();
    ASSERT_TRUE(waitFor([this] { return controller->isAutoPlayAnalysing(); }));
    click(replayButton(*panel, 2));
    EXPECT_FALSE(controller->isAutoPlayAnalysing());
    EXPECT_FALSE(game->getEngine().isSearching());
    EXPECT_FALSE(panel->isPlaying());
    EXPECT_EQ(ticker.tickPeriod(), 200);
    const size_t played = controller->historyCopy().size();
    // No further move follows once the analysis has been stopped.
    QTest::qWait(1500);
    EXPECT_EQ(controller->historyCopy().size(), played);
    ticker.stop();
    EXPECT_TRUE(gametest::workersInStep(*game));
}

TEST_F(ReplayButtonsTest, AnalyseRefusesButtonsWhileAutoPlayRuns)
{
    enter(ControllerMode::ANALYSE);
    ASSERT_TRUE(panel->isPlaying());
    const size_t before = played();
    for (int button : { 0, 1, 3, 4, 5 }) {
        click(replayButton(*panel, button));
        EXPECT_EQ(played(), before);
    }
    std::vector<std::string> texts = dialogs.texts("information");
    ASSERT_EQ(texts.size(), 5u);
    for (const std::string& text : texts)
        EXPECT_EQ(text,
            "You can't use BEGIN, PREV, PLAY, NEXT, END buttons while computer is thinking.\nYou have to press STOP "
            "button.");
    click(replayButton(*panel, 2));
    EXPECT_FALSE(panel->isPlaying());
    click(replayButton(*panel, 4));
    EXPECT_EQ(played(), before + 1);
    // PLAY analyses the next move before it plays it.
    dialogs.clear();
    click(replayButton(*panel, 3));
    EXPECT_EQ(played(), before + 2);
    EXPECT_TRUE(panel->isPlaying());
}

} // namespace
