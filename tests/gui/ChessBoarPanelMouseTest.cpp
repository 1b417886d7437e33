// The mouse on the real panel: moves by drag and drop, the promotion strip,
// the edit palette and the replay buttons.
#include "PanelFixture.h"

#include <string>
#include <tuple>

namespace {

class PanelMouseTest : public PanelFixture {
protected:
    void SetUp() override { showPanel(); }
};

class PanelMouseWorkersTest : public PanelFixture {
protected:
    PanelMouseWorkersTest()
        : PanelFixture(2)
    {
    }
    void SetUp() override { showPanel(); }
};

TEST_F(PanelMouseTest, IllegalAndOffBoardDropsSnapBack)
{
    const std::string start = boardText();
    const int s = panel->panelLayout().squareSize;
    const int left = panel->panelLayout().boardLeft;
    const int top = panel->panelLayout().boardTop;
    const int far = left + panel->panelLayout().boardPixels;
    const QPoint offBoard[] = {
        { left - 1, top + s / 2 }, // just left of a8
        { left + 4 * s, top - 1 }, // just above e8
        { left + 4 * s, far - left + top }, // just below e1
        { far, top + 6 * s }, // just right of h2
        { 2, 2 },
    };
    for (QPoint point : offBoard) {
        drag(squareCentre("e2"), point);
        EXPECT_FALSE(panel->isDragging());
        EXPECT_EQ(boardText(), start) << point.x() << ", " << point.y();
    }
    drag("e2", "e5");
    drag("e4", "e5"); // an empty square
    drag("g1", "g3");
    drag("e7", "e5"); // not White's piece
    EXPECT_EQ(boardText(), start);
    EXPECT_TRUE(controller->historyCopy().empty());
    EXPECT_FALSE(controller->isThinking());
    EXPECT_FALSE(panel->isDragging());

    // A legal drop still plays and hands the move to the computer.
    drag("g1", "f3");
    EXPECT_EQ(historyText(), "g1f3");
    EXPECT_EQ(controller->pieceAt(5, 2), 'N');
    EXPECT_TRUE(controller->isThinking());
}

TEST_F(PanelMouseTest, PressesOutsideTheBoardStartNoDrag)
{
    const int s = panel->panelLayout().squareSize;
    QTest::mousePress(
        panel.get(), Qt::LeftButton, {}, QPoint(panel->panelLayout().boardLeft - 2, panel->panelLayout().boardTop + s));
    EXPECT_FALSE(panel->isDragging());
    QTest::mouseRelease(
        panel.get(), Qt::LeftButton, {}, QPoint(panel->panelLayout().boardLeft - 2, panel->panelLayout().boardTop + s));
    // The palette and the replay buttons belong to other modes.
    click(paletteCell(*panel, 3));
    click(replayButton(*panel, 4));
    EXPECT_FALSE(panel->isDragging());
    EXPECT_TRUE(controller->historyCopy().empty());
    // A middle button press does nothing; a right click leaves the game alone.
    click(squareCentre("e2"), Qt::MiddleButton);
    click(squareCentre("e2"), Qt::RightButton);
    EXPECT_FALSE(panel->isDragging());
    EXPECT_EQ(controller->pieceAt(4, 1), 'P');
}

// Why a drop may not change the game now.
enum class Refusal { THINKING, AUTO_PLAY, COMPUTERS_TURN };

class RefusedDropTest : public PanelMouseTest, public testing::WithParamInterface<Refusal> { };

TEST_P(RefusedDropTest, DropsAndPromotionClicksAreRefused)
{
    setPosition("k7/4P3/8/8/8/8/3P4/7K w - - 0 1");
    drag("e7", "e8");
    ASSERT_TRUE(panel->isPromotionPending());
    switch (GetParam()) {
    case Refusal::THINKING:
        controller->startComputerMove();
        break;
    case Refusal::AUTO_PLAY:
        panel->setPlaying(true);
        break;
    case Refusal::COMPUTERS_TURN:
        controller->setComputerSide(0);
        break;
    }
    const std::string before = boardText();
    click(stripCell(*panel, 0));
    EXPECT_FALSE(panel->isPromotionPending());
    drag("d2", "d4");
    EXPECT_FALSE(panel->isDragging());
    EXPECT_EQ(boardText(), before);
    EXPECT_TRUE(controller->historyCopy().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedDropTest, testing::Values(Refusal::THINKING, Refusal::AUTO_PLAY, Refusal::COMPUTERS_TURN));

TEST_F(PanelMouseTest, TwoHumansTurnTheBoardAfterEveryMove)
{
    controller->setTwoHumans(true);
    drag("e2", "e4");
    EXPECT_TRUE(panel->isReversed());
    EXPECT_EQ(controller->guiSideToMove(), 1);
    drag("e7", "e5"); // found through the turned board
    EXPECT_FALSE(panel->isReversed());
    drag("g8", "f6"); // not White's move: nothing turns
    EXPECT_FALSE(panel->isReversed());
    EXPECT_EQ(historyText(), "e2e4 e7e5");
    EXPECT_FALSE(controller->isThinking());
}

// A promotion through the strip: piece, side and orientation.
class PromotionTest : public PanelMouseTest, public testing::WithParamInterface<std::tuple<int, int, bool>> { };

TEST_P(PromotionTest, StripChoosesThePiece)
{
    auto [cell, side, reversedBoard] = GetParam();
    const char letter = "qrnb"[cell];
    if (side == 0)
        setPosition("k7/4P3/8/8/8/8/8/7K w - - 0 1");
    else
        setPosition("k7/8/8/8/8/8/3p4/7K b - - 0 1");
    controller->setComputerSide(1 - side);
    panel->setReversed(reversedBoard);
    const char* from = side == 0 ? "e7" : "d2";
    const char* to = side == 0 ? "e8" : "d1";

    drag(from, to);
    ASSERT_TRUE(panel->isPromotionPending());
    EXPECT_TRUE(controller->historyCopy().empty());
    // Beside the strip, or pressed on one cell and released on another: no choice.
    const int s = panel->panelLayout().squareSize;
    click(QPoint(panel->panelLayout().promotionStripX + 4 * s + 1, panel->panelLayout().promotionStripY + s / 2));
    click(QPoint(panel->panelLayout().promotionStripX + s, panel->panelLayout().promotionStripY + s));
    QTest::mousePress(panel.get(), Qt::LeftButton, {}, stripCell(*panel, cell));
    QTest::mouseRelease(panel.get(), Qt::LeftButton, {}, stripCell(*panel, (cell + 1) % 4));
    // Drags are ignored while the strip waits.
    drag("h1", "h2");
    ASSERT_TRUE(panel->isPromotionPending());
    EXPECT_TRUE(controller->historyCopy().empty());

    click(stripCell(*panel, cell));
    EXPECT_FALSE(panel->isPromotionPending());
    EXPECT_EQ(historyText(), std::string(from) + to + letter);
    char expected = side == 0 ? static_cast<char>(std::toupper(letter)) : letter;
    EXPECT_EQ(controller->pieceAt(to[0] - 'a', to[1] - '1'), expected);
    EXPECT_EQ(controller->pieceAt(from[0] - 'a', from[1] - '1'), '.');
    EXPECT_EQ(panel->isReversed(), reversedBoard);
    EXPECT_TRUE(controller->isThinking());
}

INSTANTIATE_TEST_SUITE_P(EveryPiece, PromotionTest,
    testing::Combine(testing::Range(0, 4), testing::Values(0, 1), testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<int, int, bool>>& cases) {
        return std::string(1, "QRNB"[std::get<0>(cases.param)]) + (std::get<1>(cases.param) == 0 ? "White" : "Black")
            + (std::get<2>(cases.param) ? "Reversed" : "");
    });

TEST_F(PanelMouseTest, IllegalPromotionAndCancelCloseTheStrip)
{
    setPosition("k3r3/4P3/8/8/8/8/8/7K w - - 0 1");
    // The strip opens before any legality test; the blocked pawn cannot promote.
    drag("e7", "e8");
    ASSERT_TRUE(panel->isPromotionPending());
    click(stripCell(*panel, 0));
    EXPECT_FALSE(panel->isPromotionPending());
    EXPECT_TRUE(controller->historyCopy().empty());
    EXPECT_FALSE(controller->isThinking());

    // Cancelled, the strip closes and nothing is played.
    drag("e7", "e8");
    ASSERT_TRUE(panel->isPromotionPending());
    panel->cancelInput();
    EXPECT_FALSE(panel->isPromotionPending());
    EXPECT_TRUE(controller->historyCopy().empty());
    click(stripCell(*panel, 0));
    EXPECT_TRUE(controller->historyCopy().empty());
    EXPECT_EQ(controller->pieceAt(4, 6), 'P');
}

TEST_F(PanelMouseTest, CancelInputDropsARunningDrag)
{
    QTest::mousePress(panel.get(), Qt::LeftButton, {}, squareCentre("e2"));
    ASSERT_TRUE(panel->isDragging());
    panel->cancelInput();
    EXPECT_FALSE(panel->isDragging());
    QTest::mouseRelease(panel.get(), Qt::LeftButton, {}, squareCentre("e4"));
    EXPECT_TRUE(controller->historyCopy().empty());
}

TEST_F(PanelMouseWorkersTest, EditBoardPaletteDragsAndRightClicks)
{
    controller->setMode(ControllerMode::EDIT_BOARD);
    panel->setMode(PanelMode::EDIT_BOARD);
    controller->clearBoard();
    const std::string letters = "PRNBQKprnbqk";
    for (int k = 0; k < COUNT; ++k) {
        QPoint target = squareCentre(k % 8, 2 + k / 8);
        drag(paletteCell(*panel, k), target);
        EXPECT_EQ(controller->pieceAt(k % 8, 2 + k / 8), letters[k]) << k;
    }
    // A palette piece replaces the one on its target; off the board it is dropped.
    drag(paletteCell(*panel, BLACK_QUEN), squareCentre("a3"));
    EXPECT_EQ(controller->pieceAt(0, 2), 'q');
    std::string before = boardText();
    drag(paletteCell(*panel, WHITE_KING),
        QPoint(panel->panelLayout().boardLeft - 2, panel->panelLayout().boardTop + 10));
    EXPECT_EQ(boardText(), before);
    // Presses between the palette cells' ends pick nothing.
    QTest::mousePress(panel.get(), Qt::LeftButton, {}, paletteCell(*panel, 12));
    EXPECT_FALSE(panel->isDragging());
    QTest::mouseRelease(panel.get(), Qt::LeftButton, {}, paletteCell(*panel, 12));

    // Board pieces move, stay when dropped on their own square, and leave the
    // board when dropped beside it.
    drag("b3", "h8");
    EXPECT_EQ(controller->pieceAt(7, 7), 'R');
    EXPECT_EQ(controller->pieceAt(1, 2), '.');
    drag("c3", "c3");
    EXPECT_EQ(controller->pieceAt(2, 2), 'N');
    drag(squareCentre("c3"),
        QPoint(panel->panelLayout().boardLeft + 2 * panel->panelLayout().squareSize,
            panel->panelLayout().boardTop + panel->panelLayout().boardPixels + 1));
    EXPECT_EQ(controller->pieceAt(2, 2), '.');
    click(squareCentre("d3"), Qt::RightButton);
    EXPECT_EQ(controller->pieceAt(3, 2), '.');
    // Right clicks beside the board do nothing.
    before = boardText();
    click(QPoint(panel->panelLayout().boardLeft - 2, panel->panelLayout().boardTop + 10), Qt::RightButton);
    EXPECT_EQ(boardText(), before);

    // Turned, the bottom-left cell holds h8.
    panel->toggleReversed();
    const int s = panel->panelLayout().squareSize;
    QPoint bottomLeft(panel->panelLayout().boardLeft + s / 2, panel->panelLayout().boardTop + 7 * s + s / 2);
    drag(bottomLeft, QPoint(panel->panelLayout().boardLeft - 2, bottomLeft.y()));
    EXPECT_EQ(controller->pieceAt(7, 7), '.');
    EXPECT_TRUE(gametest::workersInStep(*game));
    EXPECT_FALSE(controller->isThinking());
}

TEST_F(ReplayButtonsTest, ButtonsWalkTheLoadedGame)
{
    EXPECT_EQ(ticker.tickPeriod(), 50);
    EXPECT_EQ(ticker.tickLimit(), 50);
    enter(ControllerMode::REPLAY);
    ASSERT_EQ(played(), 1u);
    ASSERT_TRUE(panel->isPlaying());

    enum { BEGIN, PREVIOUS, STOP, PLAY, NEXT, END };
    struct Step {
        int button;
        size_t played;
        bool playing;
        int tickPeriod;
    };
    const Step steps[] = {
        { STOP, 1, false, 200 },
        { NEXT, 2, false, 50 },
        { PREVIOUS, 1, false, 50 },
        { END, 4, false, 200 },
        { NEXT, 4, false, 50 },
        { BEGIN, 0, false, 200 },
        { PREVIOUS, 0, false, 50 },
        { PLAY, 1, true, 50 },
        { PLAY, 2, true, 50 },
        { STOP, 2, false, 200 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE("button " + std::to_string(step.button));
        click(replayButton(*panel, step.button));
        EXPECT_EQ(played(), step.played);
        EXPECT_EQ(panel->isPlaying(), step.playing);
        EXPECT_EQ(ticker.tickPeriod(), step.tickPeriod);
    }
    EXPECT_EQ(historyText(), "e2e4 e7e5");
    // NEXT slides the move it plays.
    click(replayButton(*panel, NEXT));
    EXPECT_TRUE(panel->isAnimating());
    EXPECT_EQ(panel->animRemaining(), 250);

    // Beside the row of buttons, and past the last one, nothing happens.
    const int s = panel->panelLayout().squareSize;
    click(QPoint(replayButton(*panel, NEXT).x(), panel->panelLayout().boardTop - s / 4));
    click(QPoint(replayButton(*panel, NEXT).x(), panel->panelLayout().boardTop - (3 * s) / 4 - 1));
    click(replayButton(*panel, 6));
    EXPECT_EQ(played(), 3u);
    EXPECT_TRUE(dialogs.allCalls().empty());
}

// A press whose action fails is reported, and the panel takes the next press.
TEST_F(ReplayButtonsTest, AFailingPressIsReportedAndThePanelGoesOn)
{
    enter(ControllerMode::ANALYSE);
    bool failed = false;
    dialogs.whileOpen([&failed](const ScriptedDialogs::Call&) {
        if (!failed) {
            failed = true;
            throw std::runtime_error("the box cannot be shown");
        }
    });
    // NEXT while the automatic replay analyses is refused with a box, which fails here.
    click(replayButton(*panel, 4));
    EXPECT_NE(workDir.log().find("std::runtime_error: the box cannot be shown"), std::string::npos);
    click(replayButton(*panel, 2));
    const size_t before = played();
    click(replayButton(*panel, 4));
    EXPECT_EQ(played(), before + 1);
}

} // namespace
