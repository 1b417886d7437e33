// The engine through the real program: XBoard sessions as a GUI speaks
// them, and the console's level commands.
#include "MorvainProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>

namespace {

using testsupport::lines;
using testsupport::RunResult;
using testsupport::WorkDir;

std::string quietConfig(std::map<std::string, std::string> changes = {})
{
    changes.insert({ { "Evaluator.MaxRandomValue", "0" }, { "Algorithm.RandomMistakesPercent", "0" },
        { "TranspositionTableMemory(MB)", "16" }, { "LogicalProcessorsCount", "1" } });
    return testsupport::sessionConfig(changes);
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
    return line.rfind(prefix, 0) == 0;
}

// "move " and a move in coordinate text.
bool isMoveLine(const std::string& line)
{
    if (!startsWith(line, "move ") || (line.size() != 9 && line.size() != 10))
        return false;
    for (size_t i : { 5, 7 }) {
        if (line[i] < 'a' || line[i] > 'h' || line[i + 1] < '1' || line[i + 1] > '8')
            return false;
    }
    return line.size() == 9 || std::string("qrbn").find(line[9]) != std::string::npos;
}

// The search's thinking line, "%2d  %5d  %5d  %8d  %s": depth, score, time, nodes, variation.
bool isInfoLine(const std::string& line)
{
    return line.size() >= 28 && line.substr(2, 2) == "  " && line.substr(9, 2) == "  " && line.substr(16, 2) == "  "
        && line.substr(26, 2) == "  " && std::isdigit(line[1]) && std::isdigit(line[15]) && std::isdigit(line[25]);
}

auto prefixed(const std::string& prefix)
{
    return [prefix](const std::string& line) { return startsWith(line, prefix); };
}

auto equalTo(const std::string& text)
{
    return [text](const std::string& line) { return line == text; };
}

bool hasLine(const std::string& text, const std::string& line)
{
    std::vector<std::string> all = lines(text);
    return std::find(all.begin(), all.end(), line) != all.end();
}

class EngineSession : public ::testing::Test {
protected:
    RunResult run(const std::string& mode, const std::string& input, std::map<std::string, std::string> changes = {},
        double timeout = 60)
    {
        dir.write("Morvain.config", quietConfig(std::move(changes)));
        return dir.run({ mode }, input, timeout);
    }
    WorkDir dir;
};

// The engine asks not to be sent SIGINT or SIGTERM; "done" comes last.
TEST_F(EngineSession, ProtoverAnswersTheFeatureLines)
{
    RunResult r = run("xboard", "xboard\nprotover 2\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> features = matching(r.out, prefixed("feature "));
    std::vector<std::string> expected { "feature myname=\"Morvain v1.51\"", "feature setboard=1", "feature time=1",
        "feature analyze=0", "feature sigint=0", "feature sigterm=0", "feature done=1" };
    EXPECT_EQ(features, expected);
}

// A GUI that was not told otherwise sends SIGTERM in the same millisecond as
// "quit", as xboard does when it leaves: the game is still saved.
TEST_F(EngineSession, QuitFollowedAtOnceBySigtermSavesTheGame)
{
    dir.write("Morvain.config", quietConfig());
    testsupport::Session session(dir, { "xboard" });
    ASSERT_TRUE(session.send("xboard\nprotover 2\nnew\nsd 2\ne2e4\nping 1\n"));
    ASSERT_TRUE(session.readUntil("pong 1")) << session.output();
    ASSERT_TRUE(session.send("quit\n"));
    session.signal(SIGTERM);
    RunResult r = session.finish();
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.out;
    std::string saved = dir.read("LastGame.pgn");
    EXPECT_NE(saved.find("1. e2e4 "), std::string::npos) << saved;
}

TEST_F(EngineSession, XBoardGameAnswersMovesAndGo)
{
    RunResult r = run("xboard",
        "xboard\nprotover 2\nnew\nrandom\nlevel 0 1 0\npost\nhard\neasy\ntime 6000\notim 6000\n"
        "e2e4\nping 7\nforce\nd2d4\ngo\nping 8\nresult 1-0 {x}\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> moves = matching(r.out, isMoveLine);
    EXPECT_EQ(moves.size(), 2u) << r.out;
    EXPECT_TRUE(hasLine(r.out, "pong 7"));
    EXPECT_TRUE(hasLine(r.out, "pong 8"));
    // After "force" the user's move is played unanswered; "go" answers for the side to move.
    std::vector<std::string> all = lines(r.out);
    auto pong7 = std::find(all.begin(), all.end(), "pong 7");
    auto pong8 = std::find(all.begin(), all.end(), "pong 8");
    ASSERT_TRUE(pong7 < pong8);
    EXPECT_EQ(std::count_if(pong7, pong8, [](const std::string& l) { return l.rfind("move ", 0) == 0; }), 1);
    EXPECT_TRUE(matching(r.out, equalTo("Unknown command")).empty()) << r.out;
    // The engine's settings are echoed in the text console only.
    EXPECT_TRUE(matching(r.out, prefixed("Algorithm.")).empty());
}

// A GUI's second game after a first that ended in force mode: "new" leaves
// force mode, so the user's first move is answered.
TEST_F(EngineSession, SecondGameIsAnsweredAfterAFirstThatEndedInForceMode)
{
    RunResult r = run("xboard",
        "xboard\nprotover 2\nnew\nsd 2\ne2e4\nping 1\nforce\nresult 1-0 {White resigns}\nping 2\n"
        "new\nsd 2\ne2e4\nping 3\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> all = lines(r.out);
    auto pong = [&](const std::string& n) { return std::find(all.begin(), all.end(), "pong " + n); };
    ASSERT_TRUE(pong("1") < pong("2") && pong("2") < pong("3") && pong("3") != all.end()) << r.out;
    EXPECT_EQ(std::count_if(all.begin(), pong("1"), isMoveLine), 1) << r.out;
    EXPECT_EQ(std::count_if(pong("2"), pong("3"), isMoveLine), 1) << r.out;
}

// What a GUI sends that the engine refuses is named so that the two boards
// stay in step; the text console keeps its plain answer.
TEST_F(EngineSession, RefusedMovesAndPositionsAreNamedToTheGui)
{
    struct Case {
        std::string line;
        std::string xboard;
        std::string text;
    };
    const Case cases[] = {
        { "e2e5", "Illegal move: e2e5", "Unknown command" },
        { "E7E5", "Illegal move: E7E5", "Unknown command" },
        { "e7e8q", "Illegal move: e7e8q", "Unknown command" },
        { "e2e4x", "Unknown command", "Unknown command" },
        { "hello", "Unknown command", "Unknown command" },
        { "setboard 8/8/8 w - - 0 1", "tellusererror Illegal position", "Unknown command" },
        { "setboard 4k3/8/8/8/8/8/8/4K2K w - - 0 1", "tellusererror Illegal position", "Unknown command" },
    };
    dir.write("Morvain.book", "");
    for (const Case& c : cases) {
        // The refused line changes nothing: e2e4 is still a legal first move.
        RunResult x = run("xboard", "force\n" + c.line + "\ne2e4\nping 1\nquit\n");
        EXPECT_EQ(x.out, c.xboard + "\npong 1\n") << c.line;
        RunResult t = run("textmode", "force\n" + c.line + "\nquit\n");
        EXPECT_TRUE(hasLine(t.out, c.text)) << c.line;
        EXPECT_FALSE(hasLine(t.out, c.xboard) && c.xboard != c.text) << c.line;
    }
}

// The thinking lines reach an XBoard GUI with the time in centiseconds, and
// only while it has asked for them; the search's other lines go to the log.
TEST_F(EngineSession, XboardThinkingLinesInCentisecondsWhilePosted)
{
    // "%2d  %5d  %5d  %8d  %s": depth, score, time, nodes, variation.
    auto infoLines = [](const std::string& text) {
        return matching(text, [](const std::string& line) {
            return line.size() >= 28 && line.substr(2, 2) == "  " && line.substr(9, 2) == "  "
                && line.substr(16, 2) == "  " && line.substr(26, 2) == "  " && std::isdigit(line[15])
                && std::isdigit(line[25]);
        });
    };
    auto time = [](const std::string& line) { return std::stoi(line.substr(11, 5)); };
    RunResult r = run("xboard", "xboard\npost\nst 1\ngo\nping 1\nnopost\nforce\nnew\nst 1\ngo\nping 2\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    size_t pong1 = r.out.find("pong 1");
    ASSERT_NE(pong1, std::string::npos) << r.out;
    std::vector<std::string> posted = infoLines(r.out.substr(0, pong1));
    ASSERT_GE(posted.size(), 3u) << r.out;
    // One second of search is 100 centiseconds; in milliseconds the last
    // iterations would stand at 500 or more. The log has them all, also an
    // iteration the clock stopped, whose line the GUI is not shown.
    int longest = 0;
    for (const std::string& line : infoLines(r.log))
        longest = std::max(longest, time(line));
    EXPECT_GE(longest, 30) << r.log;
    EXPECT_LE(longest, 150) << r.log;
    EXPECT_TRUE(infoLines(r.out.substr(pong1)).empty()) << r.out;
    EXPECT_GT(infoLines(r.log).size(), posted.size());
    for (const char* diagnostic : { "turn: ", "timeForPuzzle = ", "ply  score", "Best Moves", "Final Moves" }) {
        EXPECT_TRUE(matching(r.out, prefixed(diagnostic)).empty()) << diagnostic << "\n" << r.out;
        EXPECT_FALSE(matching(r.log, prefixed(diagnostic)).empty()) << diagnostic;
    }
    EXPECT_EQ(matching(r.out, isMoveLine).size(), 2u) << r.out;

    // The text console shows all of it, the time in milliseconds.
    RunResult t = run("textmode", "nopost\nst 1\ngo\nquit\n");
    EXPECT_FALSE(matching(t.out, prefixed("turn: ")).empty()) << t.out;
    std::vector<std::string> shown = infoLines(t.out);
    ASSERT_FALSE(shown.empty()) << t.out;
    EXPECT_GE(time(shown.back()), 300) << t.out;
}

// xboard kills an engine a second after "quit", and one that searches reads
// "quit" only when its move is made: the game so far is saved before every
// search.
TEST_F(EngineSession, GameIsSavedBeforeASearchAGuiMayKill)
{
    dir.write("Morvain.config", quietConfig());
    testsupport::Session session(dir, { "xboard" });
    ASSERT_TRUE(session.send("xboard\nprotover 2\nnew\nst 60\ne2e4\n"));
    // The engine searches for a minute; its thinking lines show it started.
    ASSERT_TRUE(session.readUntil(" 3  ")) << session.output();
    ASSERT_TRUE(session.send("result * {xboard exit}\nforce\nquit\n"));
    session.signal(SIGKILL);
    session.finish();
    std::string saved = dir.read("LastGame.pgn");
    EXPECT_NE(saved.find("1. e2e4 "), std::string::npos) << saved;
    EXPECT_NE(saved.find("[Black \"Morvain v1.51\"]"), std::string::npos) << saved;
}

// A GUI takes the last thinking line before "move" as the move's score; an
// iteration stopped by the clock has none, so in XBoard mode its line goes to
// the log only. The text console shows it and then says it was aborted.
TEST_F(EngineSession, IterationStoppedByTheClockShowsNoThinkingLineToTheGui)
{
    // Kiwipete with 10 ms left: the second or the third iteration, both always
    // started, is stopped by the clock.
    const std::string input
        = "setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\ntime 1\ngo\nquit\n";
    for (const char* mode : { "xboard", "textmode" }) {
        SCOPED_TRACE(mode);
        RunResult r = run(mode, input);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> aborted = matching(r.log, [](const std::string& line) {
            return startsWith(line, "Depth ") && line.size() > 8 && line.substr(line.size() - 8) == " aborted";
        });
        ASSERT_EQ(aborted.size(), 1u) << r.log;
        const int depth = std::stoi(aborted[0].substr(6));
        auto depthOf = [](const std::string& line) { return std::stoi(line.substr(0, 2)); };
        std::vector<std::string> logged = matching(r.log, isInfoLine);
        ASSERT_FALSE(logged.empty()) << r.log;
        EXPECT_EQ(depthOf(logged.back()), depth) << r.log;

        std::vector<std::string> shown = matching(r.out, isInfoLine);
        ASSERT_FALSE(shown.empty()) << r.out;
        if (std::string(mode) == "xboard") {
            EXPECT_EQ(depthOf(shown.back()), depth - 1) << r.out;
            EXPECT_EQ(shown.size(), logged.size() - 1) << r.out;
        } else {
            EXPECT_EQ(shown, logged) << r.out;
            EXPECT_TRUE(hasLine(r.out, aborted[0])) << r.out;
        }
        EXPECT_EQ(matching(r.out, isMoveLine).size(), 1u) << r.out;
    }
}

// A thinking line's depth and line of play, whatever the width of its score
// (a mate's -30000 takes a column more than the pattern gives).
struct Thinking {
    int depth;
    std::string variation;
};

std::optional<Thinking> thinkingLine(const std::string& line)
{
    int depth = 0, end = 0;
    long long score = 0, time = 0, nodes = 0;
    if (std::sscanf(line.c_str(), "%d %lld %lld %lld%n", &depth, &score, &time, &nodes, &end) != 4
        || line.compare(static_cast<size_t>(end), 2, "  ") != 0)
        return std::nullopt;
    return Thinking { depth, line.substr(static_cast<size_t>(end) + 2) };
}

// Each "move" and the thinking lines shown since the move before it.
struct MoveWithLines {
    std::string move;
    std::vector<Thinking> lines;
};

std::vector<MoveWithLines> movesWithTheirLines(const std::string& out)
{
    std::vector<MoveWithLines> moves;
    std::vector<Thinking> shown;
    for (const std::string& line : lines(out)) {
        if (std::optional<Thinking> thinking = thinkingLine(line)) {
            shown.push_back(*thinking);
        } else if (isMoveLine(line)) {
            moves.push_back({ line.substr(5), shown });
            shown.clear();
        }
    }
    return moves;
}

std::string firstMoveOf(const Thinking& line)
{
    return line.variation.substr(0, line.variation.find(' '));
}

// What a GUI reads of a searched move: every thinking line shows a line of
// play, and the last one before "move" shows the line of the move played.
// Searched moves have a thinking line; the counts say how many searches the
// commands ask for.
void expectLinesOfPlayedMoves(const std::string& out, size_t searchedMoves)
{
    std::vector<MoveWithLines> moves = movesWithTheirLines(out);
    ASSERT_EQ(moves.size(), searchedMoves) << out;
    for (const MoveWithLines& m : moves) {
        ASSERT_FALSE(m.lines.empty()) << m.move << "\n" << out;
        for (const Thinking& line : m.lines)
            EXPECT_FALSE(line.variation.empty()) << "depth " << line.depth << "\n" << out;
        EXPECT_EQ(firstMoveOf(m.lines.back()), m.move) << out;
    }
}

// The iteration that found a mate, the iteration before the one that saw
// the engine mated, ties that the final choice draws from, and iterations
// the clock stops: the last line before "move" is always that of the
// iteration whose move is played.
TEST_F(EngineSession, LastThinkingLineBeforeTheMoveShowsTheMovePlayed)
{
    struct Case {
        const char* name;
        std::string commands;
        size_t searchedMoves;
        int lastDepth; // of the line before the last move; 0 any
    };
    const std::string goes = "go\ngo\ngo\ngo\ngo\ngo\n";
    const Case cases[] = {
        { "MateFound", "setboard 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1\nst 1\ngo\n", 1, 1 },
        { "BeingMated", "setboard k7/8/1K6/8/8/8/8/7R b - - 0 1\nst 1\ngo\n", 1, 1 },
        { "MateWithTheRook", "setboard 6k1/8/6K1/8/8/8/8/R7 w - - 0 1\nsd 5\ngo\n", 1, 1 },
        { "TiesAtDepthOne", "usebook off\nsd 1\n" + goes, 6, 1 },
        { "TiesAtDepthTwo", "usebook off\nsd 2\n" + goes, 6, 2 },
        { "DepthFour", "usebook off\nsd 4\n" + goes, 6, 4 },
        { "StoppedByTheClock",
            "setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\ntime 10\ngo\ngo\n", 2, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = run("xboard", "xboard\npost\n" + c.commands + "quit\n");
        ASSERT_EQ(r.status, 0) << r.err;
        expectLinesOfPlayedMoves(r.out, c.searchedMoves);
        std::vector<MoveWithLines> moves = movesWithTheirLines(r.out);
        if (c.lastDepth > 0 && !moves.empty() && !moves.back().lines.empty()) {
            EXPECT_EQ(moves.back().lines.back().depth, c.lastDepth) << r.out;
        }
    }
}

// One engine process playing game after game against itself at depths 1 to
// 4: every searched move is the first of the last line shown before it.
TEST_F(EngineSession, EveryMoveOfManyGamesFollowsItsOwnLine)
{
    std::string input = "xboard\npost\nusebook off\n";
    for (int game = 0; game < 12; ++game) {
        input += "new\nusebook off\nsd " + std::to_string(game % 4 + 1) + "\n";
        for (int ply = 0; ply < 40; ++ply)
            input += "go\n";
    }
    RunResult r = run("xboard", input + "quit\n", {}, 300);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<MoveWithLines> moves = movesWithTheirLines(r.out);
    ASSERT_GE(moves.size(), 300u) << r.out;
    size_t mismatched = 0, bare = 0;
    for (const MoveWithLines& m : moves) {
        if (m.lines.empty() || m.lines.back().variation.empty())
            ++bare;
        else if (firstMoveOf(m.lines.back()) != m.move)
            ++mismatched;
    }
    EXPECT_EQ(bare, 0u);
    EXPECT_EQ(mismatched, 0u);
}

// An XBoard GUI interrupts engines that do not ask it not to: the program
// must live through it and go on answering.
TEST_F(EngineSession, MovesPlayedUnderAFixedMoveTime)
{
    RunResult r = run("xboard", "xboard\nnew\nst 1\ngo\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(matching(r.out, isMoveLine).size(), 1u) << r.out;
    EXPECT_NE(r.log.find("timeForPuzzle = 1000"), std::string::npos) << r.log;
}

TEST_F(EngineSession, FractionalIncrementsAndHugeClocksAreRead)
{
    RunResult r
        = run("xboard", "xboard\nnew\nlevel 0 0:10 0.1\ngo\nforce\nlevel 40 5 0\nsd 3\ntime 99999999999\ngo\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(matching(r.out, isMoveLine).size(), 2u) << r.out;
    std::vector<std::string> left = matching(r.log, prefixed("timeLeft = "));
    ASSERT_EQ(left.size(), 2u) << r.log;
    EXPECT_GE(std::stoll(left[0].substr(11)), 9900);
    EXPECT_LE(std::stoll(left[0].substr(11)), 10000);
    EXPECT_GE(std::stoll(left[1].substr(11)), 999999999000LL);
}

TEST_F(EngineSession, GoWithoutALegalMoveAnnouncesTheResult)
{
    RunResult r = run("xboard",
        "xboard\nsetboard 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ngo\n"
        "setboard 6rk/5Npp/8/8/8/8/8/6K1 b - - 0 1\ngo\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "1/2-1/2 {Stalemate}")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "1-0 {White mates}")) << r.out;
    EXPECT_FALSE(hasLine(r.out, "resign"));
}

// A position set up with too little material to mate is drawn as soon as the
// engine is asked to move, without a search; one where a mate can still
// arise is played on.
TEST_F(EngineSession, SetUpPositionsWithoutAPossibleMateAreDrawnAtOnce)
{
    struct Case {
        const char* name;
        const char* fen;
        bool drawn;
    };
    const Case cases[] = {
        { "kings alone", "8/8/8/4k3/8/8/8/4K3 w - - 0 1", true },
        { "king and bishop", "8/8/8/4k3/8/8/8/2B1K3 b - - 0 1", true },
        { "king and knight", "8/8/5n2/4k3/8/8/8/4K3 w - - 0 1", true },
        { "bishops on one colour", "2b5/8/8/4k3/8/8/8/1B2K3 w - - 0 1", true },
        { "two bishops on one colour", "8/8/8/4k3/8/8/8/1B1BK3 b - - 0 1", true },
        { "knight against bishop", "8/8/5n2/4k3/8/8/8/2B1K3 w - - 0 1", false },
        { "bishops on both colours", "8/8/8/4k3/8/8/8/1BB1K3 b - - 0 1", false },
        { "a pawn", "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", false },
    };
    for (const Case& c : cases) {
        RunResult r = run("xboard", std::string("sd 2\nsetboard ") + c.fen + "\ngo\nquit\n");
        ASSERT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(hasLine(r.out, "1/2-1/2 {Draw by insufficient material}"), c.drawn) << c.name << "\n" << r.out;
        EXPECT_EQ(matching(r.out, isMoveLine).size(), c.drawn ? 0u : 1u) << c.name;
        EXPECT_EQ(matching(r.log, prefixed("turn: ")).empty(), c.drawn) << c.name;
    }
    // A user's move in such a position ends the game before the engine is asked.
    RunResult r = run("xboard", "setboard 8/8/5n2/4k3/8/8/8/4K3 w - - 0 1\ne1e2\nquit\n");
    EXPECT_EQ(r.out,
        "Loading book FAILED\ncannot open Morvain.book: No such file or directory\n\n1/2-1/2 {Draw by insufficient "
        "material}\n\n");
}

// Every move reaches the fifty-move draw: each iteration is trivial,
// and deepening must still end.
TEST_F(EngineSession, DeepeningEndsAtOneHundredPlies)
{
    RunResult r = run("xboard", "setboard 8/8/8/4k3/8/8/8/R3K3 w - - 99 80\nlevelmode depth\ndepth 1000\ngo\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(matching(r.out, prefixed("100      0  ")).size(), 1u) << r.out;
    EXPECT_TRUE(matching(r.out, prefixed("101  ")).empty());
    EXPECT_EQ(matching(r.out, isMoveLine).size(), 1u);
    EXPECT_TRUE(hasLine(r.out, "1/2-1/2 {Draw by 50 move rule}"));
}

// The protocol's "new" removes a depth limit set by "sd": the level mode and
// depth are those of the configuration again. The console's "newgame" (and
// its "new") keeps the limit.
TEST_F(EngineSession, XBoardNewGameRemovesTheDepthLimit)
{
    const std::map<std::string, std::string> depthLevel { { "<OptionalValue>Algorithm.Level.Mode.Default", "Depth" },
        { "<OptionalValue>Algorithm.Level.Depth.Default", "2" } };
    constexpr int DEEPER = -1; // the clock alone stops the search, past depth 3
    struct Case {
        const char* mode;
        std::map<std::string, std::string> config;
        std::string commands;
        int first, second; // the deepest iteration of each search
    };
    const Case cases[] = {
        { "xboard", {}, "st 0.3\nsd 3\ngo\nforce\nnew\nst 0.3\ngo\nquit\n", 3, DEEPER },
        { "xboard", {}, "levelmode depth\nsd 3\ngo\nforce\nnew\nst 0.3\ngo\nquit\n", 3, DEEPER },
        { "xboard", depthLevel, "sd 3\ngo\nforce\nnew\ngo\nquit\n", 3, 2 },
        { "textmode", {}, "st 0.3\nsd 3\ngo silent\nnew\nst 0.3\ngo silent\nquit\n", 3, 3 },
        { "textmode", {}, "levelmode depth\ndepth 3\ngo silent\nnewgame\ngo silent\nquit\n", 3, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + ": " + c.commands);
        RunResult r = run(c.mode, c.commands, c.config);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<int> deepest;
        for (const std::string& line : lines(r.log)) {
            if (startsWith(line, "turn: "))
                deepest.push_back(0);
            else if (!deepest.empty() && isInfoLine(line))
                deepest.back() = std::max(deepest.back(), std::stoi(line.substr(0, 2)));
        }
        ASSERT_EQ(deepest.size(), 2u) << r.log;
        EXPECT_EQ(deepest[0], c.first) << r.log;
        if (c.second == DEEPER)
            EXPECT_GT(deepest[1], 3) << r.log;
        else
            EXPECT_EQ(deepest[1], c.second) << r.log;
    }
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
    for (const std::string& line : lines(r.log)) {
        if (line.rfind("turn: ", 0) == 0)
            searches.emplace_back();
        if (!searches.empty())
            searches.back() += line + "\n";
    }
    ASSERT_EQ(searches.size(), 3u) << r.log;
    EXPECT_EQ(searches[0].find("timeLeft = "), std::string::npos);
    EXPECT_NE(searches[0].find("\n 2  "), std::string::npos);
    EXPECT_EQ(searches[0].find("\n 3  "), std::string::npos);
    EXPECT_NE(searches[1].find("timeLeft = "), std::string::npos);
    EXPECT_EQ(searches[1].find("\n 3  "), std::string::npos);
    EXPECT_NE(searches[2].find("timeLeft = "), std::string::npos);
    EXPECT_EQ(searches[2].find("\n 4  "), std::string::npos);
    // "level" with two arguments is not taken.
    EXPECT_TRUE(hasLine(r.out, "Unknown command"));
}

// Clocks, move counts and depths outside their ranges, negative or beyond
// what the clock can keep, are refused with the range named and leave the
// level as it was; minutes with an empty seconds part are whole minutes.
TEST_F(EngineSession, LevelsOutsideTheirRangesAreRefused)
{
    struct Case {
        std::string commands; // after a level of 2 seconds a game
        std::string refusal; // the reason given; empty when taken
        int64_t low, high; // the clock the next search starts with
    };
    const Case cases[] = {
        { "st -1", "move time outside 0..1000000000 seconds: -1", 1900, 2000 },
        { "st -0.5", "move time outside 0..1000000000 seconds: -0.5", 1900, 2000 },
        { "st 99999999999999999", "move time outside 0..1000000000 seconds: 99999999999999999", 1900, 2000 },
        { "st 9223372036854776", "move time outside 0..1000000000 seconds: 9223372036854776", 1900, 2000 },
        { "st 1000000000.001", "move time outside 0..1000000000 seconds: 1000000000.001", 1900, 2000 },
        { "level -1 -5 -3", "moves per control outside 0..2147483647: -1", 1900, 2000 },
        { "level 2147483648 5 0", "moves per control outside 0..2147483647: 2147483648", 1900, 2000 },
        { "level 40 -5 0", "level time outside 0..16666666 minutes: -5", 1900, 2000 },
        { "level 1 153722867280912930 0", "level time outside 0..16666666 minutes: 153722867280912930", 1900, 2000 },
        { "level 40 16666666:01 0", "level time outside 0..16666666 minutes: 16666666:01", 1900, 2000 },
        { "level 40 5:-30 0", "level time outside 0..16666666 minutes: 5:-30", 1900, 2000 },
        { "level 40 5 -1", "increment outside 0..1000000000 seconds: -1", 1900, 2000 },
        { "level 40 5 99999999999999999999", "increment outside 0..1000000000 seconds: 99999999999999999999", 1900,
            2000 },
        { "level -40 5 0", "moves per control outside 0..2147483647: -40", 1900, 2000 },
        { "time 999999999999999999", "clock outside -100000000000..100000000000 centiseconds: 999999999999999999", 1900,
            2000 },
        { "time -100000000001", "clock outside -100000000000..100000000000 centiseconds: -100000000001", 1900, 2000 },
        { "levelmode depth\nsd 2\nlevel 40 5: 0", "", 299000, 300000 },
        { "levelmode depth\nsd 2\nlevel 40 0:30 0", "", 29000, 30000 },
        { "levelmode depth\nsd 2\nlevel 0 16666666 0", "", 999999959000, 999999960000 },
        { "levelmode time&depth\nsd 2\ntime 100000000000", "", 999999999000, 1000000000000 },
        { "levelmode time&depth\nsd 2\ntime -100000000000", "", -1000000000000, -999999999000 },
    };
    for (const Case& c : cases) {
        RunResult r = run("xboard", "level 0 0:02 0\n" + c.commands + "\ngo\nquit\n");
        EXPECT_EQ(hasLine(r.out, "Unknown command"), !c.refusal.empty()) << c.commands << "\n" << r.out;
        if (!c.refusal.empty()) {
            EXPECT_TRUE(hasLine(r.out, "std::invalid_argument: " + c.refusal)) << c.commands << "\n" << r.out;
        }
        std::vector<std::string> left = matching(r.log, prefixed("timeLeft = "));
        ASSERT_EQ(left.size(), 1u) << c.commands << "\n" << r.log;
        int64_t ms = std::stoll(left[0].substr(11));
        EXPECT_GE(ms, c.low) << c.commands;
        EXPECT_LE(ms, c.high) << c.commands;
        EXPECT_TRUE(matching(r.log, prefixed("timeForPuzzle")).empty()) << c.commands;
    }
    // A depth below one, or beyond an int, is refused: the search keeps its limit of 2.
    for (const char* depth : { "sd -1", "sd 0", "depth -3", "sd 99999999999" }) {
        RunResult r = run("xboard", std::string("levelmode depth\nsd 2\n") + depth + "\ngo\nquit\n");
        EXPECT_TRUE(hasLine(r.out, "Unknown command")) << depth;
        EXPECT_TRUE(hasLine(r.out,
            "std::invalid_argument: search depth outside 1..2147483647: "
                + std::string(depth).substr(depth[0] == 'd' ? 6 : 3)))
            << depth << "\n"
            << r.out;
        EXPECT_EQ(matching(r.log, prefixed(" 2  ")).size(), 1u) << depth << "\n" << r.log;
        EXPECT_TRUE(matching(r.log, prefixed(" 3  ")).empty()) << depth;
    }
}

TEST_F(EngineSession, ConsoleShowsSettingsAndTableInfo)
{
    RunResult r = run("textmode", "tableinfo\nquiescencesearch off\nusebook off\nquiescencesearch maybe\nquit\n",
        { { "<OptionalValue>Algorithm.Level.Time.Default", "60" } });
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "TranspositionTableMemory(MB) = 16"));
    EXPECT_TRUE(hasLine(r.out, "Algorithm.Level.Time.Default = 60000"));
    EXPECT_TRUE(hasLine(r.out, "<OptionalValue>Algorithm.OpenBook.Default = true"));
    EXPECT_TRUE(hasLine(r.out, "Algorithm.NullMove.Reduce = 3"));
    EXPECT_TRUE(hasLine(r.out, "transposition table used space: 0 of 262144"));
    EXPECT_TRUE(hasLine(r.out, "Loading book FAILED"));
    EXPECT_EQ(matching(r.out, equalTo("Unknown command")).size(), 1u) << r.out;
}

TEST_F(EngineSession, ConsoleGameAgainstTheEngine)
{
    RunResult r = run("textmode", "levelmode depth\ndepth 3\ne2e4\nd2d4 silent\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(matching(r.out, isMoveLine).size(), 2u) << r.out;
    EXPECT_EQ(matching(r.log, isMoveLine).size(), 2u);
    EXPECT_NE(r.log.find("ply  score  time     nodes  pv"), std::string::npos);
    // "%2d  %5d  %5d  %8d  %s": depth, score, milliseconds, nodes, variation.
    std::vector<std::string> third = matching(r.log, prefixed(" 3  "));
    ASSERT_FALSE(third.empty()) << r.log;
    const std::string& info = third[0];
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
