#pragma once

// Shared pieces of the window tests: a game in a private working directory,
// dialogs answered by the test, and the game loop on a thread of its own.
#include "EventThread.h"
#include "Game.h"
#include "GameController.h"
#include "GameTestSupport.h"
#include "Main.h"
#include "ScriptedDialogs.h"
#include "SearchEngine.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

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
    bool hasFinished() const { return finished.load(); }

private:
    GameController& controller;
    std::atomic<bool> finished { false };
    std::thread thread;
};

} // namespace guitest
