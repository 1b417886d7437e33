#include "Main.h"

#include "CommandInterpreter.h"
#include "ConfigFile.h"
#include "Game.h"
#include "TableSizing.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>

namespace {

// O_NONBLOCK: a FIFO in the log's place must not hold up the start.
void emptyLog()
{
    int fd = ::open(Main::logFileName, O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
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

// What the machine can give the process: its physical memory, or less where
// the process's own limits say so.
uint64_t availableMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    uint64_t memory
        = pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) : UINT64_MAX;
    for (int resource : { RLIMIT_AS, RLIMIT_DATA }) {
        rlimit limit {};
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            memory = std::min<uint64_t>(memory, limit.rlim_cur);
    }
    return memory;
}

// The allocation of a table larger than the machine succeeds, and filling it
// then takes page after page until the machine runs out: the tables are
// weighed against the memory before either game is built. Both games live
// at once, so together their tables must fit.
void checkTableMemory(const ConfigFile& config, const ConfigFile* config2)
{
    const uint64_t available = availableMemory();
    const uint64_t first = Game::tableMemory(config).value_or(0);
    if (first > available)
        transpositionTableMemoryUnavailable(config);
    if (config2 && first + Game::tableMemory(*config2).value_or(0) > available)
        transpositionTableMemoryUnavailable(*config2, "of Morvain.config2 besides those of Morvain.config");
}

void runConsole(Game& game)
{
    CommandInterpreter interpreter(game);
    interpreter.execute({ "print" });
    std::string line;
    while (readLine(line)) {
        try {
            if (!interpreter.execute(Main::splitTokens(line)))
                return;
            Main::showMessage("", false);
        } catch (const std::exception& e) {
            Main::reportException(e);
        }
    }
    // End of input ends the loop as "quit" does, saving the game.
    interpreter.execute({ "quit" });
}

} // namespace

int Main::main(const std::vector<std::string>& args, const GraphicHooks& hooks)
{
    // Under a file-size limit a write past it would end the process; ignored,
    // the write fails with EFBIG instead: the log goes silent and a save says why.
    std::signal(SIGXFSZ, SIG_IGN);
    emptyLog();
    setInterfaceMode(modeFromArguments(args));
    if (interfaceMode() == InterfaceMode::GRAPHIC && hooks.start) {
        // No window can show why it cannot open: standard error and the log.
        if (std::string problem = hooks.start(); !problem.empty()) {
            std::fputs((problem + "\n").c_str(), stderr);
            std::fflush(stderr);
            log(problem, false, false);
            return 1;
        }
    }
    if (interfaceMode() == InterfaceMode::GRAPHIC && hooks.errorDialog)
        setErrorDialog(hooks.errorDialog);

    showMessage("Loading config file:", false);
    showMessage("", false);
    std::optional<ConfigFile> config;
    try {
        config.emplace("Morvain.config");
    } catch (const std::exception& error) {
        // The window shows the reason in the same box; the console prints it
        // on the next line. The log has both lines either way.
        const std::string reason = error.what();
        if (interfaceMode() == InterfaceMode::GRAPHIC) {
            showMessage("Can't read config file\n" + reason, true);
            log("Can't read config file", false, false);
        } else {
            log("Can't read config file", true, true);
        }
        log(reason, true, false);
        return -1;
    }

    showMessage("Loading config2 file:", false);
    std::optional<ConfigFile> config2;
    try {
        config2.emplace("Morvain.config2");
    } catch (const std::exception&) {
        showMessage("Config2 not loaded", false);
    }

    // The games live until the mode ends; then their engines stop and join
    // their threads. A fatal error's exit skips their destructors.
    static std::unique_ptr<Game> game;
    static std::unique_ptr<Game> secondGame;
    checkTableMemory(*config, config2 ? &*config2 : nullptr);
    game = std::make_unique<Game>(*config);
    if (config2)
        secondGame = std::make_unique<Game>(*config2);
    // A game built only in part (its failure is reported) plays nothing.
    if (game->workerCount() == 0 || !game->hasEngine())
        return -1;

    if (interfaceMode() == InterfaceMode::GRAPHIC) {
        try {
            if (hooks.run)
                hooks.run(*game, secondGame.get());
        } catch (const std::exception& e) {
            showMessage("Game User Interface: " + errorText(e), true);
        }
        secondGame.reset();
        game.reset();
        return 0;
    }

    runConsole(*game);
    secondGame.reset();
    game.reset();
    return 0;
}
