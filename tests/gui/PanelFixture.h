#pragma once

// A board panel over a real game with one worker and a depth-1 level, its
// controller's dialogs answered by the test.
#include "ChessBoarPanel.h"
#include "GameController.h"
#include "GameTestSupport.h"
#include "ScriptedDialogs.h"
#include "SearchEngine.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

class PanelFixture : public testing::Test {
protected:
    explicit PanelFixture(int workers = 1)
        : game(gametest::makeGame(workers))
    {
        game->getEngine().setLevelMode(LevelMode::DEPTH);
        game->getEngine().setDepthLimit(1);
        controller = std::make_unique<GameController>(*game, nullptr, dialogs);
        panel = std::make_unique<ChessBoarPanel>(*controller);
    }

    // Shown at the preferred size, so that the layout has run.
    void showPanel(int width = 612, int height = 666)
    {
        panel->resize(width, height);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        ASSERT_EQ(panel->size(), QSize(width, height));
    }

    void setPosition(const std::string& fen)
    {
        game->setBoardFromFen(fen);
        controller->setSideToMove(game->getPosition(0).getSideToMove());
        controller->refreshBoardCopy();
    }

    gametest::InWorkDir workDir;
    std::unique_ptr<Game> game;
    ScriptedDialogs dialogs;
    std::unique_ptr<GameController> controller;
    std::unique_ptr<ChessBoarPanel> panel;
};
