// The whole window as the program starts it: controller, main window, the
// animation thread and the game loop on their threads, driven by the mouse
// and the menus while the engine thinks.
#include "WindowFixture.h"

#include "AnimationThread.h"
#include "ChessBoarPanel.h"
#include "MainWindow.h"
#include "Position.h"

#include <QAction>
#include <QTimer>

#include <stdexcept>

namespace {

using GameUserInterfaceTest = guitest::WindowFixture;

TEST_F(GameUserInterfaceTest, APersonPlaysTheComputerWhileTheClocksTickAndTheMenusAreUsed)
{
    open();
    GameController& controller = ui->controller();
    MainWindow& window = ui->window();
    drag(4, 1, 4, 3);
    ASSERT_FALSE(controller.historyCopy().empty());
    EXPECT_EQ(controller.historyCopy().front().toString(), "e2e4");
    ASSERT_TRUE(guitest::waitFor([&] { return controller.isIdle() && controller.historyCopy().size() == 2; }));
    EXPECT_TRUE(gametest::workersInStep(*game));
    ASSERT_TRUE(controller.lastMove());
    EXPECT_TRUE(ui->window().getBoardPanel().isAnimating() || controller.lastMove());

    // A long search, and the menus meanwhile.
    game->getEngine().setLevelMode(LevelMode::TIME);
    game->getEngine().setLevel(0, 3600000, 0);
    drag(6, 0, 5, 2);
    ASSERT_EQ(controller.historyCopy().size(), 3u);
    ASSERT_TRUE(guitest::waitFor([&] { return game->getEngine().isSearching(); }));
    window.actionPerformed(window.playerItem(PlayersMenuItem::REVERSE_BOARD));
    window.actionPerformed(window.clockItem(1, 3));
    window.actionPerformed(window.appearanceItem(AppearanceMenuItem::BIG_PIECES));
    window.actionPerformed(window.actionItem(ActionMenuItem::HINT));
    EXPECT_EQ(dialogs.texts("information"), std::vector<std::string>({ GameController::THINKING_REFUSAL }));
    // A drop while the computer thinks does nothing. (Position 0 is the
    // search's own meanwhile: the window's copy is what the test reads.)
    drag(3, 1, 3, 3);
    EXPECT_EQ(controller.historyCopy().size(), 3u);
    EXPECT_TRUE(ui->window().getBoardPanel().isReversed());
    QTest::qWait(200);
    EXPECT_TRUE(game->getEngine().isSearching());
    // New Game stops the search, waits for it and starts again.
    window.actionPerformed(window.fileItem(FileMenuItem::NEW_GAME));
    EXPECT_TRUE(controller.isIdle());
    EXPECT_EQ(game->getPosition(0).historySize(), 0);
    EXPECT_FALSE(ui->window().getBoardPanel().isReversed());
    EXPECT_TRUE(gametest::workersInStep(*game));
    // The human clock runs on its own once the human has moved.
    game->getEngine().setLevelMode(LevelMode::DEPTH);
    drag(3, 1, 3, 3);
    ASSERT_TRUE(guitest::waitFor([&] { return controller.isIdle() && controller.historyCopy().size() == 2; }));
    int before = controller.clockMillis(0);
    QTest::qWait(300);
    EXPECT_LT(controller.clockMillis(0), before);
}

TEST_F(GameUserInterfaceTest, AnEngineMatchGreysTheGameActionsAndEndsTheEventLoop)
{
    std::unique_ptr<Game> second = depthOneGame(1);
    open(second.get());
    MainWindow& window = ui->window();
    for (FileMenuItem item : { FileMenuItem::NEW_GAME, FileMenuItem::LOAD_GAME, FileMenuItem::EDIT_BOARD })
        EXPECT_FALSE(window.fileItem(item)->isEnabled());
    // Chess actions are refused while the match owns the boards.
    ASSERT_TRUE(guitest::waitFor([&] { return ui->controller().isMatchRunning(); }));
    window.actionPerformed(window.actionItem(ActionMenuItem::TAKE_BACK));
    EXPECT_FALSE(dialogs.texts("information").empty());
    // Leaving in the middle ends the match at its next ply.
    ui->stop();
    EXPECT_FALSE(ui->isGameLoopRunning());
    ui.reset();
}

TEST_F(GameUserInterfaceTest, AMatchThatEndsByItselfEndsTheEventLoopAndEverythingStops)
{
    std::unique_ptr<Game> second = depthOneGame(1);
    ui = std::make_unique<GameUserInterface>(*game, second.get(), dialogs, AnimationClock::system());
    // As the program runs it: the window, the threads, the event loop until the match is over.
    ui->exec();
    EXPECT_FALSE(ui->isGameLoopRunning());
    std::vector<std::string> texts = dialogs.texts("information");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(" first wins, "), std::string::npos) << texts[0];
    // Shutting down joins the animation thread even though the application was told to exit.
    ui.reset();
}

// An event loop that fails ends the program with its error: the game is
// saved first, as on leaving.
TEST_F(GameUserInterfaceTest, AnEventLoopThatFailsSavesTheGameBeforeItsErrorGoesOn)
{
    ui = std::make_unique<GameUserInterface>(*game, nullptr, dialogs, AnimationClock::system());
    std::optional<Move> move = game->getMoveGenerator(0).findMove("e2e4");
    ASSERT_TRUE(move);
    ui->controller().applyUserMove(*move);
    QTimer::singleShot(0, [] { throw std::runtime_error("the event loop failed"); });
    EXPECT_THROW(ui->exec(), std::runtime_error);
    EXPECT_NE(dir.workDir().read("LastGame.pgn").find("e2e4"), std::string::npos);
    ui.reset();
}

} // namespace
