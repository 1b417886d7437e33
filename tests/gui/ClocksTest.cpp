// The clocks of the info line and the animation thread's ticks and pacing,
// on a scripted clock: no test waits for real time to pass.
#include "AnimationClock.h"
#include "AnimationThread.h"
#include "ChessBoarPanel.h"
#include "GuiTestSupport.h"
#include "MoveGenerator.h"

#include <deque>

namespace {

// Checks how milliseconds become clock text, which clock runs in which mode, and how elapsed time
// reaches the clocks, the slides and the automatic replay. The controller tests pass the elapsed
// time to tickClocks directly. The animation tests call tick() and pace() on the test's own thread
// and never start the animation thread, so they move the scripted clock between calls and can
// expect exact values. ClocksTest gives the engine a time level before the controller is built,
// and AnimationThreadTest adds a panel and an animation thread on top of that.
TEST(FormatClock, TheClockTextOfTheInfoLine)
{
    struct Case {
        int ms;
        bool showMillis;
        const char* text;
    };
    for (const Case& c : {
             // From zero up to ten seconds the thousandths are shown; from there on the time is
             // rounded to the nearest second, so 10499 gives 10 and 10500 gives 11, unless
             // showMillis asks for them. Negative times keep their thousandths even beyond ten
             // seconds. Minutes run past 99 without hours. The magnitude of INT_MIN, 2147483648
             // ms, does not fit in an int and must still come out as 35791 minutes and 23.648
             // seconds.
             Case { 9999, false, "00:09.999" },
             Case { 10000, false, "00:10" },
             Case { 10499, false, "00:10" },
             Case { 10500, false, "00:11" },
             Case { 754321, false, "12:34" },
             Case { 754321, true, "12:34.321" },
             Case { 9876, false, "00:09.876" },
             Case { 0, false, "00:00.000" },
             Case { -1, false, "-00:00.001" },
             Case { -1500, false, "-00:01.500" },
             Case { -61250, false, "-01:01.250" },
             Case { 6000000, false, "100:00" },
             Case { 5999499, false, "99:59" },
             Case { INT_MIN, false, "-35791:23.648" },
         }) {
        EXPECT_EQ(GameController::formatClock(c.ms, c.showMillis), c.text) << c.ms;
    }
}

class ClocksTest : public guitest::ControllerFixture {
protected:
    ClocksTest()
        : ControllerFixture(1)
    {
    }
    // Runs after the game is made and before its controller. The depth level set by the base
    // fixture would leave the engine without a clock to show.
    void prepareGame() override
    {
        engine().setLevelMode(LevelMode::TIME);
        engine().setLevel(0, 300000, 0);
    }
    SearchEngine& engine() { return game->getEngine(); }
};

TEST_F(ClocksTest, EachSideShowsItsClock)
{
    // Against the computer playing Black: White's is the human clock 1.
    controller->setClock(0, 600000, -1);
    // clockText takes a side, 0 for White and 1 for Black, whereas setClock takes the number of a
    // human clock, its start value and a direction: -1 down, 1 up, 0 off.
    EXPECT_EQ(controller->clockText(0), "10:00");
    EXPECT_EQ(controller->clockText(1), "05:00");
    controller->setComputerSide(0);
    // The human's clock follows the human to Black, so the two texts change places.
    EXPECT_EQ(controller->clockText(0), "05:00");
    EXPECT_EQ(controller->clockText(1), "10:00");
    // A clock that is off, and the computer's under a depth level.
    controller->setClock(0, 0, 0);
    engine().setLevelMode(LevelMode::DEPTH);
    EXPECT_EQ(controller->clockText(0), "--:--");
    EXPECT_EQ(controller->clockText(1), "--:--");
    // Between two humans clock 1 is White's and clock 2 Black's.
    controller->setTwoHumans(true);
    controller->setClock(1, 0, 1);
    EXPECT_EQ(controller->clockText(0), "--:--");
    EXPECT_EQ(controller->clockText(1), "00:00.000");
}

TEST_F(ClocksTest, TheEngineClockFollowsItsAccounting)
{
    EXPECT_EQ(GameController::engineClockMillis(*game), 300000);
    // A new level also resets the time left, here from 300000 to 60000.
    engine().setLevel(40, 60000, 2000);
    EXPECT_EQ(GameController::engineClockMillis(*game), 60000);
    engine().setTimeLeft(45500);
    EXPECT_EQ(GameController::engineClockMillis(*game), 45500);
    // 45.5 seconds are rounded up to 46.
    EXPECT_EQ(controller->clockText(1), "00:46");
}

TEST_F(ClocksTest, OnlyTheHumanToMoveTicksAfterTheFirstMoveInGameMode)
{
    int start = controller->clockMillis(0);
    controller->tickClocks(1000);
    EXPECT_EQ(controller->clockMillis(0), start) << "before the first move";
    play("e2e4");
    controller->tickClocks(1000);
    // No game loop runs here to answer the move, so the human's clock counts on until
    // startComputerMove below.
    EXPECT_EQ(controller->clockMillis(0), start - 1000);
    for (ControllerMode mode : { ControllerMode::EDIT_BOARD, ControllerMode::REPLAY, ControllerMode::ANALYSE }) {
        controller->setMode(mode);
        controller->tickClocks(1000);
        EXPECT_EQ(controller->clockMillis(0), start - 1000);
    }
    // Back in game mode, so that the thinking computer is what holds the clock.
    controller->setMode(ControllerMode::GAME);
    controller->startComputerMove();
    controller->tickClocks(1000);
    EXPECT_EQ(controller->clockMillis(0), start - 1000) << "while the computer thinks";
}

TEST_F(ClocksTest, BetweenTwoHumansTheClockOfTheSideToMoveRunsAndGoesBelowZero)
{
    controller->setTwoHumans(true);
    controller->setClock(0, 1000, -1);
    controller->setClock(1, 0, 1);
    play("e2e4");
    controller->tickClocks(700);
    EXPECT_EQ(controller->clockMillis(0), 1000);
    // Black is to move after e2e4, and this clock counts up from zero.
    EXPECT_EQ(controller->clockMillis(1), 700);
    play("e7e5");
    controller->tickClocks(1500);
    // 1000 - 1500: the value is not held at zero.
    EXPECT_EQ(controller->clockMillis(0), -500);
    EXPECT_EQ(controller->clockText(0), "-00:00.500");
    controller->tickClocks(1000);
    EXPECT_EQ(controller->clockText(0), "-00:01.500");
    // The game goes on.
    play("g1f3");
    EXPECT_EQ(game->getPosition(0).historySize(), 3);
}

TEST_F(ClocksTest, TheEndOfAGameBetweenTwoHumansStopsBothClocks)
{
    controller->setTwoHumans(true);
    for (const char* text : { "f2f3", "e7e5", "g2g4", "d8h4" })
        play(text);
    // The result of the game arrives through the error dialog.
    EXPECT_EQ(dialogs.texts("error").back(), "0-1 {Black mates}");
    EXPECT_FALSE(controller->clockRunning(0));
    EXPECT_FALSE(controller->clockRunning(1));
    int before = controller->clockMillis(0);
    controller->tickClocks(1000);
    EXPECT_EQ(controller->clockMillis(0), before);
    // New Game runs them again: counting down from the start value, else from zero.
    controller->setClock(1, 5000, 1);
    controller->newGame();
    EXPECT_TRUE(controller->clockRunning(0) && controller->clockRunning(1));
    EXPECT_EQ(controller->clockMillis(0), controller->clockStartMillis(0));
    // A clock that counts up restarts at zero even though its start value is 5000.
    EXPECT_EQ(controller->clockMillis(1), 0);
}

// Time moves only when the thread sleeps; every sleep is recorded.
class ScriptedClock : public AnimationClock {
public:
    int64_t nowMillis() override { return now.load(); }
    void sleepMillis(int ms) override
    {
        // Recording the length lets a test compare the exact series of sleeps. Time that a test
        // adds to now by hand is not recorded here.
        sleeps.push_back(ms);
        now.fetch_add(ms);
    }
    std::atomic<int64_t> now { 100000 };
    std::vector<int> sleeps;
};

class AnimationThreadTest : public ClocksTest {
protected:
    void SetUp() override
    {
        // The base builds the controller that the panel and the animation thread refer to, so it
        // has to come first.
        ClocksTest::SetUp();
        panel = std::make_unique<ChessBoarPanel>(*controller);
        controller->setBoardView(panel.get());
        animation = std::make_unique<AnimationThread>(*panel, *controller, clock);
        panel->setAnimationThread(animation.get());
        dialogs.clear();
    }
    void TearDown() override
    {
        // Taken down in reverse order: the animation thread refers to the panel, and both refer to
        // the controller that the base destroys.
        animation.reset();
        panel.reset();
        ClocksTest::TearDown();
    }

    ScriptedClock clock;
    std::unique_ptr<ChessBoarPanel> panel;
    std::unique_ptr<AnimationThread> animation;
};

TEST_F(AnimationThreadTest, ATickAdvancesTheHumanClockByTheTimeSinceTheLastTick)
{
    EXPECT_EQ(animation->tickPeriod(), 50);
    EXPECT_EQ(animation->tickLimit(), 50);
    play("e2e4");
    animation->tick(); // the first tick sees the whole time since the clock's start
    int start = controller->clockMillis(0);
    clock.now += 50;
    animation->tick();
    EXPECT_EQ(controller->clockMillis(0), start - 50);
    // A pause of the automatic replay does not count as elapsed.
    animation->sleepAndAdvance(750);
    clock.now += 20;
    animation->tick();
    // 50 + 20 ms. Had the pause of 750 been counted, the clock would stand at start - 820.
    EXPECT_EQ(controller->clockMillis(0), start - 70);
}

TEST_F(AnimationThreadTest, PacingSleepsInStepsOfTheLimitUntilThePeriodHasPassed)
{
    animation->tick();
    clock.now += 10; // the tick's own work
    animation->pace();
    // The period is measured from the tick, so 10 ms of work leave 40 of the 50 to sleep.
    EXPECT_EQ(clock.sleeps, std::vector<int>({ 40 }));
    clock.sleeps.clear();
    animation->setTickPeriod(200);
    animation->tick();
    animation->pace();
    // A period of 200 is slept in four pieces, since one sleep is at most the limit of 50.
    EXPECT_EQ(clock.sleeps, std::vector<int>({ 50, 50, 50, 50 }));
    clock.sleeps.clear();
    animation->tick();
    clock.now += 300; // a tick that took longer than its period
    animation->pace();
    // The period of 200 had already passed, so nothing is left to sleep.
    EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(AnimationThreadTest, ASlideEndsAfterTwoHundredAndFiftyMilliseconds)
{
    // Sets the time of the last tick, so that the slide is not charged with time from before it
    // began.
    animation->tick();
    play("e2e4");
    panel->startMoveAnimation(4, 1, 4, 3);
    clock.now += 125;
    animation->tick();
    EXPECT_TRUE(panel->isAnimating());
    EXPECT_EQ(panel->animRemaining(), 125);
    clock.now += 125;
    animation->tick();
    EXPECT_TRUE(panel->isAnimating()) << "the tick that reaches zero leaves it";
    // The remaining time is now exactly zero, and one more millisecond is needed to end the slide.
    clock.now += 1;
    animation->tick();
    EXPECT_FALSE(panel->isAnimating());
}

TEST_F(AnimationThreadTest, WatchPlaysTheLoadedGameOnWithAPauseAfterEachSlide)
{
    dir.workDir().write("four.pgn", "[]\n[]\n\n\n1. e2e4 e7e5\n2. g1f3 b8c6\n");
    controller->loadGame("four.pgn", nullptr);
    animation->tick();
    controller->setMode(ControllerMode::REPLAY);
    // The controller and the panel each hold a mode of their own, and both are set before the
    // replay is entered.
    panel->setMode(PanelMode::REPLAY);
    controller->enterReplay();
    ASSERT_TRUE(panel->isPlaying());
    // Entering the replay plays the first move at once, without waiting for a tick.
    EXPECT_EQ(controller->historyCopy().size(), 1u);
    clock.sleeps.clear();
    // The first slide ends; after 750 ms the next move follows, and so on.
    for (size_t moves = 2; moves <= 4; ++moves) {
        // 260 ms is more than the 250 of a slide, so a single tick ends it, sleeps the pause and
        // plays the next move.
        clock.now += 260;
        animation->tick();
        EXPECT_EQ(controller->historyCopy().size(), moves);
        EXPECT_TRUE(panel->isAnimating());
    }
    // One pause for each of moves two to four; the first move needed none.
    EXPECT_EQ(clock.sleeps, std::vector<int>({ 750, 750, 750 }));
    // At the end of the game the automatic replay stops.
    clock.now += 260;
    animation->tick();
    EXPECT_FALSE(panel->isPlaying());
    clock.now += 50;
    animation->tick();
    EXPECT_FALSE(panel->isAnimating());
    // Stopping takes nothing back: the four moves of the file stay on the board.
    EXPECT_EQ(game->getPosition(0).historySize(), 4);
}

} // namespace
