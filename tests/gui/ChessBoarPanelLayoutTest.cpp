// The panel's layout, its preferred size and the piece codes.
#include "PanelFixture.h"

#include <QFontInfo>

namespace {

// Checks how the panel turns its widget size into squares, margins, fonts and offsets, and also
// its start values, its mode switch and its mapping from letters and display cells to pieces. The
// geometry tests show the panel first, some resize it and let events run, and then read the
// numbers back through panelLayout(). The state tests work on a panel that is not shown. The test
// framework builds a new fixture for each test, so a size, mode or orientation set in one does not
// reach the next.
class PanelLayoutTest : public PanelFixture { };

TEST_F(PanelLayoutTest, OffscreenScreenHas96Dpi)
{
    // The point sizes expected in the next test depend on this: at 96 dpi, 27 points are 27 * 96 /
    // 72 = 36 pixels, half a square of 72.
    showPanel();
    EXPECT_EQ(panel->logicalDpiY(), 96);
}

TEST_F(PanelLayoutTest, PreferredSizeLaysOutSquaresOf72)
{
    // The width is 18 + 8 * 72 + 18 = 612. The height is an info row of 72, the board's 576 and a
    // bottom margin of 18, together 666.
    EXPECT_EQ(panel->sizeHint(), QSize(612, 666));
    showPanel();
    EXPECT_EQ(panel->panelLayout().squareSize, 72);
    EXPECT_EQ(panel->panelLayout().marginSize, 18);
    EXPECT_EQ(panel->panelLayout().boardLeft, 18);
    EXPECT_EQ(panel->panelLayout().boardTop, 72);
    EXPECT_EQ(panel->panelLayout().areaTop, 0);
    EXPECT_EQ(panel->panelLayout().boardPixels, 576);
    // The strip starts two squares in from the board's left edge, so its four cells sit centred
    // over the eight columns.
    EXPECT_EQ(panel->panelLayout().promotionStripX, 18 + 144);
    EXPECT_EQ(panel->panelLayout().promotionStripY, 0);
    EXPECT_EQ(panel->panelLayout().coordinateFont.family(), "Arial");
    EXPECT_EQ(panel->panelLayout().coordinateFont.pointSize(), 14);
    EXPECT_EQ(panel->panelLayout().infoFont.pointSize(), 27);
    EXPECT_FALSE(panel->panelLayout().coordinateFont.bold());
    EXPECT_FALSE(panel->panelLayout().coordinateFont.italic());
    // Drawn with Arial's metrics: fontconfig maps it to Liberation Sans.
    std::string drawn = QFontInfo(panel->panelLayout().coordinateFont).family().toStdString();
    EXPECT_TRUE(drawn == "Arial" || drawn == "Liberation Sans") << drawn;
}

struct LayoutCase {
    int width;
    int height;
    int square;
    int margin;
    int left;
    int top;
    int areaTop;
    int board;
};

TEST_F(PanelLayoutTest, AreaKeepsItsAspectAndIsCentred)
{
    // In 700 x 700 the height limits the area: 700 / 37 is 18.92, so a square is 75.7, rounded to
    // 76, while the board is 32 * 18.92 = 605 and not 8 * 76 = 608. The left edge is (700 - 643.2)
    // / 2 + 18.92, about 47.
    const LayoutCase cases[] = {
        // Wider than 34:37: the height fills, the area is centred across.
        { 1012, 666, 72, 18, 218, 72, 0, 576 },
        // Taller: the width fills, the area is centred down.
        { 612, 866, 72, 18, 18, 172, 100, 576 },
        // Sizes that are no multiple of the square keep the float rounding.
        { 700, 700, 76, 19, 47, 76, 0, 605 },
        { 341, 371, 40, 10, 10, 40, 0, 321 },
    };
    showPanel();
    for (const LayoutCase& c : cases) {
        panel->resize(c.width, c.height);
        QCoreApplication::processEvents();
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(panel->panelLayout().squareSize, c.square);
        EXPECT_EQ(panel->panelLayout().marginSize, c.margin);
        EXPECT_EQ(panel->panelLayout().boardLeft, c.left);
        EXPECT_EQ(panel->panelLayout().boardTop, c.top);
        EXPECT_EQ(panel->panelLayout().areaTop, c.areaTop);
        EXPECT_EQ(panel->panelLayout().boardPixels, c.board);
        EXPECT_EQ(panel->panelLayout().promotionStripY, c.areaTop);
    }
}

TEST_F(PanelLayoutTest, SqueezedPanelKeepsValidFontsAndIgnoresInput)
{
    EXPECT_GE(panel->minimumSizeHint().width(), 34);
    showPanel();
    // One pixel leaves a square size of 0. Painting and mouse input must cope with that, and the
    // fonts must stay at 1 point or more because Qt rejects a point size of 0.
    panel->resize(1, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->panelLayout().squareSize, 0);
    EXPECT_GE(panel->panelLayout().coordinateFont.pointSize(), 1);
    EXPECT_GE(panel->panelLayout().infoFont.pointSize(), 1);
    QImage image(1, 1, QImage::Format_RGB32);
    panel->render(&image);
    QTest::mousePress(panel.get(), Qt::LeftButton, {}, QPoint(0, 0));
    QTest::mouseRelease(panel.get(), Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_FALSE(panel->isDragging());
    panel->resize(0, 0);
    QCoreApplication::processEvents();
    QTest::mousePress(panel.get(), Qt::RightButton, {}, QPoint(0, 0));
}

TEST_F(PanelLayoutTest, NewPanelNeverStartsWithTheSecondWoodenBoard)
{
    bool seen[3] = { false, false, false };
    // The constructor is not told a board kind, so one panel proves little. Forty are built to
    // meet both starting boards and to check the texture variants of 64 cells each time.
    for (int i = 0; i < 40; ++i) {
        ChessBoarPanel other(*controller);
        seen[other.boardKind()] = true;
        for (int column = 0; column < 8; ++column) {
            for (int row = 0; row < 8; ++row) {
                ASSERT_GE(other.textureVariant(column, row), 0);
                ASSERT_LE(other.textureVariant(column, row), 3);
            }
        }
    }
    EXPECT_TRUE(seen[BOARD_STONE]);
    EXPECT_TRUE(seen[BOARD_WOODEN1]);
    EXPECT_FALSE(seen[BOARD_WOODEN2]);
    panel->setBoardKind(BOARD_WOODEN2);
    EXPECT_EQ(panel->boardKind(), BOARD_WOODEN2);
}

TEST_F(PanelLayoutTest, FreshPanelDefaults)
{
    EXPECT_EQ(panel->mode(), PanelMode::GAME);
    EXPECT_EQ(panel->pieceSet(), PIECES_3D_MEDIUM);
    EXPECT_EQ(panel->imageDetail(), 1);
    EXPECT_TRUE(panel->isBilinearFiltering());
    EXPECT_TRUE(panel->isAntialiasing());
    EXPECT_FALSE(panel->isReversed());
    EXPECT_FALSE(panel->isPlaying());
    EXPECT_FALSE(panel->isAnimating());
    EXPECT_EQ(panel->animRemaining(), 0);
}

TEST_F(PanelLayoutTest, ModesSwitchAutoPlay)
{
    // The expected values alternate and a new panel is not playing, so each call has to change the
    // flag; a mode that left it alone would fail.
    const std::pair<PanelMode, bool> cases[] = { { PanelMode::REPLAY, true }, { PanelMode::GAME, false },
        { PanelMode::ANALYSE, true }, { PanelMode::EDIT_BOARD, false } };
    for (auto [mode, playing] : cases) {
        panel->setMode(mode);
        EXPECT_EQ(panel->mode(), mode);
        EXPECT_EQ(panel->isPlaying(), playing);
    }
}

TEST(PieceFromChar, TwelveLettersAndNothingElse)
{
    // A letter's index is its piece code, so 'P' is 0, 'Q' is 4 and 'k' is 11. The loop covers all
    // 256 byte values, including those that become negative where char is signed.
    const std::string letters = "PRNBQKprnbqk";
    for (int c = 0; c < 256; ++c) {
        char ch = static_cast<char>(c);
        size_t index = letters.find(ch);
        int expected = (index == std::string::npos || ch == '\0') ? -1 : static_cast<int>(index);
        EXPECT_EQ(ChessBoarPanel::pieceFromChar(ch), expected) << c;
    }
    EXPECT_EQ(ChessBoarPanel::pieceFromChar('Q'), WHITE_QUEN);
    EXPECT_EQ(ChessBoarPanel::pieceFromChar('k'), BLACK_KING);
}

TEST_F(PanelLayoutTest, PieceAtDisplayFollowsTheOrientation)
{
    setPosition("4k2r/8/8/8/8/8/8/R3K3 w Q - 0 1");
    EXPECT_EQ(panel->pieceAtDisplay(0, 0), WHITE_ROOK);
    EXPECT_EQ(panel->pieceAtDisplay(7, 7), BLACK_ROOK);
    EXPECT_EQ(panel->pieceAtDisplay(4, 7), BLACK_KING);
    EXPECT_EQ(panel->pieceAtDisplay(1, 1), -1);
    panel->toggleReversed();
    EXPECT_TRUE(panel->isReversed());
    // The bottom-left cell now shows h8.
    EXPECT_EQ(panel->pieceAtDisplay(0, 0), BLACK_ROOK);
    EXPECT_EQ(panel->pieceAtDisplay(7, 7), WHITE_ROOK);
    // White's king on e1 is file 4, rank 0; turned, it shows at (7 - 4, 7 - 0) = (3, 7).
    EXPECT_EQ(panel->pieceAtDisplay(3, 7), WHITE_KING);
    EXPECT_EQ(panel->pieceAtDisplay(8, 0), -1);
    EXPECT_EQ(panel->pieceAtDisplay(0, -1), -1);
    panel->setReversed(false);
    EXPECT_EQ(panel->pieceAtDisplay(0, 0), WHITE_ROOK);
}

} // namespace
