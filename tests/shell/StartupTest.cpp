#include "MorvainProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::WorkDir;

namespace {

// The text console prints this before anything about the second configuration's outcome. "Config2
// not loaded" follows directly when that file is missing or malformed, so tests append it to this
// prefix.
const std::string textStart = "Loading config file:\n\nLoading config2 file:\n";

// A text shorter than the prefix compares unequal and gives false; position 0 is valid even for an
// empty text, so nothing is thrown.
bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// What "Auto" gives: the processors this process may run on, at most 256.
int autoWorkerCount()
{
    // Asks for the affinity mask, not the number of processors in the machine. A child process
    // inherits the mask, so the count taken here in the test process also holds for the program it
    // starts.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    // The cap matches the one for explicit numbers: with 300 available processors this gives 256,
    // as the "CutTo256" case expects for a configured 300.
    return std::min(CPU_COUNT(&set), 256);
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    // The size test must come first. With a suffix longer than the text the unsigned subtraction
    // would wrap round to a huge position, and compare would throw std::out_of_range.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// GoogleTest builds a new fixture object for every test, so files written by one test are not seen
// by the next. A test that needs another configuration writes Morvain.config again before it runs
// the program. No second configuration and no log exist at the start.
class Startup : public testing::Test {
protected:
    // An empty opening book loads without a word outside the text console.
    void SetUp() override
    {
        dir.write("Morvain.config", testsupport::shippedConfig());
        dir.write("Morvain.book", "");
    }
    WorkDir dir;
};

TEST_F(Startup, TextModeWithOnlyTheFirstConfiguration)
{
    auto r = dir.run({ "textmode" }, "quit\n");
    EXPECT_EQ(r.status, 0);
    // The shipped configuration searches on every processor.
    EXPECT_TRUE(startsWith(r.out,
        textStart + "Config2 not loaded\nProcessorsCount = " + std::to_string(autoWorkerCount())
            + "\nStructure BitBoard\n\n"))
        << r.out;
    EXPECT_EQ(r.out.find("Error in config file"), std::string::npos) << r.out;
    // The banner, then the board of "print".
    EXPECT_NE(r.out.find("\n\n\n\n\nMorvain v1.51\n\n8 r n b q k b n r \n"), std::string::npos) << r.out;
    // The line after "50m0 3r0 h0" is taken from the output itself, as the last but one of its
    // lines. The check therefore fixes the shape of the ending, one more line and then a blank
    // one, but not what that line says.
    EXPECT_TRUE(endsWith(r.out, "50m0 3r0 h0\n" + testsupport::lines(r.out).rbegin()[1] + "\n\n")) << r.out;
}

struct WorkerCountCase {
    const char* name;
    std::string value;
    std::string expected; // in the output
    // The exit status as the parent process sees it: the system keeps the low eight bits, so a
    // program ending with -1 is reported as 255.
    int status;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const WorkerCountCase& c, std::ostream* os)
{
    *os << c.name;
}

class WorkerCount : public testing::TestWithParam<WorkerCountCase> { };

TEST_P(WorkerCount, IsReadFromTheConfiguration)
{
    WorkDir dir;
    // The table gets 1 MB, the lowest value its range accepts, so the worker count is what varies
    // between the cases.
    dir.write("Morvain.config",
        testsupport::configWith(
            { { "LogicalProcessorsCount", GetParam().value }, { "TranspositionTableMemory(MB)", "1" } }));
    auto r = dir.run({ "textmode" }, "quit\n");
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_NE(r.out.find(GetParam().expected), std::string::npos) << r.out.substr(0, 2000);
}

// The range is checked before the cut: 300 lies inside 1..1024 and is lowered to 256, while 5000
// is refused and not cut. "auto" is refused because the word is case-sensitive, and its message
// carries no range since there is no number to compare. The names become parts of test names, so
// they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Values, WorkerCount,
    testing::Values(WorkerCountCase { "Four", "4", "ProcessorsCount = 4\nStructure BitBoard\n", 0 },
        WorkerCountCase { "CutTo256", "300", "ProcessorsCount = 256\n", 0 },
        WorkerCountCase { "Zero", "0",
            "Error in config file. Value LogicalProcessorsCount not set properly: 0 is outside 1..1024.\n\n", 255 },
        WorkerCountCase { "Negative", "-3",
            "Error in config file. Value LogicalProcessorsCount not set properly: -3 is outside 1..1024.\n", 255 },
        WorkerCountCase { "Huge", "5000",
            "Error in config file. Value LogicalProcessorsCount not set properly: 5000 is outside 1..1024.\n", 255 },
        WorkerCountCase {
            "LowerCaseAuto", "auto", "Error in config file. Value LogicalProcessorsCount not set properly.\n", 255 }),
    [](const auto& p) { return std::string(p.param.name); });

// Every numeric setting has a range; a value outside it ends the start with
// the key, the value and the range. The values that overflowed the
// evaluation or the search, or made no sense, among them.
struct RangeCase {
    std::string key;
    std::string value;
    std::string reason; // what the message says after "not set properly: "
};

void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << c.key << " = " << c.value;
}

class SettingRange : public testing::TestWithParam<RangeCase> { };

TEST_P(SettingRange, IsAConfigurationErrorOutsideIt)
{
    const RangeCase& c = GetParam();
    WorkDir dir;
    // For the table memory case this list holds the same key twice, first as 0 and last as 1. That
    // case expects the error for 0, so the tested pair has to stay in front and the first entry
    // has to be the one that counts.
    dir.write("Morvain.config",
        testsupport::configWith(
            { { c.key, c.value }, { "LogicalProcessorsCount", "1" }, { "TranspositionTableMemory(MB)", "1" } }));
    // For the razoring depth of 101 this gives "Error in config file. Value
    // Algorithm.Razoring.Depths not set properly: 101 is outside 0..100." and a blank line.
    const std::string message = "Error in config file. Value " + c.key + " not set properly: " + c.reason + "\n\n";
    auto xboard = dir.run({ "xboard" }, "protover 2\nquit\n");
    EXPECT_EQ(xboard.status, 255);
    // The XBoard mode prints nothing else, so the whole output is compared. The text mode has
    // already printed its loading lines by then, so below just the end is checked.
    EXPECT_EQ(xboard.out, message);
    auto text = dir.run({ "textmode" }, "quit\n");
    EXPECT_EQ(text.status, 255);
    // A failure shows the last 400 characters at most; the size test keeps the start position from
    // wrapping below zero on shorter output.
    EXPECT_TRUE(endsWith(text.out, message)) << text.out.substr(text.out.size() > 400 ? text.out.size() - 400 : 0);
}

// For a list the message names the offending element and not the whole list: {8, 18, 28, 2000, 48}
// is reported as 2000. Values such as 2147483000 still fit a 32-bit int, with 647 to spare, so
// they are read as numbers and it is the range that refuses them. The mode is compared by case,
// which is why "time" fails where "Time" would load. Keys contain dots and brackets, which test
// names may not, hence the numbered names.
INSTANTIATE_TEST_SUITE_P(Keys, SettingRange,
    testing::Values(RangeCase { "MoveOrdering.KnightTakes", "{8, 18, 28, 2000, 48}", "2000 is outside -1000..1000." },
        RangeCase { "MoveOrdering.KillerMove(Beta-Cut)", "40000", "40000 is outside 0..10000." },
        RangeCase { "MoveOrdering.TranspositionTableMove.ExactDepth", "-1", "-1 is outside 0..10000." },
        RangeCase { "Evaluator.PositionTable.QuenScore.Line4", "{0, 0, 5, 5, 5, 5, 0, 2147483000}",
            "2147483000 is outside -1000..1000." },
        RangeCase { "Evaluator.Material.AdditionalDynamicMaterialScoreInPercent", "2147483000",
            "2147483000 is outside 0..1000." },
        RangeCase { "Evaluator.PawnsAnalyse.FreePawnMaxAward", "2147483000", "2147483000 is outside -1000..1000." },
        RangeCase {
            "Evaluator.King.MoveBeforeCastlingAtBeginPenalty", "-2147483000", "-2147483000 is outside -1000..1000." },
        RangeCase { "Evaluator.LazyEval.Value", "-1", "-1 is outside 0..10000." },
        RangeCase { "Evaluator.MaxRandomValue", "2000000000", "2000000000 is outside 0..10000." },
        RangeCase {
            "Evaluator.BitBoard.AttackingCenterEnemyFieldScore", "2147483000", "2147483000 is outside -1000..1000." },
        RangeCase { "TranspositionTableMemory(MB)", "0", "0 is outside 1..1048576." },
        RangeCase { "Algorithm.NullMove.Reduce", "-1", "-1 is outside 0..20." },
        RangeCase { "Algorithm.Razoring.Depths", "101", "101 is outside 0..100." },
        RangeCase { "Algorithm.Razoring.Margin", "-150", "-150 is outside 0..10000." },
        RangeCase { "Algorithm.RandomMistakesPercent", "1000", "1000 is outside 0..100." },
        RangeCase { "<OptionalValue>Algorithm.Level.TimeMoves.Default", "-40", "-40 is outside 0..1000." },
        RangeCase { "<OptionalValue>Algorithm.Level.Time.Default", "-300", "-300 is outside 0..604800." },
        RangeCase { "<OptionalValue>Algorithm.Level.TimeIncrement.Default", "-2", "-2 is outside 0..3600." },
        RangeCase { "<OptionalValue>Algorithm.Level.Depth.Default", "0", "0 is outside 1..100." },
        RangeCase { "<OptionalValue>Algorithm.Level.Mode.Default", "time", "time is not Time, Depth or Time&Depth." },
        RangeCase {
            "<OptionalValue>Algorithm.Level.Mode.Default", "Blitz", "Blitz is not Time, Depth or Time&Depth." }),
    [](const testing::TestParamInfo<RangeCase>& test) { return "Case" + std::to_string(test.index); });

// The ends of the ranges load.
TEST_F(Startup, SettingsAtTheEndsOfTheirRangesLoad)
{
    // Replaces the fixture's configuration. One list can carry both ends of its range, as with
    // -1000 and 1000 for the pawn takes. When a range is changed, its end here and the refused
    // value in the table above belong together.
    dir.write("Morvain.config",
        testsupport::configWith({ { "LogicalProcessorsCount", "1" }, { "TranspositionTableMemory(MB)", "1" },
            { "MoveOrdering.PawnTakes", "{-1000, 1000, 0, 0, 0}" }, { "MoveOrdering.KillerMove(Beta-Cut)", "10000" },
            { "Evaluator.PositionTable.PawnScore.Line1", "{-1000, 1000, 0, 0, 0, 0, 0, 0}" },
            { "Evaluator.Material.AdditionalDynamicMaterialScoreInPercent", "1000" },
            { "Evaluator.PawnsAnalyse.IsolatedPawnPenalty", "-1000" }, { "Evaluator.MaxRandomValue", "10000" },
            { "Evaluator.BitBoard.ProtectingPieceScore", "1000" }, { "Algorithm.NullMove.Reduce", "0" },
            { "Algorithm.Razoring.Depths", "100" }, { "Algorithm.RandomMistakesPercent", "100" },
            { "<OptionalValue>Algorithm.Level.Time.Default", "0" },
            { "<OptionalValue>Algorithm.Level.Depth.Default", "100" },
            { "<OptionalValue>Algorithm.Level.Mode.Default", "Time&Depth" } }));
    // The answer to "ping" shows that the start got as far as the command loop. Comparing the
    // whole output also rules out any configuration message before it.
    auto r = dir.run({ "xboard" }, "ping 1\nquit\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "pong 1\n");
}

TEST_F(Startup, AutoTakesTheAvailableProcessors)
{
    dir.write("Morvain.config",
        testsupport::configWith({ { "LogicalProcessorsCount", "Auto" }, { "TranspositionTableMemory(MB)", "1" } }));
    auto r = dir.run({ "textmode" }, "quit\n");
    EXPECT_EQ(r.status, 0);
    int n = autoWorkerCount();
    EXPECT_NE(r.out.find("ProcessorsCount = " + std::to_string(n) + "\n"), std::string::npos);
    // The program writes one structure line for each worker, so with 4 processors four lines must
    // match. The comparison adds 0 or 1 per line.
    size_t structures = 0;
    for (const std::string& line : testsupport::lines(r.out))
        structures += line == "Structure BitBoard";
    EXPECT_EQ(structures, static_cast<size_t>(n));
}

TEST_F(Startup, UnknownBoardStructureEndsTheProgram)
{
    // The name differs from "BitBoard" in case alone. The expected ending also fixes the order:
    // the worker count is reported before the structure is looked up.
    dir.write("Morvain.config",
        testsupport::configWith({ { "BoardStructure", "bitboard" }, { "LogicalProcessorsCount", "1" } }));
    auto r = dir.run({ "textmode" }, "quit\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(endsWith(r.out, "ProcessorsCount = 1\nError in config file. BoardStructure not set properly.\n\n"))
        << r.out;
}

TEST_F(Startup, TextModeAnswersEachLineAndAnEmptyLineButNotAfterQuit)
{
    // The empty line counts as an unknown command, so two answers are expected from three lines.
    // In the text mode a blank line follows each answer; the XBoard mode leaves it out.
    auto r = dir.run({ "textmode" }, "nonsense\n\nquit\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(endsWith(r.out, "Unknown command\n\nUnknown command\n\n")) << r.out;
}

TEST_F(Startup, XboardModeShowsOnlyProtocolLines)
{
    auto r = dir.run({ "xboard" }, "nonsense\nquit\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Unknown command\n");
}

TEST_F(Startup, FurtherArgumentsAreIgnored)
{
    auto r = dir.run({ "textmode", "xboard", "more" }, "quit\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(startsWith(r.out, textStart)) << r.out;
}

TEST_F(Startup, ExitEndsTheProgram)
{
    // A program still reading after "exit" would answer the second line with "Unknown command", so
    // the absence of that text is the proof.
    auto r = dir.run({ "textmode" }, "exit\nnonsense\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("Unknown command"), std::string::npos) << r.out;
}

TEST_F(Startup, EndOfInputEndsTheLoopLikeQuit)
{
    // The input stops without "quit". The time limit turns a loop that spins or waits at the end
    // of input into a failure instead of a hanging test run.
    for (const char* mode : { "textmode", "xboard" }) {
        auto r = dir.run({ mode }, "nonsense\n", 20);
        EXPECT_FALSE(r.timedOut) << mode;
        EXPECT_EQ(r.status, 0) << mode;
    }
    auto r = dir.run({ "xboard" }, "", 20);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0);
}

TEST_F(Startup, CarriageReturnIsDroppedFromInputLines)
{
    // With the carriage return kept, "quit\r" would not match the command and both lines would be
    // answered. Empty output shows that the first line already ended the program.
    auto r = dir.run({ "xboard" }, "quit\r\nnonsense\r\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

TEST_F(Startup, OtherFirstArgumentsOpenTheWindowMode)
{
    // The first element spells out its type because the bare braces after it have no type of their
    // own to deduce. It also stands for a start without arguments.
    for (std::vector<std::string> args :
        { std::vector<std::string> {}, { "Textmode" }, { "TEXTMODE" }, { "XBoard" }, { "window" } }) {
        // The window stays open, whatever standard input says, until the user leaves it.
        auto r = dir.run(args, "nonsense\nquit\n", 2, { { "QT_QPA_PLATFORM", "offscreen" } });
        // Here running into the time limit is the success: the program was still open when the
        // limit came.
        EXPECT_TRUE(r.timedOut) << (args.empty() ? "(none)" : args[0]);
        // Nothing of the console: no loading lines, no answers.
        EXPECT_EQ(r.out, "") << (args.empty() ? "(none)" : args[0]);
    }
}

// Without a display the window mode ends before the toolkit starts, with a
// word on standard error and in the log; a platform that needs no display,
// or the console, starts as ever.
struct DisplayCase {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env; // an empty value removes the variable
    bool refused;
};

void PrintTo(const DisplayCase& c, std::ostream* os)
{
    *os << c.name;
}

class NoDisplay : public Startup, public testing::WithParamInterface<DisplayCase> { };

TEST_P(NoDisplay, EndsTheWindowModeBeforeTheToolkitStarts)
{
    const DisplayCase& c = GetParam();
    // The three variables are removed first and the case's own are laid over them, so the desktop
    // or build machine running the tests cannot supply a display. The loop has to come after this
    // line, or the removal would undo the case.
    std::map<std::string, std::string> env { { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" }, { "QT_QPA_PLATFORM", "" } };
    for (const auto& [key, value] : c.env)
        env[key] = value;
    auto r = dir.run(c.args, "quit\n", 3, env);
    const std::string message
        = "Morvain: no display to open the window on. Run it on a desktop, under xvfb-run, or as 'morvain textmode'.";
    if (c.refused) {
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, message + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.log, message + "\n");
    } else {
        // Standard error is searched and not compared as a whole, since the check concerns this
        // one message and not what else may be written there.
        EXPECT_EQ(r.err.find(message), std::string::npos) << r.err;
        // The window stays open until the user leaves; the console ends with its input.
        EXPECT_TRUE(c.args.empty() ? r.timedOut : r.status == 0) << r.status << r.err;
    }
}

// QT_QPA_PLATFORM may list several platforms separated by semicolons, each with arguments after a
// colon. The start is refused when all those named need a display, as in "wayland;xcb:foo"; a
// single "offscreen" in the list, even in second place, is enough to go on.
INSTANTIATE_TEST_SUITE_P(Environments, NoDisplay,
    testing::Values(DisplayCase { "NothingSet", {}, {}, true },
        DisplayCase { "OnlyX11Named", {}, { { "QT_QPA_PLATFORM", "xcb" } }, true },
        DisplayCase { "OnlyDisplayPlatformsNamed", {}, { { "QT_QPA_PLATFORM", "wayland;xcb:foo" } }, true },
        DisplayCase { "Offscreen", {}, { { "QT_QPA_PLATFORM", "offscreen" } }, false },
        DisplayCase { "OffscreenAfterX11", {}, { { "QT_QPA_PLATFORM", "xcb;offscreen" } }, false },
        DisplayCase { "TextMode", { "textmode" }, {}, false }),
    [](const auto& p) { return std::string(p.param.name); });

// A display that is set but cannot be reached, or a platform that does not
// start, ends the window mode as a missing display does, naming what failed;
// Qt's own lines go to the log only. The ones here fail on this machine.
struct UnreachableCase {
    const char* name;
    std::map<std::string, std::string> env;
    std::string what; // where the window could not open
};

void PrintTo(const UnreachableCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnreachableDisplay : public Startup, public testing::WithParamInterface<UnreachableCase> { };

TEST_P(UnreachableDisplay, EndsWithAPlainMessageAndStatusOne)
{
    const UnreachableCase& c = GetParam();
    std::map<std::string, std::string> env { { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" }, { "QT_QPA_PLATFORM", "" } };
    for (const auto& [key, value] : c.env)
        env[key] = value;
    dir.write("Morvain.log", "the last run's log\n");
    auto r = dir.run({}, "", 10, env);
    const std::string message = "Morvain: cannot open the window on " + c.what
        + ". Run it on a desktop, under xvfb-run, or as 'morvain textmode'.";
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, message + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.log.substr(0, r.log.find('\n') + 1), message + "\n") << r.log;
}

INSTANTIATE_TEST_SUITE_P(Environments, UnreachableDisplay,
    testing::Values(UnreachableCase { "DeadX11Display", { { "DISPLAY", ":6999" } }, "display :6999" },
        UnreachableCase { "RefusingX11Host", { { "DISPLAY", "127.0.0.1:6999" } }, "display 127.0.0.1:6999" },
        UnreachableCase { "X11Named", { { "QT_QPA_PLATFORM", "xcb" }, { "DISPLAY", ":6999" } }, "display :6999" },
        UnreachableCase {
            "DeadWaylandDisplay", { { "WAYLAND_DISPLAY", "morvain-dead" } }, "Wayland display morvain-dead" },
        UnreachableCase { "BothDead", { { "WAYLAND_DISPLAY", "morvain-dead" }, { "DISPLAY", ":6999" } },
            "Wayland display morvain-dead or display :6999" },
        UnreachableCase {
            "UnknownPlatform", { { "QT_QPA_PLATFORM", "nosuch" }, { "DISPLAY", ":6999" } }, "platform \"nosuch\"" }),
    [](const auto& p) { return std::string(p.param.name); });

struct BadConfig {
    enum Kind { ABSENT, TEXT, FOLDER, FIFO };
    const char* name;
    Kind kind;
    std::string content; // of a TEXT
    std::string reason; // the line after "Can't read config file"
};

void PrintTo(const BadConfig& c, std::ostream* os)
{
    *os << c.name;
}

class UnreadableConfig : public testing::TestWithParam<BadConfig> { };

TEST_P(UnreadableConfig, EndsWithStatusMinusOne)
{
    // A bare directory and not the common fixture, which would already have written a
    // configuration: the missing case needs none, and creating a folder or FIFO needs the name to
    // be free.
    WorkDir dir;
    const std::string file = dir.file("Morvain.config");
    switch (GetParam().kind) {
    case BadConfig::ABSENT:
        break;
    case BadConfig::TEXT:
        dir.write("Morvain.config", GetParam().content);
        break;
    case BadConfig::FOLDER:
        std::filesystem::create_directory(file);
        break;
    case BadConfig::FIFO:
        ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
        break;
    }
    const std::string message = "Can't read config file\n" + GetParam().reason + "\n";
    // A FIFO with no writer must not hold up the start.
    auto text = dir.run({ "textmode" }, "quit\n", 20);
    EXPECT_FALSE(text.timedOut);
    EXPECT_EQ(text.status, 255);
    // The second loading line is absent, so the program gives up before it turns to the second
    // configuration. The log receives the message without the loading line.
    EXPECT_EQ(text.out, "Loading config file:\n\n" + message);
    EXPECT_EQ(text.log, message);
    auto xboard = dir.run({ "xboard" }, "quit\n");
    EXPECT_EQ(xboard.status, 255);
    EXPECT_EQ(xboard.out, message);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadableConfig,
    testing::Values(
        BadConfig { "Missing", BadConfig::ABSENT, "", "cannot open Morvain.config: No such file or directory" },
        BadConfig { "Folder", BadConfig::FOLDER, "", "Morvain.config is not a regular file" },
        BadConfig { "Fifo", BadConfig::FIFO, "", "Morvain.config is not a regular file" },
        BadConfig { "LineWithoutEquals", BadConfig::TEXT, "LogicalProcessorsCount = 1\nbroken\n",
            "Morvain.config line 2 has no \"=\": broken" },
        BadConfig { "EmptyValue", BadConfig::TEXT, "\n// a comment\nBoardStructure =\n",
            "Morvain.config line 3 has no value: BoardStructure =" },
        BadConfig { "EmptyKey", BadConfig::TEXT, "= BitBoard\n",
            "Morvain.config line 1 has an empty key or value: = BitBoard" },
        BadConfig { "ControlCharacters", BadConfig::TEXT, "\x1b[2J\x07\n",
            "Morvain.config line 1 has no \"=\": \\x1b[2J\\x07" }),
    [](const auto& p) { return std::string(p.param.name); });

// Tables the machine cannot give end the start as a configuration error
// before either game is built, so nothing is filled: the refusal follows the
// configuration files' lines at once. The megabytes asked for count, of both
// configurations together, against the physical memory or the address space
// the process may use, whichever is less; an address-space limit of 2 GB
// gives cases that hold on any machine.
struct TableMemoryCase {
    const char* name;
    int megabytes; // 0: just more than the machine has
    int secondMegabytes; // 0: no Morvain.config2
    bool limitAddressSpace;
    enum Outcome { LOADS, FIRST_REFUSED, SECOND_REFUSED } outcome;
};

void PrintTo(const TableMemoryCase& c, std::ostream* os)
{
    *os << c.name;
}

class TableMemory : public testing::TestWithParam<TableMemoryCase> { };

// The physical memory in megabytes.
int64_t physicalMegabytes()
{
    return static_cast<int64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE) >> 20;
}

TEST_P(TableMemory, IsWeighedBeforeAnyTableIsFilled)
{
    TableMemoryCase c = GetParam();
    if (c.megabytes == 0) {
        // Just more than the machine has; the setting stops at 65536.
        c.megabytes = static_cast<int>(std::min<int64_t>(physicalMegabytes() + 1, 1 << 20));
        if (physicalMegabytes() >= 65536)
            GTEST_SKIP() << "the machine holds the largest table";
    }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    if (c.limitAddressSpace)
        GTEST_SKIP() << "an address-space limit stops a sanitizer build at its start";
#endif
    WorkDir dir;
    dir.write("Morvain.book", "");
    dir.write("Morvain.config",
        testsupport::sessionConfig(
            { { "TranspositionTableMemory(MB)", std::to_string(c.megabytes) }, { "LogicalProcessorsCount", "1" } }));
    if (c.secondMegabytes > 0)
        dir.write("Morvain.config2",
            testsupport::sessionConfig({ { "TranspositionTableMemory(MB)", std::to_string(c.secondMegabytes) },
                { "LogicalProcessorsCount", "1" } }));
    rlimit saved {};
    getrlimit(RLIMIT_AS, &saved);
    if (c.limitAddressSpace) {
        rlimit limited = saved;
        limited.rlim_cur = 2048ull << 20;
        ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
    }
    auto xboard = dir.run({ "xboard" }, "ping 1\nquit\n");
    auto text = dir.run({ "textmode" }, "quit\n");
    setrlimit(RLIMIT_AS, &saved);
    if (c.outcome == TableMemoryCase::LOADS) {
        EXPECT_EQ(xboard.status, 0);
        EXPECT_EQ(xboard.out, "pong 1\n");
        return;
    }
    const bool second = c.outcome == TableMemoryCase::SECOND_REFUSED;
    const std::string message
        = "Error in config file. Value TranspositionTableMemory(MB) not set properly: the machine cannot give "
        + std::to_string(second ? c.secondMegabytes : c.megabytes) + " MB for the tables"
        + (second ? " of Morvain.config2 besides those of Morvain.config." : ".") + "\n\n";
    EXPECT_EQ(xboard.status, 255);
    EXPECT_EQ(xboard.out, message);
    EXPECT_EQ(text.status, 255);
    EXPECT_EQ(text.out, textStart + (c.secondMegabytes > 0 ? "" : "Config2 not loaded\n") + message);
    EXPECT_TRUE(endsWith(text.log, message)) << text.log;
}

INSTANTIATE_TEST_SUITE_P(Cases, TableMemory,
    testing::Values(TableMemoryCase { "MoreThanThePhysicalMemory", 0, 0, false, TableMemoryCase::FIRST_REFUSED },
        TableMemoryCase { "MoreThanTheAddressSpace", 3000, 0, true, TableMemoryCase::FIRST_REFUSED },
        TableMemoryCase { "FirstOfTwoTooLargeAlone", 3000, 100, true, TableMemoryCase::FIRST_REFUSED },
        TableMemoryCase { "TwoThatFitOnlyAlone", 1200, 1200, true, TableMemoryCase::SECOND_REFUSED },
        TableMemoryCase { "TwoThatFitTogether", 500, 500, true, TableMemoryCase::LOADS }),
    [](const auto& p) { return std::string(p.param.name); });

// Editors may begin a file with a UTF-8 byte-order mark.
TEST_F(Startup, ConfigurationWithAByteOrderMarkLoads)
{
    dir.write("Morvain.config",
        "\xEF\xBB\xBF"
            + testsupport::configWith({ { "LogicalProcessorsCount", "1" }, { "TranspositionTableMemory(MB)", "1" } }));
    auto r = dir.run({ "xboard" }, "ping 1\nquit\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "pong 1\n");
}

TEST_F(Startup, MalformedSecondConfigurationIsDroppedWhole)
{
    // Everything before the last line is valid, so a reader that kept the good part would count
    // the file as loaded. The expected report is the same as for a missing second file, and the
    // log does not mention it.
    dir.write("Morvain.config2", testsupport::shippedConfig() + "a line without equals\n");
    auto r = dir.run({ "textmode" }, "quit\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(startsWith(r.out, textStart + "Config2 not loaded\n")) << r.out;
    EXPECT_EQ(r.log.find("Config2"), std::string::npos);
}

TEST_F(Startup, ReadableSecondConfigurationIsNotReported)
{
    dir.write("Morvain.config2", testsupport::shippedConfig());
    auto r = dir.run({ "textmode" }, "quit\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(startsWith(r.out, textStart)) << r.out;
    EXPECT_EQ(r.out.find("Config2 not loaded"), std::string::npos) << r.out;
}

// A FIFO in the place of the second configuration, the book or the log is
// treated as a file that cannot be read or written: the start goes on.
TEST_F(Startup, FifosInThePlaceOfTheOtherFilesDoNotHoldUpTheStart)
{
    for (const char* name : { "Morvain.config2", "Morvain.book", "Morvain.log" }) {
        // The fixture's directory would not do: it already holds Morvain.book, and mkfifo fails on
        // a name that exists. A new directory per round also leaves exactly one FIFO in place at a
        // time.
        WorkDir fifos;
        fifos.write("Morvain.config", testsupport::sessionConfig());
        ASSERT_EQ(::mkfifo(fifos.file(name).c_str(), 0644), 0) << name;
        auto r = fifos.run({ "textmode" }, "ping 1\nquit\n", 20);
        EXPECT_FALSE(r.timedOut) << name;
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_NE(r.out.find("pong 1\n"), std::string::npos) << name << "\n" << r.out;
        if (std::string(name) == "Morvain.config2") {
            EXPECT_TRUE(startsWith(r.out, textStart + "Config2 not loaded\n")) << r.out;
        } else if (std::string(name) == "Morvain.book") {
            EXPECT_NE(r.out.find("Loading book\nLoading book FAILED\n"), std::string::npos) << r.out;
        }
    }
}

TEST_F(Startup, UnwritableLogDoesNotStopTextOutput)
{
    // A directory in the log's place cannot be opened as a file, also for root.
    std::filesystem::create_directory(dir.file("Morvain.log"));
    auto r = dir.run({ "textmode" }, "nonsense\nquit\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(startsWith(r.out, textStart)) << r.out;
    EXPECT_NE(r.out.find("Unknown command\n"), std::string::npos) << r.out;
}

TEST_F(Startup, WriteProtectedLogDoesNotStopTextOutput)
{
    // File permissions do not bind root, so the write would succeed and the test would prove
    // nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes through file permissions; the directory case covers it";
    dir.write("Morvain.log", "old\n");
    ::chmod(dir.file("Morvain.log").c_str(), 0444);
    auto r = dir.run({ "textmode" }, "nonsense\nquit\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Unknown command\n"), std::string::npos) << r.out;
}

// Under a file-size limit the program goes on: a log write past it fails
// silently, and a save past it says why. At 0 nothing can be written; at
// 200 bytes the log reaches the limit in the first search and the game is
// saved.
struct SizeLimitCase {
    const char* name;
    std::vector<std::string> args;
    rlim_t limit; // bytes
    std::string input;
    bool saved; // LastGame.pgn holds the game; else the save's reason is printed
};

void PrintTo(const SizeLimitCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileSizeLimit : public Startup, public testing::WithParamInterface<SizeLimitCase> { };

TEST_P(FileSizeLimit, NeitherEndsTheProgramNorStopsTheSave)
{
    const SizeLimitCase& c = GetParam();
    dir.write("Morvain.config", testsupport::sessionConfig());
    // The program starts with the signal as a shell leaves it, which ends the
    // process at the first write past the limit; this test writes nothing
    // while the limit holds.
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = c.limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool window = c.args.empty();
    auto r = dir.run(c.args, c.input, window ? 5 : 60);
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(r.log.size(), c.limit);
    if (window) {
        // The window stays open until the user leaves it.
        EXPECT_TRUE(r.timedOut) << r.status;
        return;
    }
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string reason = "std::runtime_error: cannot write LastGame.pgn: File too large\n";
    if (c.saved) {
        EXPECT_NE(dir.read("LastGame.pgn").find("\n1. e2e4 "), std::string::npos) << dir.read("LastGame.pgn");
        EXPECT_EQ(r.out.find(reason), std::string::npos) << r.out;
    } else {
        EXPECT_FALSE(dir.exists("LastGame.pgn"));
        EXPECT_NE(r.out.find(reason), std::string::npos) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FileSizeLimit,
    testing::Values(SizeLimitCase { "TextModeAtZero", { "textmode" }, 0, "depth 2\ne2e4\nquit\n", false },
        SizeLimitCase { "XboardAtZero", { "xboard" }, 0, "sd 2\ne2e4\nquit\n", false },
        SizeLimitCase { "TextModeInTheGame", { "textmode" }, 200, "depth 2\ne2e4\nquit\n", true },
        SizeLimitCase { "XboardInTheGame", { "xboard" }, 200, "sd 2\ne2e4\nquit\n", true },
        SizeLimitCase { "WindowAtZero", {}, 0, "", false }),
    [](const testing::TestParamInfo<SizeLimitCase>& test) { return std::string(test.param.name); });

// Ctrl-C and SIGTERM end the console, also after the silent probe set of the
// start and the book builder's private board were built; the XBoard mode,
// chosen by the argument or by the command, goes on and answers: it tells
// the GUI not to send them, and a GUI that sends them anyway (xboard sends
// SIGTERM right after "quit") must not cost the game.
struct InterruptCase {
    const char* name;
    std::vector<std::string> args;
    std::string commands;
    std::string answer; // the last line the commands are answered with
    bool ends;
};

void PrintTo(const InterruptCase& c, std::ostream* os)
{
    *os << c.name;
}

class Interrupt : public Startup, public testing::WithParamInterface<InterruptCase> { };

TEST_P(Interrupt, EndsTheConsoleButNotTheXboardMode)
{
    const InterruptCase& c = GetParam();
    // Used by the cases that build a book; the others leave it unread.
    dir.write("games.pgn", "1. e4 e5 2. Nf3 Nc6 1/2-1/2\n");
    for (int number : { SIGINT, SIGTERM }) {
        SCOPED_TRACE(number);
        testsupport::Session session(dir, c.args);
        ASSERT_TRUE(session.send(c.commands));
        // The signal may be sent only after this answer has arrived. Sent earlier, it could hit
        // the program during its start or before the book was built, and the case would test
        // another moment than it names.
        ASSERT_TRUE(session.readUntil(c.answer)) << session.output();
        session.signal(number);
        if (!c.ends) {
            ASSERT_TRUE(session.send("ping 9\n"));
            EXPECT_TRUE(session.readUntil("pong 9")) << session.output();
        }
        auto r = session.finish();
        EXPECT_FALSE(r.timedOut);
        // An ended console reports 128 plus the signal number, as shells do: 130 for SIGINT (2)
        // and 143 for SIGTERM (15). A mode that outlives the signal ends normally with 0.
        EXPECT_EQ(r.status, c.ends ? 128 + number : 0) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, Interrupt,
    testing::Values(InterruptCase { "TextModeAfterStart", { "textmode" }, "ping 1\n", "pong 1", true },
        InterruptCase {
            "TextModeAfterBookBuild", { "textmode" }, "createopenbook games.pgn\n", "entries loaded and", true },
        InterruptCase { "XboardCommand", { "textmode" }, "xboard\nping 1\n", "pong 1", false },
        InterruptCase { "XboardMode", { "xboard" }, "createopenbook games.pgn\nping 1\n", "pong 1", false }),
    [](const testing::TestParamInfo<InterruptCase>& test) { return std::string(test.param.name); });

TEST_F(Startup, EveryStartBeginsWithAnEmptyLog)
{
    dir.write("Morvain.log", "lines of an earlier run\n");
    // Hiding the configuration makes the first run write a known text to the log. The exact
    // comparison shows that the earlier lines are gone, and the second run, with the configuration
    // back, must have removed that text in turn.
    std::filesystem::rename(dir.file("Morvain.config"), dir.file("saved.config"));
    auto first = dir.run({ "xboard" }, "quit\n");
    EXPECT_EQ(first.log, "Can't read config file\ncannot open Morvain.config: No such file or directory\n");
    std::filesystem::rename(dir.file("saved.config"), dir.file("Morvain.config"));
    auto second = dir.run({ "xboard" }, "quit\n");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.log.find("Can't read config file"), std::string::npos) << second.log;
}

} // namespace
