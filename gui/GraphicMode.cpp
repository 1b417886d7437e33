#include "GraphicMode.h"

#include "AnimationClock.h"
#include "EventThreadDispatcher.h"
#include "GameUserInterface.h"
#include "QtDialogs.h"
#include "WindowApplication.h"

#include <QStyleFactory>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

const char* const RUN_IT_ELSEWHERE = " Run it on a desktop, under xvfb-run, or as 'morvain textmode'.";

// Where Qt was to open the window, as set in the environment: the displays
// of the platforms it tries, and a named platform that needs none.
std::string triedDisplays()
{
    std::vector<std::string> tried;
    auto addDisplay = [&tried](const char* kind, const char* variable) {
        if (!isSet(variable))
            return;
        std::string display = std::string(kind) + Main::echoed(std::getenv(variable));
        if (std::find(tried.begin(), tried.end(), display) == tried.end())
            tried.push_back(display);
    };
    if (!isSet("QT_QPA_PLATFORM")) {
        addDisplay("Wayland display ", "WAYLAND_DISPLAY");
        addDisplay("display ", "DISPLAY");
    } else {
        std::string_view platforms = std::getenv("QT_QPA_PLATFORM");
        while (!platforms.empty()) {
            size_t end = std::min(platforms.find(';'), platforms.size());
            std::string_view platform = platforms.substr(0, end);
            platform = platform.substr(0, platform.find(':'));
            if (platform.starts_with("xcb"))
                addDisplay("display ", "DISPLAY");
            else if (platform.starts_with("wayland"))
                addDisplay("Wayland display ", "WAYLAND_DISPLAY");
            else if (!platform.empty())
                tried.push_back("platform \"" + Main::echoed(std::string(platform)) + "\"");
            platforms.remove_prefix(std::min(end + 1, platforms.size()));
        }
    }
    std::string text;
    for (const std::string& display : tried)
        text += (text.empty() ? "" : " or ") + display;
    return text.empty() ? "the display set here" : text;
}

// Qt aborts when no platform starts: a display that is set but cannot be
// reached, a platform that does not exist. While the application object is
// built, its fatal message ends the program the way a missing display does
// instead; the reasons Qt gave before it go to the log.
std::vector<std::pair<QtMsgType, std::string>>& heldMessages()
{
    static std::vector<std::pair<QtMsgType, std::string>> held;
    return held;
}

void startupMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtFatalMsg) {
        heldMessages().emplace_back(type, text.toStdString());
        return;
    }
    const std::string problem = "Morvain: cannot open the window on " + triedDisplays() + "." + RUN_IT_ELSEWHERE;
    std::fputs((problem + "\n").c_str(), stderr);
    Main::log(problem, false, false);
    // Qt's reasons, without its closing advice to reinstall.
    for (const auto& [held, line] : heldMessages())
        Main::log(line, false, false);
    Main::exitProcess(1);
}

} // namespace

namespace GraphicMode {

Main::GraphicHooks hooks(int& argc, char** argv)
{
    Main::GraphicHooks result;
    result.start = [&argc, argv]() -> std::string {
        if (!hasSomewhereToDraw())
            return std::string("Morvain: no display to open the window on.") + RUN_IT_ELSEWHERE;
        // Created only in the window mode; it lives until the process ends.
        static std::unique_ptr<QApplication> application;
        if (!application) {
            // The same look on every desktop, offscreen and under Xvfb.
            QApplication::setStyle(QStyleFactory::create("Fusion"));
            QtMessageHandler previous = qInstallMessageHandler(startupMessage);
            application = std::make_unique<WindowApplication>(argc, argv);
            qInstallMessageHandler(previous);
            // The window opens: what Qt said meanwhile is said as ever.
            for (const auto& [type, line] : heldMessages())
                previous(type, QMessageLogContext(), QString::fromStdString(line));
            heldMessages().clear();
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
