#pragma once

#include "InterfaceMode.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Game;

// Process-wide settings and the four output helpers. Main is never
// instantiated: every member is static.
class Main {
public:
    Main() = delete;

    static const std::string title;

    // Hooks of the window mode, given by the program entry so that the lower
    // layers need no window toolkit.
    struct GraphicHooks {
        // Before anything can be shown: empty, or why the window cannot open.
        std::function<std::string()> start;
        std::function<void(const std::string&)> errorDialog; // modal error box
        std::function<void(Game&, Game*)> run; // the window until the user leaves
    };

    // The entry point: start-up, then the window or the console loop.
    // Returns the process exit status.
    static int main(const std::vector<std::string>& args, const GraphicHooks& hooks);

    static InterfaceMode interfaceMode();
    // SIGINT and SIGTERM are ignored exactly while the mode is XBOARD: an
    // XBoard GUI sends them to engines that do not tell it otherwise.
    static void setInterfaceMode(InterfaceMode mode);

    // While one lives, showMessage and print write nothing to the console from
    // the thread that made it, whatever the mode; log, dialogs and writeLine are
    // unchanged. Scopes nest.
    class QuietScope {
    public:
        QuietScope();
        ~QuietScope();
        QuietScope(const QuietScope&) = delete;
        QuietScope& operator=(const QuietScope&) = delete;
    };

    // A console line, or an error dialog in the window when asked; nothing in XBOARD.
    static void showMessage(const std::string& text, bool dialog);
    // TEXT only, no line end.
    static void print(const std::string& text);
    // To the user when asked; always one line appended to "Morvain.log".
    static void log(const std::string& text, bool toUser, bool dialog);
    // The error's text to the user and the log.
    static void reportException(const std::exception& error);
    static void reportException(std::exception_ptr error);

    // Writes straight to standard output in every mode, one whole line, flushed.
    static void writeLine(const std::string& text);

    // Ends the process at once with the given status, standard output flushed.
    [[noreturn]] static void exitProcess(int status);

    // The kind of an exception followed by ": " and its message.
    static std::string errorText(const std::exception& error);

    static void setErrorDialog(std::function<void(const std::string&)> dialog);

    // Input as a message repeats it: control characters written as \xNN,
    // and cut with "..." once limit characters are shown.
    static constexpr size_t ECHO_LIMIT = 200;
    static std::string echoed(const std::string& text, size_t limit = ECHO_LIMIT);

    // Splits a console line at every single space; trailing empty tokens are dropped.
    static std::vector<std::string> splitTokens(const std::string& line);

    static constexpr const char* logFileName = "Morvain.log";

private:
    static std::atomic<int> mode;
};
