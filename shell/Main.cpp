#include "Main.h"

#include "ConfigFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <optional>

namespace {

void emptyLog()
{
    int fd = ::open(Main::logFileName, O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
}

InterfaceMode modeFromArguments(const std::vector<std::string>& args)
{
    if (!args.empty() && args[0] == "textmode")
        return InterfaceMode::TEXT;
    if (!args.empty() && args[0] == "xboard")
        return InterfaceMode::XBOARD;
    return InterfaceMode::GRAPHIC;
}

// Reads one line; false at the end of input. A trailing carriage return is dropped.
bool readLine(std::string& line)
{
    if (!std::getline(std::cin, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// The console's command interpreter takes over here once a game exists; until
// then only "exit" and "quit" are understood.
bool executeLine(const std::vector<std::string>& tokens)
{
    if (!tokens.empty() && (tokens[0] == "exit" || tokens[0] == "quit"))
        return false;
    Main::writeLine("Unknown command");
    return true;
}

void runConsole()
{
    std::string line;
    while (readLine(line)) {
        try {
            if (!executeLine(Main::splitTokens(line)))
                return;
            Main::showMessage("", false);
        } catch (const std::exception& e) {
            Main::reportException(e);
        }
    }
    // End of input ends the loop as "quit" does.
    executeLine({"quit"});
}

} // namespace

int Main::main(const std::vector<std::string>& args, const GraphicHooks& hooks)
{
    emptyLog();
    setInterfaceMode(modeFromArguments(args));
    if (interfaceMode() == InterfaceMode::GRAPHIC && hooks.start)
        hooks.start();
    if (interfaceMode() == InterfaceMode::GRAPHIC && hooks.errorDialog)
        setErrorDialog(hooks.errorDialog);

    showMessage("Loading config file:", false);
    showMessage("", false);
    std::optional<ConfigFile> config;
    try {
        config.emplace("Morvain.config");
    } catch (const std::exception&) {
        log("Can't read config file", true, true);
        return -1;
    }

    showMessage("Loading config2 file:", false);
    std::optional<ConfigFile> config2;
    try {
        config2.emplace("Morvain.config2");
    } catch (const std::exception&) {
        showMessage("Config2 not loaded", false);
    }

    if (interfaceMode() == InterfaceMode::GRAPHIC)
        return 0;

    runConsole();
    return 0;
}
