// The engine through the real program: XBoard sessions as a GUI speaks
// them, and the console's level commands.
#include "MorvainProcess.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using testsupport::lines;
using testsupport::RunResult;
using testsupport::WorkDir;

// Entries in changes are laid over these defaults key by key, so a test can replace one setting or
// add another without repeating the rest.
std::string quietConfig(std::map<std::string, std::string> changes = {})
{
    std::map<std::string, std::string> settings { { "Evaluator.MaxRandomValue", "0" },
        { "Algorithm.RandomMistakesPercent", "0" }, { "TranspositionTableMemory(MB)", "16" },
        { "LogicalProcessorsCount", "1" }, { "<OptionalValue>Algorithm.Pondering.Default", "false" } };
    // Assigning through the index operator replaces a default that is already there; insert would
    // keep the old value and lose the caller's.
    for (const auto& [key, value] : changes)
        settings[key] = value;
    return testsupport::configWith(settings);
}

// The lines of a text that the predicate accepts.
template<class Predicate> std::vector<std::string> matching(const std::string& text, Predicate accept)
{
    std::vector<std::string> found;
    for (const std::string& line : lines(text)) {
        if (accept(line))
            found.push_back(line);
    }
    return found;
}

bool startsWith(const std::string& line, const std::string& prefix)
{
    // Searching backwards from position 0 can match only at the very start, so a prefix found
    // later in the line does not count and the rest is not scanned.
    return line.rfind(prefix, 0) == 0;
}

// "move " and a move in coordinate text.
bool isMoveLine(const std::string& line)
{
    // The length is settled first: "move e2e4" has 9 characters and "move e7e8q" has 10. The fixed
    // indexes read below therefore stay inside the string.
    if (!startsWith(line, "move ") || (line.size() != 9 && line.size() != 10))
        return false;
    // Each square is a file letter followed by a rank digit. In "move e2e4" the letters stand at 5
    // and 7, the digits at 6 and 8.
    for (size_t i : { 5, 7 }) {
        if (line[i] < 'a' || line[i] > 'h' || line[i + 1] < '1' || line[i + 1] > '8')
            return false;
    }
    return line.size() == 9 || std::string("qrbn").find(line[9]) != std::string::npos;
}

auto prefixed(const std::string& prefix)
{
    // The prefix is captured by copy because the returned predicate outlives the reference
    // parameter.
    return [prefix](const std::string& line) { return startsWith(line, prefix); };
}

auto equalTo(const std::string& text)
{
    return [text](const std::string& line) { return line == text; };
}

// Compares whole lines, so the wanted text inside a longer line is not a match.
bool hasLine(const std::string& text, const std::string& line)
{
    std::vector<std::string> all = lines(text);
    return std::find(all.begin(), all.end(), line) != all.end();
}

class EngineSession : public ::testing::Test {
protected:
    // The config is written again on each call, before the program starts, because the program
    // reads Morvain.config during its start. The mode becomes the first argument, which selects
    // the interface, and the input is the whole session from first command to last.
    RunResult run(const std::string& mode, const std::string& input, std::map<std::string, std::string> changes = {},
        double timeout = 60)
    {
        dir.write("Morvain.config", quietConfig(std::move(changes)));
        return dir.run({ mode }, input, timeout);
    }
    WorkDir dir;
};

TEST_F(EngineSession, ProtoverAnswersTheFiveFeatureLines)
{
    RunResult r = run("xboard", "xboard\nprotover 2\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> features = matching(r.out, prefixed("feature "));
    std::vector<std::string> expected { "feature myname=\"Morvain v1.51\"", "feature setboard=1", "feature time=1",
        "feature analyze=0", "feature done=1" };
    // Comparing the whole vectors fixes the order as well as the content: "done=1" ends the
    // feature list in the XBoard protocol and has to come last.
    EXPECT_EQ(features, expected);
}

TEST_F(EngineSession, XBoardGameAnswersMovesAndGo)
{
    RunResult r = run("xboard",
        "xboard\nprotover 2\nnew\nrandom\nlevel 0 1 0\npost\nhard\neasy\ntime 6000\notim 6000\n"
        "e2e4\nping 7\nforce\nd2d4\ngo\nping 8\nresult 1-0 {x}\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // One move answers e2e4, the other answers "go".
    std::vector<std::string> moves = matching(r.out, isMoveLine);
    EXPECT_EQ(moves.size(), 2u) << r.out;
    EXPECT_TRUE(hasLine(r.out, "pong 7"));
    EXPECT_TRUE(hasLine(r.out, "pong 8"));
    // After "force" the user's move is played unanswered; "go" answers for the side to move.
    std::vector<std::string> all = lines(r.out);
    auto pong7 = std::find(all.begin(), all.end(), "pong 7");
    auto pong8 = std::find(all.begin(), all.end(), "pong 8");
    // The count below needs a valid range. A "pong 7" that was not found would be the end
    // iterator, which lies before nothing, so this stops the test in that case too.
    ASSERT_TRUE(pong7 < pong8);
    EXPECT_EQ(std::count_if(pong7, pong8, [](const std::string& l) { return l.rfind("move ", 0) == 0; }), 1);
    // Commands such as "random", "hard" and "otim" must be accepted without complaint, whether or
    // not they have a visible effect.
    EXPECT_TRUE(matching(r.out, equalTo("Unknown command")).empty()) << r.out;
    // The engine's settings are echoed in the text console only.
    EXPECT_TRUE(matching(r.out, prefixed("Algorithm.")).empty());
}

// An XBoard GUI interrupts engines that do not ask it not to: the program
// must live through it and go on answering.
TEST_F(EngineSession, MovesPlayedUnderAFixedMoveTime)
{
    RunResult r = run("xboard", "xboard\nnew\nst 1\ngo\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(matching(r.out, isMoveLine).size(), 1u) << r.out;
    // "st" takes seconds and the log shows milliseconds, so "st 1" appears as 1000.
    EXPECT_NE(r.log.find("timeForPuzzle = 1000"), std::string::npos) << r.log;
}

TEST_F(EngineSession, FractionalIncrementsAndHugeClocksAreRead)
{
    RunResult r
        = run("xboard", "xboard\nnew\nlevel 0 0:10 0.1\ngo\nforce\nlevel 40 5 0\nsd 3\ntime 99999999999\ngo\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(matching(r.out, isMoveLine).size(), 2u) << r.out;
    // Each of the two "go" commands logs its clock once, and the number begins after the 11
    // characters of "timeLeft = ".
    std::vector<std::string> left = matching(r.log, prefixed("timeLeft = "));
    ASSERT_EQ(left.size(), 2u) << r.log;
    // A base time of 0:10 is 10000 ms; the lower bound lets up to 100 ms be missing from the
    // logged clock.
    EXPECT_GE(std::stoll(left[0].substr(11)), 9900);
    EXPECT_LE(std::stoll(left[0].substr(11)), 10000);
    // "time" counts hundredths of a second, so 99999999999 becomes 999999999990 ms, far beyond a
    // 32-bit integer. "sd 3" keeps the search short despite that clock.
    EXPECT_GE(std::stoll(left[1].substr(11)), 999999999000LL);
}

TEST_F(EngineSession, GoWithoutALegalMoveAnnouncesTheResult)
{
    // In the first position the black king on h8 is not attacked but has no square to go to:
    // stalemate. In the second the knight on f7 gives check and Black's own rook and pawns shut
    // the king in: mate.
    RunResult r = run("xboard",
        "xboard\nsetboard 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ngo\n"
        "setboard 6rk/5Npp/8/8/8/8/8/6K1 b - - 0 1\ngo\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "1/2-1/2 {Stalemate}")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "1-0 {White mates}")) << r.out;
    EXPECT_FALSE(hasLine(r.out, "resign"));
}

// Every king move reaches the fifty-move draw: each iteration is trivial,
// and deepening must still end.
TEST_F(EngineSession, DeepeningEndsAtOneHundredPlies)
{
    RunResult r = run("xboard", "setboard 8/8/8/4k3/8/8/8/4K3 w - - 99 80\nlevelmode depth\ndepth 1000\ngo\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The depth is three digits wide here, and the score 0 is padded to five columns, which gives
    // the six blanks. The line must appear once although depth 1000 was asked for.
    EXPECT_EQ(matching(r.out, prefixed("100      0  ")).size(), 1u) << r.out;
    EXPECT_TRUE(matching(r.out, prefixed("101  ")).empty());
    EXPECT_EQ(matching(r.out, isMoveLine).size(), 1u);
    EXPECT_TRUE(hasLine(r.out, "1/2-1/2 {Draw by 50 move rule}"));
}

TEST_F(EngineSession, ConsoleLevelCommandsSwitchTheLevelMode)
{
    // Mode 2 shows no clock; "level" adds the clock to the depth limit; "depth"
    // in the time mode adds a depth limit.
    RunResult r = run("textmode",
        "levelmode depth\ndepth 2\ngo silent\nlevel 40 5 0\ngo silent\n"
        "levelmode time\ndepth 3\ngo silent\nlevelmode time&depth\nlevel 40 5\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> searches;
    // Cuts the log into one text per search. A "turn: " line opens a new text and the lines after
    // it are appended; what comes before the first such line is dropped.
    for (const std::string& line : lines(r.log)) {
        if (line.rfind("turn: ", 0) == 0)
            searches.emplace_back();
        if (!searches.empty())
            searches.back() += line + "\n";
    }
    ASSERT_EQ(searches.size(), 3u) << r.log;
    EXPECT_EQ(searches[0].find("timeLeft = "), std::string::npos);
    // The newline in the pattern ties the depth to the start of a line. It is there for each depth
    // line, since the "turn: " line comes first in the text.
    EXPECT_NE(searches[0].find("\n 2  "), std::string::npos);
    EXPECT_EQ(searches[0].find("\n 3  "), std::string::npos);
    EXPECT_NE(searches[1].find("timeLeft = "), std::string::npos);
    // The depth limit of 2 is still in force after "level" has added the clock.
    EXPECT_EQ(searches[1].find("\n 3  "), std::string::npos);
    EXPECT_NE(searches[2].find("timeLeft = "), std::string::npos);
    // Only the absence of depth 4 is checked, as the limit is 3 and the clock is running as well.
    EXPECT_EQ(searches[2].find("\n 4  "), std::string::npos);
    // "level" with two arguments is not taken.
    EXPECT_TRUE(hasLine(r.out, "Unknown command"));
}

TEST_F(EngineSession, ConsoleShowsSettingsAndTableInfo)
{
    RunResult r = run("textmode", "tableinfo\nquiescencesearch off\nusebook off\nquiescencesearch maybe\nquit\n",
        { { "<OptionalValue>Algorithm.Level.Time.Default", "60" } });
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "TranspositionTableMemory(MB) = 16"));
    // The setting is given as 60 seconds and echoed in milliseconds.
    EXPECT_TRUE(hasLine(r.out, "Algorithm.Level.Time.Default = 60000"));
    EXPECT_TRUE(hasLine(r.out, "<OptionalValue>Algorithm.OpenBook.Default = true"));
    EXPECT_TRUE(hasLine(r.out, "Algorithm.NullMove.Reduce = 3"));
    // No search has run, so the table is empty. Its 16 MB spread over 262144 places make 64 bytes
    // a place.
    EXPECT_TRUE(hasLine(r.out, "transposition table used space: 0 of 262144"));
    EXPECT_TRUE(hasLine(r.out, "Loading book FAILED"));
    // The single complaint belongs to "quiescencesearch maybe"; the two "off" commands before it
    // are taken.
    EXPECT_EQ(matching(r.out, equalTo("Unknown command")).size(), 1u) << r.out;
}

TEST_F(EngineSession, ConsoleGameAgainstTheEngine)
{
    RunResult r = run("textmode", "levelmode depth\ndepth 3\ne2e4\nd2d4 silent\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // "silent" does not suppress the engine's move: both user moves get a printed answer.
    EXPECT_EQ(matching(r.out, isMoveLine).size(), 2u) << r.out;
    EXPECT_EQ(matching(r.log, isMoveLine).size(), 2u);
    EXPECT_NE(r.log.find("ply  score  time     nodes  pv"), std::string::npos);
    // "%2d  %5d  %5d  %8d  %s": depth, score, milliseconds, nodes, variation.
    std::vector<std::string> third = matching(r.log, prefixed(" 3  "));
    ASSERT_FALSE(third.empty()) << r.log;
    const std::string& info = third[0];
    // The length is checked before fixed columns are read. Depth fills 0-1, score 4-8, time 11-15
    // and nodes 18-25, with two blanks between. Numbers are right-aligned, so the last column of
    // each field must hold a digit while the earlier ones may be blank.
    ASSERT_GT(info.size(), 30u);
    EXPECT_EQ(info.substr(2, 2), "  ");
    EXPECT_NE(info[8], ' ');
    EXPECT_EQ(info.substr(9, 2), "  ");
    EXPECT_NE(info[15], ' ');
    EXPECT_EQ(info.substr(16, 2), "  ");
    EXPECT_NE(info[25], ' ');
    EXPECT_EQ(info.substr(26, 2), "  ");
    EXPECT_EQ(info.back(), ' ') << "the variation ends with a blank";
}

} // namespace
