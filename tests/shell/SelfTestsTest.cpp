// The console's self-tests through the real program: perft, generator timing
// and EPD suites.
#include "MorvainProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/resource.h>

using testsupport::lines;
using testsupport::WorkDir;

namespace {

using Lines = std::vector<std::string>;

bool contains(const Lines& all, const std::string& line)
{
    return std::find(all.begin(), all.end(), line) != all.end();
}

// Whether text is prefix, a decimal number and suffix; the number goes to value.
bool numberBetween(
    const std::string& text, const std::string& prefix, const std::string& suffix, uint64_t* value = nullptr)
{
    if (text.size() <= prefix.size() + suffix.size() || text.compare(0, prefix.size(), prefix) != 0
        || text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    std::string digits = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    if (value)
        *value = std::stoull(digits);
    return true;
}

int countNumberLines(const Lines& all, const std::string& prefix, const std::string& suffix)
{
    return static_cast<int>(
        std::count_if(all.begin(), all.end(), [&](const std::string& l) { return numberBetween(l, prefix, suffix); }));
}

class SelfTests : public testing::Test {
protected:
    void SetUp() override { dir.write("Morvain.config", testsupport::sessionConfig()); }

    Lines textSession(const std::string& input, double timeoutSeconds = 120)
    {
        auto r = dir.run({ "textmode" }, input, timeoutSeconds);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(r.timedOut);
        log = r.log;
        err = r.err;
        return lines(r.out);
    }

    // The node counts of every "perftest" line, in order.
    std::vector<uint64_t> perftCounts(const std::string& input)
    {
        std::vector<uint64_t> counts;
        for (const std::string& line : textSession(input)) {
            uint64_t count = 0;
            size_t time = line.find(" time ");
            if (time != std::string::npos && numberBetween(line.substr(0, time), "nodes ", "", &count)
                && numberBetween(line.substr(time), " time ", "ms"))
                counts.push_back(count);
        }
        return counts;
    }

    WorkDir dir;
    std::string log;
    std::string err;
};

// Line i (from 0) of the shared perft file: the FEN and the counts by depth.
struct PerftRecord {
    std::string fen;
    std::map<int, uint64_t> counts;
};

PerftRecord perftRecord(size_t index)
{
    std::ifstream in(std::string(MORVAIN_DATA_DIR) + "/perft.epd");
    std::string line;
    for (size_t i = 0; i <= index; ++i)
        std::getline(in, line);
    PerftRecord record;
    std::stringstream fields(line);
    std::getline(fields, record.fen, ';');
    std::string field;
    while (std::getline(fields, field, ';')) {
        std::stringstream depthAndCount(field);
        char d;
        int depth;
        uint64_t count;
        if (depthAndCount >> d >> depth >> count && d == 'D')
            record.counts[depth] = count;
    }
    return record;
}

// The count of the console's perft: the root and every level up to depth.
uint64_t cumulative(const PerftRecord& record, int depth)
{
    uint64_t sum = 1;
    for (int d = 1; d <= depth; ++d)
        sum += record.counts.at(d);
    return sum;
}

TEST_F(SelfTests, PerftCountsTheRootAndEveryLevelFromTheStartPosition)
{
    std::vector<uint64_t> counts
        = perftCounts("perftest 0\nperftest 1\ntreetest 2\nperftest 3\nperftest 4\nperftest 5\nquit\n");
    EXPECT_EQ(counts, (std::vector<uint64_t> { 1, 21, 421, 9323, 206604, 5072213 }));
}

// Positions and depths where no line can reach a draw by rule: enough men
// stay on the board, and no clock gets near fifty moves.
TEST_F(SelfTests, PerftAgreesWithTheStandardCounts)
{
    struct Case {
        size_t line;
        int depth;
    };
    const Case cases[] = {
        { 1, 3 }, // castling both ways, pins, en passant
        { 2, 5 }, // rook and pawns: en passant and checks along the ranks
        { 3, 4 }, // promotions with capture, castling rights lost by capture
        { 5, 3 }, // a promotion that checks
        { 6, 3 }, // a quiet middle game
        { 124, 4 }, // three promotions a side
        { 165, 3 }, // an en-passant file set by the FEN
    };
    std::string input;
    std::vector<uint64_t> expected;
    for (const Case& c : cases) {
        PerftRecord record = perftRecord(c.line);
        input += "setboard " + record.fen + "\nperftest " + std::to_string(c.depth) + "\n";
        expected.push_back(cumulative(record, c.depth));
    }
    EXPECT_EQ(perftCounts(input + "quit\n"), expected);
}

TEST_F(SelfTests, PerftLeavesOutMovesIntoPositionsDrawnByRule)
{
    struct Case {
        const char* fen;
        std::vector<uint64_t> counts; // depths 1, 2, 3
    };
    const Case cases[] = {
        // Fifty-move rule: with the clock at 99, only the pawn's two steps
        // reset it; the four king moves are drawn. Black's king then has five
        // moves after either step: 1 + 2 + 10 at depth 2 (without the rule
        // 1 + 6 + 30). At depth 3 an independent count of the two positions
        // after e3 and e4 gives 2 x 30 more.
        { "4k3/8/8/8/8/8/4P3/4K3 w - - 99 80", { 3, 13, 73 } },
        // Insufficient material: Black's king takes the pawn when White's king
        // leaves it unguarded (after Ka4 and Kb4), and that is drawn: 1 + 3 + 5
        // at depth 2 where the standard count is 1 + 3 + 7.
        { "8/8/8/8/8/K7/P7/k7 w - - 0 1", { 4, 9, 43 } },
    };
    std::string input;
    std::vector<uint64_t> expected;
    for (const Case& c : cases) {
        input += std::string("setboard ") + c.fen + "\nperftest 1\nperftest 2\nperftest 3\n";
        expected.insert(expected.end(), c.counts.begin(), c.counts.end());
    }
    EXPECT_EQ(perftCounts(input + "quit\n"), expected);
}

// From a position reached by moves the root's check comes from the last
// move; from the same position set up it is tested on the board. Both give
// the standard counts of 1. e4 f6 2. Qh5+ (1, 43, 798, 31789).
TEST_F(SelfTests, PerftFromAPositionInCheckAfterMovesAndAfterSetUp)
{
    std::vector<uint64_t> counts
        = perftCounts("force\ne2e4 silent\nf7f6 silent\nd1h5 silent\nperftest 4\n"
                      "setboard rnbqkbnr/ppppp1pp/5p2/7Q/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - 1 2\nperftest 4\nquit\n");
    EXPECT_EQ(counts, (std::vector<uint64_t> { 32632, 32632 }));
}

// The count recurses once a ply: a depth beyond the search's own bound of 100
// is refused, saying so, in either console mode, and nothing changes. Depth
// 100 still runs: with the fifty-move clock at 99 every move is drawn.
TEST_F(SelfTests, PerftRefusesDepthsOutsideItsRange)
{
    const std::string refused = "perftest 900\ntreetest 900\nperftest 2147483647\ntreetest 101\nperftest -1\n";
    const Lines refusals { "Perft depth 900 is outside 0..100", "Perft depth 900 is outside 0..100",
        "Perft depth 2147483647 is outside 0..100", "Perft depth 101 is outside 0..100",
        "Perft depth -1 is outside 0..100" };
    auto shown = [&](const Lines& all) {
        Lines found;
        std::copy_if(all.begin(), all.end(), std::back_inserter(found),
            [](const std::string& l) { return l.rfind("Perft depth ", 0) == 0; });
        return found;
    };

    EXPECT_EQ(perftCounts(refused + "perftest 2\nsetboard 8/8/8/4k3/8/8/8/R3K3 w - - 99 80\nperftest 100\nquit\n"),
        (std::vector<uint64_t> { 421, 1 }));
    Lines session = textSession(refused + "quit\n");
    EXPECT_EQ(shown(session), refusals);
    EXPECT_FALSE(contains(session, "Unknown command"));

    auto r = dir.run({ "xboard" }, refused + "ping 1\nquit\n", 60);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(shown(lines(r.out)), refusals) << r.out;
    EXPECT_TRUE(contains(lines(r.out), "pong 1")) << r.out;
}

// Every worker follows the tree and comes back: the same count, and the
// board printed after the test is the one before it.
TEST_F(SelfTests, PerftWithTwoWorkersLeavesTheBoardAsItWas)
{
    dir.write("Morvain.config", testsupport::sessionConfig({ { "LogicalProcessorsCount", "2" } }));
    Lines session = textSession("force\ne2e4 silent\nperftest 3\nprint\nquit\n");
    auto nodes
        = std::find_if(session.begin(), session.end(), [](const std::string& l) { return l.rfind("nodes ", 0) == 0; });
    ASSERT_NE(nodes, session.end());
    // 1 + 20 + 600 + 13160 after 1. e4
    EXPECT_EQ(nodes->substr(0, 12), "nodes 13781 ");
    // The dump before the count (and its empty line) and the one printed after it: 12 lines each.
    ASSERT_GE(nodes - session.begin(), 13);
    Lines before(nodes - 13, nodes - 1);
    ASSERT_GE(session.end() - nodes, 14);
    Lines after(nodes + 2, nodes + 14);
    EXPECT_EQ(before, after);
    EXPECT_EQ(before[3], "5 . . . . . . . . ");
    EXPECT_EQ(before[4], "4 . . . . P . . . ");
}

TEST_F(SelfTests, GeneratorTestPrintsTheBoardAndTheTime)
{
    Lines session = textSession("generatortest 0\ngeneratortest 20000\nquit\n");
    std::vector<size_t> times;
    for (size_t i = 0; i < session.size(); ++i)
        if (numberBetween(session[i], "", "ms"))
            times.push_back(i);
    ASSERT_EQ(times.size(), 2u);
    // Each after a board dump (rank 1, files, two status lines, hash) and its empty line.
    EXPECT_EQ(session[times[0] - 6], "1 R N B Q K B N R ");
    EXPECT_EQ(session[times[1] - 6], "1 R N B Q K B N R ");
}

// Failures of these commands are dropped without a word and the line ends
// as an unknown one; a count of depth 0 needs no playable board.
TEST_F(SelfTests, TimingCommandsRefuseWhatTheyCannotRun)
{
    Lines session = textSession("perftest\nperftest x\ngeneratortest 1.5\nclearboard\nperftest 1\ngeneratortest 3\n"
                                "perftest 0\ngeneratortest 0\nquit\n");
    EXPECT_EQ(std::count(session.begin(), session.end(), "Unknown command"), 5);
    EXPECT_EQ(countNumberLines(session, "", "ms"), 1);
    auto nodes
        = std::find_if(session.begin(), session.end(), [](const std::string& l) { return l.rfind("nodes ", 0) == 0; });
    ASSERT_NE(nodes, session.end());
    EXPECT_EQ(nodes->substr(0, 13), "nodes 1 time ");
}

// Every kind of line an EPD suite can hold: unique best moves (one written
// with the mate mark, one promotion and one underpromotion written with "="),
// two equal candidates, lines that cannot be run, a line without ";" and a
// best move the engine does not play.
const char* const suite = "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#; id \"back rank mate\";\n"
                          "4k3/8/8/3q4/8/8/8/3RK3 w - - bm Rxd5; id \"hanging queen\";\n"
                          "q3k3/8/8/3N4/8/8/8/6K1 w - - bm Nc7+; id \"fork\";\n"
                          "8/4P1k1/8/8/8/8/8/K7 w - - bm e8=Q; id \"promotion\";\n"
                          "8/1q1P1k2/8/8/8/8/P6P/K7 w - - bm d8=N+; id \"underpromotion\";\n"
                          // Both captures of the pawn leave knight against bishop: drawn, 0.
                          "7k/7b/8/8/8/2K5/1p6/3N4 w - - bm Kxb2; id \"two draws\";\n"
                          "\n"
                          "8/8/8 w; id \"three fields\";\n"
                          "not/a/fen w - - bm e4; id \"refused\";\n"
                          "4k3/8/8/3q4/8/8/8/3RK3 w - - bm Rxd5\n"
                          "4k3/8/8/3q4/8/8/8/3RK3 w - - bm Kd2; id \"not the engine's\";\n"
                          "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm +; id \"no move\";\n"
                          "R5k1/5ppp/8/8/8/8/8/6K1 b - - bm Kh8; id \"mated\";\n";

TEST_F(SelfTests, EpdTestScoresASuite)
{
    dir.write("suite.epd", suite);
    // One second a position, of which a search uses half.
    Lines session = textSession("level 0 0:1 0\nepdtest suite\nquit\n");

    // 2 points for each of six unique choices, 1 for the pair.
    EXPECT_TRUE(contains(session, "Passed 6.5/13"));
    EXPECT_TRUE(contains(session, "Failed: 4k3/8/8/3q4/8/8/8/3RK3 w - - bm Kd2 my move: d1d5"));
    EXPECT_EQ(countNumberLines(session, "Time (s) = ", ""), 1);
    EXPECT_EQ(countNumberLines(session, "Nodes = ", ""), 1);
    EXPECT_FALSE(contains(session, "Nodes = 0"));

    // One line per record, whether it could be run or not; the text console shows them too.
    Lines results = lines(dir.read("epdtest"));
    ASSERT_EQ(results.size(), 13u);
    EXPECT_EQ(results[0], "1. 6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#");
    EXPECT_EQ(results[6], "7. ");
    EXPECT_EQ(results[7], "8. 8/8/8 w");
    EXPECT_EQ(results[9], "10. 4k3/8/8/3q4/8/8/8/3RK3 w - - bm Rxd5");
    EXPECT_EQ(results[12], "13. R5k1/5ppp/8/8/8/8/8/6K1 b - - bm Kh8");
    for (const std::string& record : results)
        EXPECT_TRUE(contains(session, record)) << record;

    // Each of the eight searches got the same whole second.
    Lines logLines = lines(log);
    EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                  [](const std::string& l) { return l.rfind("timeForPuzzle = ", 0) == 0; }),
        8);
    EXPECT_EQ(std::count(logLines.begin(), logLines.end(), "timeForPuzzle = 1000"), 8);
}

// A run that cannot start, or ends before the end of its file, writes no
// summary and leaves the engine's clock as it was: the next move is timed
// by the level again.
TEST_F(SelfTests, EpdTestThatEndsEarlyLeavesTheClockRules)
{
    std::filesystem::create_directory(dir.file("folder.epd"));
    for (const char* name : { "absent", "folder" }) {
        SCOPED_TRACE(name);
        Lines session = textSession(std::string("level 0 0:1 0\nepdtest ") + name + "\ngo\nquit\n");
        EXPECT_NE(err.find(std::string(name) + ".epd"), std::string::npos) << err;
        EXPECT_FALSE(std::any_of(
            session.begin(), session.end(), [](const std::string& l) { return l.rfind("Passed ", 0) == 0; }));
        // Back on the clock rules: the next search logs the time left (a few ms may
        // already have passed), not a fixed time per position.
        EXPECT_TRUE(std::any_of(
            session.begin(), session.end(), [](const std::string& l) { return l.rfind("timeLeft = ", 0) == 0; }));
        EXPECT_FALSE(std::any_of(
            session.begin(), session.end(), [](const std::string& l) { return l.rfind("timeForPuzzle = ", 0) == 0; }));
    }
}

// A results file that cannot be written whole (here past a file-size limit)
// is reported with the system's reason after the summary.
TEST_F(SelfTests, EpdTestNamesAResultsFileThatCouldNotBeWritten)
{
    std::string records;
    for (int i = 0; i < 60; ++i)
        records += "not a record\n";
    dir.write("short.epd", records);
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = 300;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    Lines session = textSession("epdtest short\nquit\n");
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_TRUE(contains(session, "Passed 0.0/60"));
    EXPECT_EQ(dir.read("epdtest").size(), 300u);
    EXPECT_NE(err.find("cannot write epdtest: File too large"), std::string::npos) << err;
}

} // namespace
