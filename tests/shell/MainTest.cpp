// The start-up in process, with the window's hooks replaced by the test's:
// what the window mode shows when it cannot start.
#include "Main.h"
#include "MorvainProcess.h"

#include <gtest/gtest.h>

#include <filesystem>

using testsupport::InWorkDir;

namespace {

// Runs Main::main in the window mode; the dialogs it shows are kept.
class WindowStart : public testing::Test {
protected:
    ~WindowStart() override
    {
        Main::setErrorDialog(nullptr);
        Main::setInterfaceMode(InterfaceMode::TEXT);
    }

    int start()
    {
        Main::GraphicHooks hooks;
        hooks.start = [] { return std::string(); };
        hooks.errorDialog = [this](const std::string& text) { dialogs.push_back(text); };
        hooks.run = [](Game&, Game*) { ADD_FAILURE() << "the window ran"; };
        return Main::main({}, hooks);
    }

    InWorkDir cwd;
    std::vector<std::string> dialogs;
};

// One box shows what the console prints on two lines.
TEST_F(WindowStart, ConfigurationErrorShowsItsReasonInTheOneDialog)
{
    struct Case {
        std::function<void()> make;
        std::string reason;
    };
    const Case cases[] = {
        { [] {}, "cannot open Morvain.config: No such file or directory" },
        { [] { std::filesystem::create_directory("Morvain.config"); }, "Morvain.config is not a regular file" },
        { [&] { cwd.workDir().write("Morvain.config", "BoardStructure = BitBoard\nbroken\n"); },
            "Morvain.config line 2 has no \"=\": broken" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::filesystem::remove_all("Morvain.config");
        c.make();
        dialogs.clear();
        EXPECT_EQ(start(), -1);
        EXPECT_EQ(dialogs, std::vector<std::string> { "Can't read config file\n" + c.reason });
        EXPECT_EQ(cwd.log(), "Can't read config file\n" + c.reason + "\n");
    }
}

} // namespace
