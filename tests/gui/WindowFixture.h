#pragma once

// The whole window as the program starts it: controller, main window, the
// animation thread and the game loop on their threads, driven by the mouse
// and the menus.
#include "AnimationClock.h"
#include "ChessBoarPanel.h"
#include "GameUserInterface.h"
#include "GuiTestSupport.h"

#include <memory>

namespace guitest {

class WindowFixture : public GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        game = depthOneGame(2);
    }
    void TearDown() override
    {
        ui.reset();
        game.reset();
        GuiFixture::TearDown();
    }
    void open(Game* second = nullptr)
    {
        // Without a book in the test's directory the engine has said so.
        dialogs.clear();
        ui = std::make_unique<GameUserInterface>(*game, second, dialogs, AnimationClock::system());
        ui->window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ui->window()));
        ui->start();
    }
    QPoint centre(int file, int rank)
    {
        ChessBoarPanel& panel = ui->window().getBoardPanel();
        int s = panel.panelLayout().squareSize;
        if (panel.isReversed()) {
            file = 7 - file;
            rank = 7 - rank;
        }
        return { panel.panelLayout().boardLeft + file * s + s / 2,
            panel.panelLayout().boardTop + (7 - rank) * s + s / 2 };
    }
    void drag(int fromFile, int fromRank, int toFile, int toRank)
    {
        ChessBoarPanel& panel = ui->window().getBoardPanel();
        QTest::mousePress(&panel, Qt::LeftButton, Qt::NoModifier, centre(fromFile, fromRank));
        QTest::mouseMove(&panel, centre(toFile, toRank));
        QTest::mouseRelease(&panel, Qt::LeftButton, Qt::NoModifier, centre(toFile, toRank));
    }

    std::unique_ptr<Game> game;
    std::unique_ptr<GameUserInterface> ui;
};

} // namespace guitest
