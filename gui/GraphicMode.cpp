#include "GraphicMode.h"

#include "AnimationClock.h"
#include "EventThread.h"
#include "GameUserInterface.h"
#include "QtDialogs.h"

#include <QApplication>
#include <QStyleFactory>

#include <memory>

namespace GraphicMode {

Main::GraphicHooks hooks(int& argc, char** argv)
{
    Main::GraphicHooks result;
    result.start = [&argc, argv] {
        // Created only in the window mode; it lives until the process ends.
        static std::unique_ptr<QApplication> application;
        if (!application) {
            // The same look on every desktop, offscreen and under Xvfb.
            QApplication::setStyle(QStyleFactory::create("Fusion"));
            application = std::make_unique<QApplication>(argc, argv);
        }
    };
    // Any thread may report an error; the box is shown on the event thread.
    result.errorDialog = [](const std::string& text) { EventThread::run([&text] { QtDialogs().error(text); }); };
    result.run = [](Game& game, Game* secondGame) {
        QtDialogs dialogs;
        GameUserInterface window(game, secondGame, dialogs, AnimationClock::system());
        window.exec();
    };
    return result;
}

} // namespace GraphicMode
