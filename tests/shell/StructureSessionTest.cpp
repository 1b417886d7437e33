// Sessions through the real program on each board structure: the mailboxes
// must answer every console command as the bit board does, but for the keys
// of the extended board, write the same game file and log, and play legal
// moves in the XBoard mode.
#include "BoardStructures.h"
#include "MorvainProcess.h"

#include <gtest/gtest.h>

#include <algorithm>

using testsupport::lines;
using testsupport::WorkDir;

namespace {

using Lines = std::vector<std::string>;

struct Session {
    Lines console; // after the banner
    std::string gameFile;
    std::string log;
};

Session run(const std::string& structure, const std::string& input)
{
    WorkDir dir;
    // The bit board's attack terms are its own: off, so that "eval" agrees;
    // one worker, so that the searches agree too.
    dir.write("Morvain.config",
        testsupport::sessionConfig({ { "BoardStructure", structure },
            { "Evaluator.BitBoard.UseAdvanceStrategyAnalyse", "false" }, { "LogicalProcessorsCount", "1" } }));
    auto r = dir.run({ "textmode" }, input);
    EXPECT_EQ(r.status, 0) << structure;
    Lines all = lines(r.out);
    auto banner = std::find(all.begin(), all.end(), "Morvain v1.51");
    EXPECT_NE(banner, all.end()) << r.out;
    EXPECT_NE(std::find(all.begin(), banner, "Structure " + structure), banner) << structure;
    Session session;
    if (banner != all.end())
        session.console.assign(banner + 1, all.end());
    session.gameFile = dir.read("saved.pgn");
    session.log = r.log;
    return session;
}

// Two players at the console: the engine answers no move.
const char* const script = R"(force
print
e2e4
e7e5
g1f3
b8c6
f1c4
g8f6
e1g1
takeback
e1g1
f6e4
eval
savegame saved
setboard rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3
e5f6
g7f6
eval
setboard 8/P6k/8/8/8/8/8/K7 w - - 0 1
a7a8q
h7g6
remove
a7a8n
takeback
a7a8r
h7g6
setfield e4Q
setfield e4x
setplayer b
setcastlingflags 3
setenpassant 4
print
loadgame saved
g1h1
e8e7
h1g1
e7e8
g1h1
e8e7
h1g1
e7e8
g1h1
e8e7
h1g1
e7e8
print
setboard 4k3/8/8/8/8/8/2p5/1N2K3 w - - 0 1
e1d2
e8d7
d2c2
print
clearboard
setfield e1K
setfield e8k
setfield a2p
print
quit
)";

TEST(StructureSession, MailboxesAnswerTheConsoleAsTheBitBoard)
{
    const Session bit = run("BitBoard", script);
    ASSERT_GT(bit.console.size(), 100u);
    // The session played what it meant to: castling, en passant, promotions, the draws.
    const std::string text = [&] {
        std::string joined;
        for (const std::string& line : bit.console)
            joined += line + "\n";
        return joined;
    }();
    EXPECT_NE(text.find("1/2-1/2 {Draw by insufficient material}"), std::string::npos) << text;
    EXPECT_NE(text.find("DRAW"), std::string::npos);
    EXPECT_NE(text.find("Score = "), std::string::npos);

    for (const char* structure : { "ClassicBoard", "ExtendedBoard" }) {
        SCOPED_TRACE(structure);
        const Session other = run(structure, script);
        ASSERT_EQ(other.console.size(), bit.console.size());
        for (size_t i = 0; i < bit.console.size(); ++i) {
            // The extended board draws keys of its own.
            if (std::string(structure) == "ExtendedBoard" && bit.console[i].rfind("hashCode ", 0) == 0) {
                EXPECT_EQ(other.console[i].rfind("hashCode ", 0), 0u) << "line " << i;
            } else {
                EXPECT_EQ(other.console[i], bit.console[i]) << "line " << i;
            }
        }
        EXPECT_EQ(other.gameFile, bit.gameFile);
        EXPECT_EQ(other.log, bit.log);
    }
}

// Positions with castling, en passant, promotions and checks to answer.
const char* const answerPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "4k3/8/8/8/8/6n1/7R/4K2R b K - 0 1",
    "8/k7/8/8/3Pp3/8/8/4K1B1 b - d3 0 1",
};

TEST(StructureSession, MailboxesPlayLegalMovesInTheXBoardMode)
{
    std::string input = "xboard\nprotover 2\nnew\nsd 3\n";
    for (const char* fen : answerPositions)
        input += std::string("force\nsetboard ") + fen + "\ngo\n";
    input += "quit\n";
    boardtest::Board referee = boardtest::boardStructures()[0].make(boardtest::testConfig());
    for (const char* structure : { "ClassicBoard", "ExtendedBoard" }) {
        SCOPED_TRACE(structure);
        WorkDir dir;
        dir.write("Morvain.config",
            testsupport::sessionConfig({ { "BoardStructure", structure }, { "Evaluator.MaxRandomValue", "0" },
                { "Algorithm.RandomMistakesPercent", "0" } }));
        auto r = dir.run({ "xboard" }, input);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> answers;
        for (const std::string& line : lines(r.out))
            if (line.rfind("move ", 0) == 0)
                answers.push_back(line.substr(5));
        ASSERT_EQ(answers.size(), std::size(answerPositions)) << r.out;
        for (size_t i = 0; i < answers.size(); ++i) {
            referee.position->setBoardFromFen(answerPositions[i]);
            EXPECT_TRUE(referee.generator->findMove(answers[i])) << answers[i] << " in " << answerPositions[i];
        }
    }
}

} // namespace
