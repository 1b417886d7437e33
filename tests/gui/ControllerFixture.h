#pragma once

// Shared pieces of the controller's and the window's tests: a game in a
// private working directory, dialogs answered by the test, the controller,
// and the game loop on a thread of its own. No widget: the controller's
// tests build without them.
#include "EventThreadDispatcher.h"
#include "Game.h"
#include "GameController.h"
#include "GameTestSupport.h"
#include "Main.h"
#include "MoveGenerator.h"
#include "ScriptedDialogs.h"
#include "SearchEngine.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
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
        Main::setErrorDialog(
            [this](const std::string& text) { EventThreadDispatcher::run([&] { dialogs.error(text); }); });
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

// A game and its controller; build() makes them anew.
class ControllerFixture : public GuiFixture {
protected:
    explicit ControllerFixture(int workers = 2)
        : workerCount(workers)
    {
    }
    void SetUp() override
    {
        GuiFixture::SetUp();
        build();
    }
    void TearDown() override
    {
        dropViews();
        controller.reset();
        game.reset();
        GuiFixture::TearDown();
    }

    void build(std::map<std::string, std::string> values = {})
    {
        dropViews();
        controller.reset();
        game.reset();
        game = depthOneGame(workerCount, values);
        prepareGame();
        controller = std::make_unique<GameController>(*game, nullptr, dialogs);
        addViews();
        // Without a book in the test's directory the engine has said so.
        dialogs.clear();
    }
    // Settings the controller is to find when it is built.
    virtual void prepareGame() { }
    // What a fixture builds over the controller, and drops before it.
    virtual void addViews() { }
    virtual void dropViews() { }

    void play(const std::string& text)
    {
        std::optional<Move> move = game->getMoveGenerator(0).findMove(text);
        ASSERT_TRUE(move) << text;
        controller->applyUserMove(*move);
    }

    const int workerCount;
    std::unique_ptr<Game> game;
    std::unique_ptr<GameController> controller;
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
        EventThreadDispatcher::waitUntil([this] { return finished.load(); }, 10);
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
