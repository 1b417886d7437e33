// Pictures of the panel with the program's real images, for a person to look
// at: every board and piece set, a turned board, the edit palette, the replay
// buttons, the promotion strip, a drag and a slide. Written to
// MORVAIN_SCREENSHOT_DIR.
#include "PanelFixture.h"

#include "ControllerMode.h"
#include "Main.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Puts the panel into one state after another and saves a picture of each, while checking only
// that the file could be written and that no error text arrived. Each test shows the panel,
// usually plays the same five-move opening, then changes one or two settings before a save. SetUp
// sends the error dialog into a message list that TearDown expects to find empty, so a problem
// reported while drawing or loading fails the test although nobody has looked at the pictures.
class PanelScreenshots : public PanelFixture {
protected:
    void SetUp() override
    {
        Main::setErrorDialog([this](const std::string& text) { messages.push_back(text); });
        panel = std::make_unique<ChessBoarPanel>(*controller);
        controller->setBoardView(panel.get());
        std::filesystem::create_directories(MORVAIN_SCREENSHOT_DIR);
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it must be gone before the fixture is destroyed.
        Main::setErrorDialog(nullptr);
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(messages.empty()) << messages.front();
    }

    void save(const std::string& name)
    {
        std::string path = std::string(MORVAIN_SCREENSHOT_DIR) + "/" + name + ".png";
        // A failed assertion returns from save() alone; the calling test goes on with its next
        // picture.
        ASSERT_TRUE(panel->grab().save(QString::fromStdString(path))) << path;
    }
    // A few moves, the last one framed.
    void playOpening()
    {
        // With two humans both sides can be dragged and no computer reply comes between the moves.
        controller->setTwoHumans(true);
        // The first element names the pair type; the braced ones after it are converted to that
        // type.
        for (auto [from, to] :
            { std::pair("e2", "e4"), { "e7", "e5" }, { "g1", "f3" }, { "b8", "c6" }, { "f1", "b5" } })
            drag(from, to);
        controller->setTwoHumans(false);
        panel->setReversed(false);
    }

    std::vector<std::string> messages;
};

// Both tables are indexed by the numbers given to setBoardKind and setPieceSet, so their order
// must follow those values: kind 1 with set 3 is saved as board-wooden1-3dmedium.
const char* const BOARD_NAMES[3] = { "stone", "wooden1", "wooden2" };
const char* const SET_NAMES[5] = { "classic1", "classic2", "3dsmall", "3dmedium", "3dbig" };

TEST_F(PanelScreenshots, EveryBoardAndPieceSet)
{
    panel->setBoardKind(BOARD_STONE);
    showPanel();
    save("start");
    playOpening();
    for (int kind = 0; kind < 3; ++kind) {
        for (int set = 0; set < 5; ++set) {
            panel->setBoardKind(kind);
            panel->setPieceSet(set);
            save(std::string("board-") + BOARD_NAMES[kind] + "-" + SET_NAMES[set]);
        }
    }
    panel->setBoardKind(BOARD_WOODEN1);
    panel->setPieceSet(PIECES_3D_MEDIUM);
    panel->setImageDetail(0);
    save("detail0-wooden1-3dmedium");
    panel->setImageDetail(1);
    panel->setBilinearFiltering(false);
    panel->setAntialiasing(false);
    save("nearest-noantialias-wooden1-3dmedium");
}

TEST_F(PanelScreenshots, TurnedBoardDragSlideAndStrip)
{
    panel->setBoardKind(BOARD_WOODEN1);
    showPanel();
    playOpening();
    panel->setReversed(true);
    save("reversed-after-moves");

    // The button is pressed but not released, so the picture shows the piece between squares.
    QTest::mousePress(panel.get(), Qt::LeftButton, {}, squareCentre("d2"));
    QTest::mouseMove(panel.get(), squareCentre("d3") + QPoint(10, -20));
    save("drag-in-progress");
    panel->cancelInput();

    gametest::play(*game, { "a7a6" });
    // Files and ranks count from zero, so this is a7 to a6, the move just played on the game
    // itself.
    panel->startMoveAnimation(0, 6, 0, 5);
    controller->refreshBoardCopy();
    // Half of the 250 ms that a slide lasts.
    panel->animationTick(125);
    save("slide-half-way");

    setPosition("4k3/8/8/8/8/8/3p4/R5K1 b - - 0 1");
    // Side 0 is White, which leaves the black pawn on d2 to the human.
    controller->setComputerSide(0);
    drag("d2", "d1");
    save("promotion-strip-black");
}

TEST_F(PanelScreenshots, EditAndReplayModes)
{
    panel->setBoardKind(BOARD_STONE);
    showPanel();
    playOpening();
    panel->setMode(PanelMode::EDIT_BOARD);
    save("edit-palette");
    panel->setMode(PanelMode::REPLAY);
    save("replay-buttons-playing");
    panel->setPlaying(false);
    panel->setBoardKind(BOARD_WOODEN2);
    save("replay-buttons-stopped");
}

TEST_F(PanelScreenshots, OtherPanelSizes)
{
    panel->setBoardKind(BOARD_WOODEN1);
    showPanel(900, 700);
    save("size-900x700");
    panel->resize(340, 600);
    // Lets the events caused by the resize be handled before the panel is grabbed.
    QCoreApplication::processEvents();
    save("size-340x600");
    panel->resize(1224, 1332);
    QCoreApplication::processEvents();
    save("size-1224x1332");
}

} // namespace
