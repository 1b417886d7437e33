#include "GameUserInterface.h"

#include "AnimationThread.h"
#include "ChessBoarPanel.h"
#include "EventThreadDispatcher.h"
#include "GameController.h"
#include "Main.h"
#include "MainWindow.h"

#include <QCoreApplication>

GameUserInterface::GameUserInterface(Game& game, Game* secondGame, Dialogs& dialogs, AnimationClock& clock)
{
    gameController = std::make_unique<GameController>(game, secondGame, dialogs);
    mainWindow = std::make_unique<MainWindow>(*gameController);
    gameController->setBoardView(&mainWindow->getBoardPanel());
    animation = std::make_unique<AnimationThread>(mainWindow->getBoardPanel(), *gameController, clock);
    mainWindow->getBoardPanel().setAnimationThread(animation.get());
}

GameUserInterface::~GameUserInterface()
{
    stop();
}

void GameUserInterface::start()
{
    animation->start();
    // Set before the thread exists, so that stop cannot take a loop that is about to start for a
    // finished one.
    gameLoopRunning.store(true, std::memory_order_release);
    gameThread = std::thread([this] {
        try {
            gameController->runGameLoop();
        } catch (const std::exception& error) {
            Main::showMessage("Game User Interface: " + Main::errorText(error), true);
        }
        gameLoopRunning.store(false, std::memory_order_release);
        // A match that is over ends the event loop; a loop asked to end
        // leaves that to whoever asked.
        if (!gameController->isExitRequested())
            EventThreadDispatcher::post([] { QCoreApplication::exit(0); });
    });
}

void GameUserInterface::exec()
{
    mainWindow->show();
    start();
    try {
        QCoreApplication::exec();
    } catch (...) {
        // The event loop has failed and the program ends with it: the game is
        // saved first when it can be played, as leaving does.
        try {
            gameController->prepareQuit(mainWindow->windowData());
        } catch (...) {
        }
        throw;
    }
}

void GameUserInterface::stop()
{
    // A second stop, such as the destructor's, finds no thread to join. Events are served until
    // the loop has ended, because a plain join would block them.
    if (gameThread.joinable()) {
        gameController->requestExit();
        gameController->stopThinkingAndWait();
        EventThreadDispatcher::waitUntil([this] { return !isGameLoopRunning(); }, 10);
        gameThread.join();
    }
    animation->stop();
}
