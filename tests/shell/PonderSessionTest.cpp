// Console sessions through the real program while the engine ponders: the
// input comes in pieces, as a person types, so that the commands after the
// engine's move arrive while the pondering search runs.
#include "MorvainProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

using testsupport::lines;
using testsupport::WorkDir;

namespace {

using Lines = std::vector<std::string>;

// Long enough for the pondering search to print its first lines.
constexpr int PAUSE_MS = 1500;

// The search's information line: depth, score, time, nodes and variation in
// columns of 2, 5, 5 and 8 with two blanks between.
bool isInfoLine(const std::string& line)
{
    if (line.size() < 28 || line.compare(2, 2, "  ") != 0 || line.compare(9, 2, "  ") != 0)
        return false;
    std::istringstream in(line);
    long depth = 0, score = 0, time = 0, nodes = 0;
    return static_cast<bool>(in >> depth >> score >> time >> nodes) && depth >= 1;
}

bool isMoveText(const std::string& text)
{
    auto in = [](char c, char low, char high) { return c >= low && c <= high; };
    return (text.size() == 4 || (text.size() == 5 && std::string("qrbn").find(text[4]) != std::string::npos))
        && in(text[0], 'a', 'h') && in(text[1], '1', '8') && in(text[2], 'a', 'h') && in(text[3], '1', '8');
}

size_t indexOf(const Lines& all, const std::string& prefix)
{
    auto it = std::find_if(all.begin(), all.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    return static_cast<size_t>(it - all.begin());
}

// Information lines of the log after the line starting with `after`, up to the one starting with `until`.
int infoLinesBetween(const Lines& log, const std::string& after, const std::string& until)
{
    size_t from = indexOf(log, after);
    int count = 0;
    for (size_t i = from + 1; i < log.size() && log[i].rfind(until, 0) != 0; ++i)
        count += isInfoLine(log[i]);
    return from < log.size() ? count : -1;
}

bool allMoves(const std::string& list, const std::string& separator)
{
    size_t start = 0;
    while (start <= list.size()) {
        size_t at = list.find(separator, start);
        std::string move = list.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (!isMoveText(move))
            return false;
        if (at == std::string::npos)
            return true;
        start = at + separator.size();
        if (start == list.size())
            return true;
    }
    return false;
}

class PonderSession : public testing::Test {
protected:
    void SetUp() override
    {
        dir.write("Morvain.config", testsupport::sessionConfig({ { "TranspositionTableMemory(MB)", "4" } }));
    }
    WorkDir dir;
};

TEST_F(PonderSession, TextCommandsAfterTheEnginesMoveAreAnswered)
{
    auto r = dir.runPaced({ "textmode" },
        { "hard\nlevelmode depth\ndepth 2\ne2e4\n", "ping 7\nprint\ndraw\ntableinfo\n", "hint\n",
            "debugpath 2\nundo\nundo\nprint\nquit\n" },
        PAUSE_MS);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.err;
    Lines out = lines(r.out);
    size_t move = indexOf(out, "move ");
    size_t pong = indexOf(out, "pong 7");
    size_t table = indexOf(out, "transposition table used space: ");
    size_t hint = indexOf(out, "Hint: ");
    size_t path = indexOf(out, "debug path: ");
    ASSERT_LT(path, out.size()) << r.out;
    EXPECT_LT(move, pong);
    EXPECT_LT(pong, table);
    EXPECT_LT(table, hint);
    EXPECT_LT(hint, path);
    EXPECT_TRUE(allMoves(out[hint].substr(6), ", ")) << out[hint];
    EXPECT_TRUE(allMoves(out[path].substr(12), " ")) << out[path];
    // The start position has no pawn to spare: no draw offer.
    EXPECT_EQ(r.out.find("offer draw"), std::string::npos);
    // After the two take-backs the last board is the start position's.
    size_t lastBoard = out.size();
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i].rfind("8 ", 0) == 0)
            lastBoard = i;
    ASSERT_LT(lastBoard + 1, out.size());
    EXPECT_EQ(out[lastBoard], "8 r n b q k b n r ");
    EXPECT_EQ(out[lastBoard + 6], "2 P P P P P P P P ");
    // The engine pondered between its move and the hint ("2." opens the hint's analysis).
    EXPECT_GT(infoLinesBetween(lines(r.log), "move ", "2."), 0) << r.log;
}

TEST_F(PonderSession, XBoardCommandsWhilePonderingAreAnswered)
{
    auto r = dir.runPaced({ "xboard" },
        { "protover 2\nnew\nhard\nsd 2\ne2e4\n", "time 30000\notim 30000\nping 1\nsavegame g\n",
            "draw\nundo\nundo\nping 2\nsetboard 4k3/8/8/8/8/8/8/3QK3 w - - 0 1\ndraw\nquit\n" },
        PAUSE_MS);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.err;
    Lines out = lines(r.out);
    size_t move = indexOf(out, "move ");
    size_t pong1 = indexOf(out, "pong 1");
    size_t pong2 = indexOf(out, "pong 2");
    size_t offer = indexOf(out, "offer draw");
    ASSERT_LT(offer, out.size()) << r.out;
    EXPECT_LT(move, pong1);
    EXPECT_LT(pong1, pong2);
    EXPECT_LT(pong2, offer);
    EXPECT_EQ(std::count(out.begin(), out.end(), "offer draw"), 1);
    // The game was saved with both moves, after the pondering search stopped.
    std::string saved = dir.read("g.pgn");
    EXPECT_NE(saved.find("1. e2e4 "), std::string::npos) << saved;
}

// The end of a game ("result"), a GUI's "force" and "new" leave nothing to
// ponder on: the pondering search stops at once and the engine sits idle
// until its next move. "quit" ends it without waiting for the search.
TEST_F(PonderSession, XBoardPonderingStopsWhenTheGameIsOver)
{
    dir.write("Morvain.config",
        testsupport::sessionConfig({ { "TranspositionTableMemory(MB)", "4" }, { "LogicalProcessorsCount", "2" } }));
    auto busyFor = [](testsupport::Session& session, int ms) {
        double before = session.cpuSeconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return session.cpuSeconds() - before;
    };
    for (const char* word : { "result 1-0 {White mates}", "force", "new", "quit" }) {
        SCOPED_TRACE(word);
        testsupport::Session session(dir, { "xboard" });
        ASSERT_TRUE(session.send("xboard\nprotover 2\nnew\nhard\nsd 2\ne2e4\n"));
        ASSERT_TRUE(session.readUntil("move ")) << session.output();
        // The engine ponders on the user's reply.
        ASSERT_GT(busyFor(session, 500), 0.1);
        ASSERT_TRUE(session.send(std::string(word) + "\n"));
        if (std::string(word) == "quit") {
            auto r = session.finish(5);
            EXPECT_FALSE(r.timedOut);
            EXPECT_EQ(r.status, 0) << r.out;
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_LT(busyFor(session, 1000), 0.2);
        // It still answers: the next game is played.
        ASSERT_TRUE(session.send("new\nsd 2\nd2d4\nping 1\n"));
        EXPECT_TRUE(session.readUntil("pong 1")) << session.output();
    }
}

// The engine's mate ends the game: there is nothing to ponder on.
TEST_F(PonderSession, NoPonderingAfterTheEngineEndedTheGame)
{
    auto r = dir.runPaced({ "textmode" },
        { "setboard 6k1/5ppp/8/8/8/8/8/R5K1 b - - 0 1\nhard\nlevelmode depth\ndepth 2\ng8h8\n", "quit\n" }, PAUSE_MS);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("move a1a8"), std::string::npos) << r.out;
    EXPECT_EQ(infoLinesBetween(lines(r.log), "move a1a8", "\x01"), 0) << r.log;
}

} // namespace
