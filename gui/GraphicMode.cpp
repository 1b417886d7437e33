#include "GraphicMode.h"

#include "AnimationClock.h"
#include "EventThreadDispatcher.h"
#include "GameUserInterface.h"
#include "QtDialogs.h"
#include "WindowApplication.h"

#include <QStyleFactory>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

bool isSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

// Whether Qt has somewhere to draw: a platform named in QT_QPA_PLATFORM that
// needs no display (offscreen, minimal, vnc, eglfs, linuxfb...), or the
// display an X11 or Wayland platform needs. Without QT_QPA_PLATFORM Qt takes
// one of those two. Qt itself aborts when it finds none.
bool hasSomewhereToDraw()
{
    const bool x11 = isSet("DISPLAY");
    const bool wayland = isSet("WAYLAND_DISPLAY");
    if (!isSet("QT_QPA_PLATFORM"))
        return x11 || wayland;
    // A list such as "wayland;xcb"; a platform's options follow a colon.
    std::string_view platforms = std::getenv("QT_QPA_PLATFORM");
    while (true) {
        size_t end = platforms.find(';');
        std::string_view platform = platforms.substr(0, end);
        platform = platform.substr(0, platform.find(':'));
        if (platform.starts_with("xcb") ? x11 : platform.starts_with("wayland") ? wayland : !platform.empty())
            return true;
        if (end == std::string_view::npos)
            return false;
        platforms.remove_prefix(end + 1);
    }
}

} // namespace

namespace GraphicMode {

Main::GraphicHooks hooks(int& argc, char** argv)
{
    Main::GraphicHooks result;
    result.start = [&argc, argv]() -> std::string {
        if (!hasSomewhereToDraw())
            return "Morvain: no display to open the window on. Run it on a desktop, under xvfb-run, or as 'morvain "
                   "textmode'.";
        // Created only in the window mode; it lives until the process ends.
        static std::unique_ptr<QApplication> application;
        if (!application) {
            // The same look on every desktop, offscreen and under Xvfb.
            QApplication::setStyle(QStyleFactory::create("Fusion"));
            application = std::make_unique<WindowApplication>(argc, argv);
        }
        return {};
    };
    // Any thread may report an error; the box is shown on the event thread.
    result.errorDialog
        = [](const std::string& text) { EventThreadDispatcher::run([&text] { QtDialogs().error(text); }); };
    result.run = [](Game& game, Game* secondGame) {
        QtDialogs dialogs;
        GameUserInterface window(game, secondGame, dialogs, AnimationClock::system());
        window.exec();
    };
    return result;
}

} // namespace GraphicMode
