#pragma once

#include <atomic>
#include <memory>
#include <thread>

class AnimationClock;
class AnimationThread;
class Dialogs;
class Game;
class GameController;
class MainWindow;

// The window's start-up: the controller, the main window with its board
// panel and the animation thread; the game loop runs on a thread of its own
// while the event loop owns the main thread.
class GameUserInterface {
public:
    GameUserInterface(Game& game, Game* secondGame, Dialogs& dialogs, AnimationClock& clock);
    ~GameUserInterface();
    GameUserInterface(const GameUserInterface&) = delete;
    GameUserInterface& operator=(const GameUserInterface&) = delete;

    // Starts the animation thread and the game loop's thread.
    void start();
    // start, then the event loop until the match is over (the user's quit ends
    // the process itself). When the event loop fails, LastGame.pgn is saved
    // as on leaving before its exception goes on.
    void exec();
    // Ends the game loop and the animation thread and joins them, serving
    // events meanwhile.
    void stop();

    GameController& controller() { return *gameController; }
    MainWindow& window() { return *mainWindow; }
    AnimationThread& animationThread() { return *animation; }
    bool isGameLoopRunning() const { return gameLoopRunning.load(std::memory_order_acquire); }

private:
    std::unique_ptr<GameController> gameController;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<AnimationThread> animation;
    std::thread gameThread;
    std::atomic<bool> gameLoopRunning { false };
};
