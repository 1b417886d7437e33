/*
 * Lets tests work the board panel with real mouse events and read the outcome from the controller.
 * The helpers turn squares, strip cells, palette pieces and replay buttons into pixels taken from
 * the panel's current layout, click() and drag() send the events there, and boardText() and
 * historyText() give the result as plain strings. Because the pixels depend on the layout,
 * showPanel() has to run before a position is computed. ReplayButtonsTest builds on this with a
 * played game, and its enter() then switches controller and panel into a replay mode together.
 */
#pragma once

// A board panel over a real game with one worker and a depth-1 level, its
// controller's dialogs answered by the test.
#include "AnimationClock.h"
#include "AnimationThread.h"
#include "ChessBoarPanel.h"
#include "ControllerMode.h"
#include "GameController.h"
#include "GameTestSupport.h"
#include "GuiTestSupport.h"
#include "ScriptedDialogs.h"
#include "SearchEngine.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using guitest::GameLoopThread;
using guitest::waitFor;

class PanelFixture : public testing::Test {
protected:
    // The controller needs the game and the dialogs, and the panel needs the controller, so they
    // are made in that order. setBoardView() then closes the circle by telling the controller
    // about its panel.
    explicit PanelFixture(int workers = 1)
        : game(gametest::makeGame(workers))
    {
        game->getEngine().setLevelMode(LevelMode::DEPTH);
        game->getEngine().setDepthLimit(1);
        controller = std::make_unique<GameController>(*game, nullptr, dialogs);
        panel = std::make_unique<ChessBoarPanel>(*controller);
        controller->setBoardView(panel.get());
    }

    // Shown at the preferred size, so that the layout has run.
    void showPanel(int width = 612, int height = 666)
    {
        // The ASSERT macros require a void function and return only from this helper, not from the
        // test that called it.
        panel->resize(width, height);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        ASSERT_EQ(panel->size(), QSize(width, height));
    }

    void setPosition(const std::string& fen)
    {
        // The position is set on the game directly, so the controller must then be given the side
        // to move and told to renew its own copy of the board, which comes last so that it sees
        // the new position.
        game->setBoardFromFen(fen);
        controller->setSideToMove(game->getPosition(0).getSideToMove());
        controller->refreshBoardCopy();
    }

    // The centre of a board square, wherever the board shows it.
    QPoint squareCentre(int file, int rank) const
    {
        // For e2, file 4 and rank 1, this gives column 4 and row 6 from the top. On a reversed
        // board it is column 3 and row 1.
        int column = panel->isReversed() ? 7 - file : file;
        int rowFromTop = panel->isReversed() ? rank : 7 - rank;
        int s = panel->panelLayout().squareSize;
        return { panel->panelLayout().boardLeft + column * s + s / 2,
            panel->panelLayout().boardTop + rowFromTop * s + s / 2 };
    }
    // Square names as in "e2".
    QPoint squareCentre(const char* name) const { return squareCentre(name[0] - 'a', name[1] - '1'); }

    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(panel.get(), Qt::LeftButton, {}, from);
        // A stop halfway gives the panel a move event before the pointer reaches the target.
        QTest::mouseMove(panel.get(), (from + to) / 2);
        QTest::mouseMove(panel.get(), to);
        QTest::mouseRelease(panel.get(), Qt::LeftButton, {}, to);
    }
    void drag(const char* from, const char* to) { drag(squareCentre(from), squareCentre(to)); }

    void click(QPoint point, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(panel.get(), button, {}, point);
        QTest::mouseRelease(panel.get(), button, {}, point);
    }

    std::string boardText() const
    {
        // Rank 8 comes first and a slash ends every rank, the last included, so the text has 8 * 9
        // = 72 characters. Empty squares are written one by one, not counted as in FEN.
        std::string text;
        for (int rank = 7; rank >= 0; --rank) {
            for (int file = 0; file < 8; ++file)
                text += controller->pieceAt(file, rank);
            text += '/';
        }
        return text;
    }

    std::string historyText() const
    {
        std::string text;
        for (const Move& move : controller->historyCopy()) {
            if (!text.empty())
                text += ' ';
            text += move.toString();
        }
        return text;
    }

    // The order of these members matters. They are destroyed from the bottom up, so the panel goes
    // before the controller it refers to, and the controller before the dialogs and the game. The
    // work directory is entered before the game is made and left after it is gone.
    gametest::InWorkDir workDir;
    std::unique_ptr<Game> game;
    ScriptedDialogs dialogs;
    std::unique_ptr<GameController> controller;
    std::unique_ptr<ChessBoarPanel> panel;
};

// Centres of a promotion strip cell, a palette piece and a replay button.
inline QPoint stripCell(const ChessBoarPanel& panel, int cell)
{
    int s = panel.panelLayout().squareSize;
    return { panel.panelLayout().promotionStripX + cell * s + s / 2, panel.panelLayout().promotionStripY + s / 2 };
}

inline QPoint paletteCell(const ChessBoarPanel& panel, int piece)
{
    // Palette pieces are half a square wide, begin one square in from the board's left edge and
    // sit half a square above it. With squares of 60, piece 3 is centred 60 + 90 + 15 = 165 pixels
    // from that edge.
    int s = panel.panelLayout().squareSize;
    return { panel.panelLayout().boardLeft + s + piece * (s / 2) + s / 4, panel.panelLayout().boardTop - s / 2 };
}

inline QPoint replayButton(const ChessBoarPanel& panel, int button)
{
    // Buttons are two thirds of a square apart. The product is formed before the division by 3 to
    // lose less to rounding: with squares of 50, button 1 is shifted by 100 / 3 = 33 pixels, where
    // 2 * (50 / 3) would give 32.
    int s = panel.panelLayout().squareSize;
    return { panel.panelLayout().boardLeft + (2 * button * s) / 3 + s / 6 + 2 * s + s / 4,
        panel.panelLayout().boardTop - s / 2 };
}

// A loaded game of four moves, replayed from its start, with an animation
// thread (not started) behind the panel.
class ReplayButtonsTest : public PanelFixture {
protected:
    void SetUp() override
    {
        showPanel();
        gametest::play(*game, { "e2e4", "e7e5", "g1f3", "b8c6" });
        // The moves went straight to the game, so the controller's copy has to be renewed before
        // the panel or played() can see them.
        controller->refreshBoardCopy();
        panel->setAnimationThread(&ticker);
    }
    void enter(ControllerMode mode)
    {
        controller->setMode(mode);
        // The cast relies on both enums giving the same value to the same mode. Dialogs are
        // cleared at the end so a test sees only those of its own clicks.
        panel->setMode(static_cast<PanelMode>(mode));
        controller->enterReplay();
        dialogs.clear();
    }
    size_t played() const { return controller->historyCopy().size(); }

    // Initialised after the base class has built the panel and controller it refers to, and
    // destroyed before them.
    AnimationThread ticker { *panel, *controller, AnimationClock::system() };
};
