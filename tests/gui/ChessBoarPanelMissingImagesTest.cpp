// A program built without its pictures: the panel says so once and still
// draws a board that can be played on. This test links no image resources.
#include "PanelFixture.h"

#include "Main.h"

#include <string>
#include <vector>

namespace {

class MissingImagesTest : public PanelFixture {
protected:
    void SetUp() override
    {
        Main::setErrorDialog([this](const std::string& text) { messages.push_back(text); });
        // The fixture's panel was built before the dialog was set.
        panel = std::make_unique<ChessBoarPanel>(*controller);
        controller->setBoardView(panel.get());
        panel->setBoardKind(BOARD_STONE);
        showPanel();
    }
    void TearDown() override { Main::setErrorDialog(nullptr); }

    QColor pixel(const QImage& image, QPoint point) const { return image.pixelColor(point); }
    QImage picture() const { return panel->grab().toImage(); }
    // The centre and the top-left corner of a display cell.
    QPoint cellCentre(int column, int row) const
    {
        int s = panel->panelLayout().squareSize;
        return { panel->panelLayout().boardLeft + column * s + s / 2,
            panel->panelLayout().boardTop + (7 - row) * s + s / 2 };
    }

    std::vector<std::string> messages;
};

const QColor PLAIN_LIGHT(238, 220, 184);
const QColor PLAIN_DARK(176, 132, 96);

TEST_F(MissingImagesTest, ReportedOnceInOneMessage)
{
    ASSERT_EQ(messages.size(), 1u);
    const std::string& text = messages.front();
    EXPECT_EQ(text.rfind("ChessBoarPanel: cannot read 72 images: ", 0), 0u) << text;
    EXPECT_NE(text.find(":/bb.png"), std::string::npos) << text;
    EXPECT_NE(text.find(" and 68 more"), std::string::npos) << text;
    // The preferred size falls back on the pictures' intended size.
    EXPECT_EQ(panel->sizeHint(), QSize(612, 666));
}

TEST_F(MissingImagesTest, PlainSquaresWithA1AndH8DarkBothWays)
{
    for (bool reversedBoard : { false, true }) {
        panel->setReversed(reversedBoard);
        QImage image = picture();
        SCOPED_TRACE(reversedBoard ? "reversed" : "white below");
        for (int column = 0; column < 8; ++column) {
            for (int row = 0; row < 8; ++row) {
                QColor expected = (column + row) % 2 == 0 ? PLAIN_DARK : PLAIN_LIGHT;
                ASSERT_EQ(pixel(image, cellCentre(column, row)), expected) << column << ", " << row;
            }
        }
    }
}

TEST_F(MissingImagesTest, EveryModeStillPaintsAndPlays)
{
    const QColor background(64, 128, 255);
    // The replay buttons are drawn plainly so that they can still be found.
    panel->setMode(PanelMode::REPLAY);
    QImage image = picture();
    const int s = panel->panelLayout().squareSize;
    QPoint play(panel->panelLayout().boardLeft + (2 * 3 * s) / 3 + s / 6 + 2 * s + 2,
        panel->panelLayout().boardTop - (3 * s) / 4 + 2);
    EXPECT_EQ(pixel(image, play), QColor(255, 128, 64));
    QPoint next(play.x() + (2 * s) / 3, play.y());
    EXPECT_NE(pixel(image, next), background);
    panel->setMode(PanelMode::EDIT_BOARD);
    picture();
    panel->setMode(PanelMode::GAME);

    controller->setTwoHumans(true);
    drag("e2", "e4");
    ASSERT_EQ(historyText(), "e2e4");
    panel->setReversed(false);
    image = picture();
    // The frame of the last move on e2 and e4 (display cells as the board stands).
    EXPECT_EQ(pixel(image, cellCentre(4, 1) - QPoint(s / 2 - 1, s / 2 - 1)), QColor(192, 128, 128));
    EXPECT_EQ(pixel(image, cellCentre(4, 3) + QPoint(s / 2 - 2, s / 2 - 2)), QColor(192, 128, 128));
    EXPECT_EQ(pixel(image, cellCentre(4, 1)), PLAIN_LIGHT);

    // A promotion strip without pictures: its background, and clicks still choose.
    setPosition("k7/4P3/8/8/8/8/8/7K w - - 0 1");
    drag("e7", "e8");
    ASSERT_TRUE(panel->isPromotionPending());
    // On the wooden board's background, the strip's own colour shows.
    panel->setBoardKind(BOARD_WOODEN1);
    image = picture();
    EXPECT_EQ(pixel(image, QPoint(panel->panelLayout().promotionStripX + 2, panel->panelLayout().promotionStripY + 2)),
        QColor(64, 128, 255));
    click(stripCell(*panel, 1));
    EXPECT_EQ(controller->pieceAt(4, 7), 'R');
    EXPECT_EQ(messages.size(), 1u);
}

} // namespace
