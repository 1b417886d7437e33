#pragma once

// Shared pieces of the window tests: a game in a private working directory,
// dialogs answered by the test, and the game loop on a thread of its own.
#include "EventThread.h"
#include "Game.h"
#include "GameController.h"
#include "GameTestSupport.h"
#include "Main.h"
#include "MainWindow.h"
#include "MoveGenerator.h"
#include "ScriptedDialogs.h"
#include "SearchEngine.h"

#include <QAction>
#include <QMenu>

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace guitest {

// Serves the event loop until done() holds or timeoutMs passed.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 20000)
{
    return QTest::qWaitFor(done, timeoutMs);
}

// A game at a one-ply level (no book, no random terms), in its own directory,
// with every dialog answered by the test.
class GuiFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Main::setInterfaceMode(InterfaceMode::GRAPHIC);
        Main::setErrorDialog([this](const std::string& text) { EventThread::run([&] { dialogs.error(text); }); });
    }
    void TearDown() override { Main::setErrorDialog(nullptr); }

    static std::unique_ptr<Game> depthOneGame(int workers = 1, std::map<std::string, std::string> values = {})
    {
        values.emplace("Evaluator.MaxRandomValue", "0");
        values.emplace("Algorithm.RandomMistakesPercent", "0");
        std::unique_ptr<Game> game = gametest::makeGame(workers, values);
        SearchEngine& engine = game->getEngine();
        engine.setLevelMode(LevelMode::DEPTH);
        engine.setDepthLimit(1);
        engine.setUseOpeningBook(false);
        engine.setPondering(false);
        return game;
    }

    gametest::InWorkDir dir;
    ScriptedDialogs dialogs;
};

// A game and its controller, and the main window when asked; build() makes
// them anew.
class ControllerFixture : public GuiFixture {
protected:
    explicit ControllerFixture(int workers = 2, bool withWindow = false)
        : workerCount(workers)
        , hasWindow(withWindow)
    {
    }
    void SetUp() override
    {
        GuiFixture::SetUp();
        build();
    }
    void TearDown() override
    {
        window.reset();
        controller.reset();
        game.reset();
        GuiFixture::TearDown();
    }

    void build(std::map<std::string, std::string> values = {})
    {
        window.reset();
        controller.reset();
        game.reset();
        exitStatus.reset();
        game = depthOneGame(workerCount, values);
        prepareGame();
        controller = std::make_unique<GameController>(*game, nullptr, dialogs);
        if (hasWindow)
            makeWindow();
        // Without a book in the test's directory the engine has said so.
        dialogs.clear();
    }
    // Settings the controller is to find when it is built.
    virtual void prepareGame() { }
    void makeWindow()
    {
        window.reset();
        window = std::make_unique<MainWindow>(*controller);
        window->setExitFunction([this](int status) { exitStatus = status; });
        window->show();
    }

    void play(const std::string& text)
    {
        std::optional<Move> move = game->getMoveGenerator(0).findMove(text);
        ASSERT_TRUE(move) << text;
        controller->applyUserMove(*move);
    }
    void trigger(QAction* action) { window->actionPerformed(action); }
    // The titles of the installed menu bar, left to right.
    std::vector<std::string> barTitles()
    {
        std::vector<std::string> titles;
        for (QMenu* menu : window->installedMenus())
            titles.push_back(menu->title().toStdString());
        return titles;
    }

    const int workerCount;
    const bool hasWindow;
    std::unique_ptr<Game> game;
    std::unique_ptr<GameController> controller;
    std::unique_ptr<MainWindow> window;
    std::optional<int> exitStatus;
};

// runGameLoop on a thread of its own, ended and joined when it goes.
class GameLoopThread {
public:
    explicit GameLoopThread(GameController& gameController)
        : controller(gameController)
        , thread([this] {
            controller.runGameLoop();
            finished.store(true);
        })
    {
    }
    ~GameLoopThread()
    {
        controller.requestExit();
        controller.stopThinkingAndWait();
        EventThread::waitUntil([this] { return finished.load(); }, 10);
        thread.join();
    }
    GameLoopThread(const GameLoopThread&) = delete;
    GameLoopThread& operator=(const GameLoopThread&) = delete;
    bool hasFinished() const { return finished.load(); }

private:
    GameController& controller;
    std::atomic<bool> finished { false };
    std::thread thread;
};

} // namespace guitest
