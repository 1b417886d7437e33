#include "Main.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <typeinfo>

const std::string Main::title = "Morvain v1.51";
std::atomic<int> Main::mode { static_cast<int>(InterfaceMode::GRAPHIC) };

namespace {

// Depth of the quiet scopes open on this thread.
thread_local int quietDepth = 0;

// One writer for standard output, so that lines of different threads never mix.
std::mutex& consoleMutex()
{
    static std::mutex m;
    return m;
}

// Set once at start-up in the window mode, before any other thread exists.
std::function<void(const std::string&)>& errorDialog()
{
    static std::function<void(const std::string&)> dialog;
    return dialog;
}

void writeOut(const std::string& text, bool lineEnd)
{
    std::lock_guard lock(consoleMutex());
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (lineEnd)
        std::fputc('\n', stdout);
    std::fflush(stdout);
}

void showDialog(const std::string& text)
{
    if (errorDialog())
        errorDialog()(text);
}

// The text and its line end go to the file in one append, so lines never interleave.
// O_NONBLOCK: a FIFO in the log's place fails the open instead of waiting for a reader.
void appendLogLine(const std::string& text)
{
    int fd = ::open(Main::logFileName, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0)
        return;
    std::string line = text + '\n';
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n <= 0)
            break;
        data += n;
        left -= static_cast<size_t>(n);
    }
    ::close(fd);
}

} // namespace

InterfaceMode Main::interfaceMode()
{
    return static_cast<InterfaceMode>(mode.load(std::memory_order_relaxed));
}

void Main::setInterfaceMode(InterfaceMode newMode)
{
    // What SIGINT and SIGTERM did before the mode became XBOARD comes back
    // when it ends. An XBoard GUI that sends SIGTERM after "quit" would
    // otherwise end the program before it saved the game; the end of its
    // input still ends the program.
    static void (*outsideXboard[2])(int) = { SIG_DFL, SIG_DFL };
    static constexpr int signals[2] = { SIGINT, SIGTERM };
    const bool wasXboard = interfaceMode() == InterfaceMode::XBOARD;
    const bool isXboard = newMode == InterfaceMode::XBOARD;
    for (int i = 0; i < 2; ++i) {
        if (isXboard && !wasXboard)
            outsideXboard[i] = std::signal(signals[i], SIG_IGN);
        else if (wasXboard && !isXboard)
            std::signal(signals[i], outsideXboard[i]);
    }
    mode.store(static_cast<int>(newMode), std::memory_order_relaxed);
}

Main::QuietScope::QuietScope()
{
    ++quietDepth;
}

Main::QuietScope::~QuietScope()
{
    --quietDepth;
}

void Main::setErrorDialog(std::function<void(const std::string&)> dialog)
{
    errorDialog() = std::move(dialog);
}

void Main::showMessage(const std::string& text, bool dialog)
{
    switch (interfaceMode()) {
    case InterfaceMode::TEXT:
        if (quietDepth == 0)
            writeOut(text, true);
        break;
    case InterfaceMode::GRAPHIC:
        if (dialog)
            showDialog(text);
        break;
    case InterfaceMode::XBOARD:
        break;
    }
}

void Main::print(const std::string& text)
{
    if (interfaceMode() == InterfaceMode::TEXT && quietDepth == 0)
        writeOut(text, false);
}

void Main::log(const std::string& text, bool toUser, bool dialog)
{
    try {
        if (toUser) {
            if (interfaceMode() == InterfaceMode::GRAPHIC) {
                if (dialog)
                    showDialog(text);
            } else {
                writeOut(text, true);
            }
        }
        appendLogLine(text);
    } catch (...) {
        // A failing log never fails its caller.
    }
}

void Main::writeLine(const std::string& text)
{
    writeOut(text, true);
}

std::string Main::errorText(const std::exception& error)
{
    const char* mangled = typeid(error).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string kind = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    std::string message = error.what();
    if (message.empty() || message == kind)
        return kind;
    return kind + ": " + message;
}

// C++ exceptions carry no dependable call trace, so only the error's text is written.
void Main::reportException(const std::exception& error)
{
    log(errorText(error), true, true);
}

void Main::reportException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        reportException(e);
    } catch (...) {
        log("unknown error", true, true);
    }
}

void Main::exitProcess(int status)
{
    {
        std::lock_guard lock(consoleMutex());
        std::fflush(stdout);
        std::fflush(stderr);
    }
    // Engine threads may still run: leave without running static destructors.
    std::_Exit(status);
}

std::vector<std::string> Main::splitTokens(const std::string& line)
{
    std::vector<std::string> tokens;
    size_t start = 0;
    while (true) {
        size_t space = line.find(' ', start);
        if (space == std::string::npos) {
            tokens.push_back(line.substr(start));
            break;
        }
        tokens.push_back(line.substr(start, space - start));
        start = space + 1;
    }
    // An empty line stays one empty token; otherwise trailing empty tokens go.
    if (line.empty())
        return tokens;
    while (!tokens.empty() && tokens.back().empty())
        tokens.pop_back();
    return tokens;
}

std::string Main::echoed(const std::string& text, size_t limit)
{
    static const char digits[] = "0123456789abcdef";
    std::string shown;
    size_t i = 0;
    for (; i < text.size() && shown.size() < limit; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            shown += "\\x";
            shown += digits[c >> 4];
            shown += digits[c & 15];
        } else {
            shown += static_cast<char>(c);
        }
    }
    if (i < text.size())
        shown += "...";
    return shown;
}
