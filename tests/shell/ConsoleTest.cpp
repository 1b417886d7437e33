// Console sessions through the real program: two people playing, setting up
// positions, saving and loading games, and the protocol words.
#include "MorvainProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

using testsupport::lines;
using testsupport::WorkDir;

namespace {

using Lines = std::vector<std::string>;

const Lines startBoard = {
    "8 r n b q k b n r ",
    "7 p p p p p p p p ",
    "6 . . . . . . . . ",
    "5 . . . . . . . . ",
    "4 . . . . . . . . ",
    "3 . . . . . . . . ",
    "2 P P P P P P P P ",
    "1 R N B Q K B N R ",
    "  a b c d e f g h",
    "pW e0 cf15 w39 b39",
    "50m0 3r0 h0",
};

// Every session is a process of its own, started in the test's directory with a script as its
// input. The two session helpers prepare the output for comparison and keep the log; files stay in
// the directory, so a later session of the same test can load what an earlier one saved.
class Console : public testing::Test {
protected:
    // The configuration has to be there before the first session, because the program is started
    // anew for each one.
    void SetUp() override { dir.write("Morvain.config", testsupport::sessionConfig()); }

    // Two people play: "force" keeps the engine from answering. The start
    // reports the missing opening book.
    static constexpr const char* twoPlayers = "force\n";
    // Compared as a whole, with its blank line, so a start that prints anything else leaves that
    // text in the output the test sees.
    static constexpr const char* noBook
        = "Loading book FAILED\ncannot open Morvain.book: No such file or directory\n\n";

    // The text console's lines after the banner, less the empty line that follows "force".
    Lines textSession(const std::string& input)
    {
        // "force" goes in ahead of the test's own commands; without it the engine would reply to
        // the first move and the expected lines would shift.
        auto r = dir.run({ "textmode" }, twoPlayers + input);
        EXPECT_EQ(r.status, 0);
        Lines all = lines(r.out);
        auto banner = std::find(all.begin(), all.end(), "Morvain v1.51");
        // An ASSERT needs a function returning void, so a missing banner is only recorded here,
        // and the empty session returned below makes the caller's own checks fail too.
        EXPECT_NE(banner, all.end()) << r.out;
        log = r.log;
        // The banner and the line under it are skipped, so index 0 is rank 8 of the start board.
        // That dump fills 0 to 12: eleven board lines, the hash line and an empty one. The line
        // left by "force" is then at 13, and once it is gone the first command's output starts
        // there.
        Lines session = banner == all.end() ? Lines {} : Lines(banner + 2, all.end());
        if (session.size() > 13 && session[13].empty())
            session.erase(session.begin() + 13);
        return session;
    }

    // The raw output of a protocol session. No boards are dumped in this mode, so tests can
    // compare the whole text, and an empty string means that every command was accepted in
    // silence.
    std::string xboardSession(const std::string& input)
    {
        auto r = dir.run({ "xboard" }, twoPlayers + input);
        EXPECT_EQ(r.status, 0);
        log = r.log;
        // The book report is cut off only when the output starts with it; a test that supplies a
        // book gets its output unchanged.
        return r.out.rfind(noBook, 0) == 0 ? r.out.substr(std::string(noBook).size()) : r.out;
    }

    WorkDir dir;
    // The log of the latest session only: each helper call overwrites it, so check it before
    // starting the next session.
    std::string log;
};

// The board part of a dump starting at line i, without its hash line.
Lines boardAt(const Lines& session, size_t i)
{
    // Both ends are clamped to the session's size, so output that stops early gives a shorter or
    // empty board and no iterator runs past the end.
    return Lines(session.begin() + static_cast<long>(std::min(i, session.size())),
        session.begin() + static_cast<long>(std::min(i + 11, session.size())));
}

TEST_F(Console, StartsWithTheBoardOfTheStartPosition)
{
    // 13 lines are the eleven of the board, the hash line and an empty line. The hash is checked
    // by its label alone.
    Lines session = textSession("quit\n");
    ASSERT_EQ(session.size(), 13u);
    EXPECT_EQ(boardAt(session, 0), startBoard);
    EXPECT_EQ(session[11].rfind("hashCode ", 0), 0u) << session[11];
    EXPECT_EQ(session[12], "");
}

TEST_F(Console, PlaysAWholeGameToMate)
{
    // Fool's mate, then one more White move that has to be refused because the game is over.
    Lines session = textSession("f2f3\ne7e5\ng2g4\nd8h4\ne2e3\nquit\n");
    // Start board, then per move the board, its empty line and the loop's.
    ASSERT_EQ(session.size(), 13u + 4 * 14 + 1 + 2);
    // A move takes 14 lines: the 13 of a dump and one from the command loop. The fourth move's
    // dump therefore starts at 13 + 3 * 14 = 55, the result stands at 68 and its empty line at 69.
    // The refusal of e2e3 is at 70, and the loop's line after it makes 72 in all.
    Lines last = boardAt(session, 13 + 3 * 14);
    EXPECT_EQ(last[0], "8 r n b . k b n r ");
    EXPECT_EQ(last[4], "4 . . . . . . P q ");
    EXPECT_EQ(last[9], "pW e0 cf15 w39 b39");
    // The queen's move is the only half-move since the pawn move g2g4, hence 50m1, and four plies
    // have been played, hence h4.
    EXPECT_EQ(last[10], "50m1 3r1 h4");
    EXPECT_EQ(session[13 + 3 * 14 + 13], "0-1 {Black mates}");
    EXPECT_EQ(session[13 + 3 * 14 + 14], "");
    // No move is left after the mate.
    EXPECT_EQ(session[13 + 4 * 14 + 1], "Unknown command");
    EXPECT_NE(log.find("d8h4\n\n0-1 {Black mates}\n"), std::string::npos) << log;
    EXPECT_EQ(dir.read("LastGame.pgn"), "[]\n[Black \"Morvain v1.51\"]\n\n\n1. f2f3 e7e5\n2. g2g4 d8h4\n");
}

// One scripted ending: the commands without "quit", and the exact output they must give.
struct Ending {
    const char* name;
    std::string input;
    std::string output;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Ending. Failure messages then show the case's name and not the bytes of the struct.
void PrintTo(const Ending& e, std::ostream* os)
{
    *os << e.name;
}

// Takes the working directory and the session helpers from Console and adds the parameter, so each
// ending runs in a directory of its own.
class Endings : public Console, public testing::WithParamInterface<Ending> { };

TEST_P(Endings, AreAnnouncedAfterTheUsersMove)
{
    EXPECT_EQ(xboardSession(GetParam().input + "quit\n"), GetParam().output);
}

// The cases with empty output rely on a refused move printing a line: b8c6 is legal only if b7b8n
// really made a knight, and e2e4 only if the third occurrence of the start position did not end
// the game. In the fifty-move case a1a2 takes the count from 99 to 100 and two more moves must
// still be accepted. MateWithBishopAgainstBishop leaves just a bishop on each side, yet the mate
// has to win over the material draw. The lambda supplies the test names, which must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(Console, Endings,
    testing::Values(Ending { "Mate", "setboard rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2\nD8H4\n",
                        "0-1 {Black mates}\n" },
        Ending { "Stalemate", "setboard k7/8/1Q6/8/8/8/8/7K w - - 0 1\nb6c7\n", "1/2-1/2 {Stalemate}\n" },
        Ending { "InsufficientMaterial", "setboard 4k3/8/8/8/8/8/3p4/3BK3 w - - 0 1\ne1d2\n",
            "1/2-1/2 {Draw by insufficient material}\n\n" },
        Ending { "MateWithBishopAgainstBishop", "setboard 7k/5K1b/3B4/4n3/8/8/8/8 w - - 0 1\nd6e5\n",
            "1-0 {White mates}\n" },
        // Repetition and fifty moves are claimed only with the engine's move:
        // between two people the game goes on.
        Ending { "RepetitionIsNotClaimed", "g1f3\ng8f6\nf3g1\nf6g8\ng1f3\ng8f6\nf3g1\nf6g8\ne2e4\nprint\n", "" },
        Ending { "FiftyMovesAreNotClaimed", "setboard 4k3/8/8/8/8/8/8/R3K3 w - - 99 60\na1a2\ne8d8\na2a3\n", "" },
        Ending { "PromotionToKnight", "setboard 4k3/1P6/8/8/8/8/7p/4K3 w - - 0 1\nb7b8n\ne8f7\nb8c6\n", "" }),
    [](const auto& p) { return std::string(p.param.name); });

// The first ten commands are refused with one line each. "takeback" fails with no move played and
// "remove" with only one, since it takes back two; both print the reason and then "Unknown
// command". The saved game shows that none of this touched the position or the history.
TEST_F(Console, RefusesBadEditsAndTakeBacksAndChangesNothing)
{
    std::string out = xboardSession("setcastlingflags 16\nsetcastlingflags -1\nsetcastlingflags x\n"
                                    "setenpassant 8\nsetenpassant -2\nsetfield i1K\nsetfield e9K\nsetfield e1\n"
                                    "setplayer x\nsetplayer\nsetboard 8/8/8 w\ntakeback\ne2e4\nremove\n"
                                    "loadboard x\nping\nsavegame g\n");
    std::string unknown;
    for (int i = 0; i < 10; ++i)
        unknown += "Unknown command\n";
    // A GUI is told of a refused position in words of its own.
    EXPECT_EQ(out,
        unknown + "tellusererror Illegal position\n"
            + "std::invalid_argument: no move to take back\nUnknown command\n"
              "std::invalid_argument: fewer than two moves to take back\nUnknown command\n"
              "Unknown command\nUnknown command\n");
    // Only e2e4 changed the game.
    EXPECT_EQ(dir.read("g.pgn"), "[]\n[Black \"Morvain v1.51\"]\n\n\n1. e2e4 \n");
}

TEST_F(Console, EditsAPositionSquareBySquare)
{
    // After "eval" and "clearboard" each command changes one part of the position, and the dumps
    // in between let the test follow the edits.
    Lines session = textSession("eval\nclearboard\nsetfield e1K\nsetfield e8k\nsetfield h8r\nsetfield a7P\n"
                                "setfield d4P\nsetplayer b\nsetcastlingflags 4\nsetenpassant 3\nprint\ne8d7\n"
                                "setplayer w\na7a8q\nquit\n");
    ASSERT_GT(session.size(), 16u);
    // "eval" takes three lines, 13 to 15, so the dump of the cleared board starts at 16.
    EXPECT_EQ(Lines(session.begin() + 13, session.begin() + 16), (Lines { "Score = 0.00", "", "" }));
    Lines cleared = boardAt(session, 16);
    EXPECT_EQ(cleared[0], "8 . . . . . . . . ");
    EXPECT_EQ(cleared[9], "pW e0 cf0 w0 b0");
    // The line that shows all the edits together first appears after "setenpassant 3", the last of
    // them: file index 3 is printed as e4, a pawn on a7 and one on d4 give w2, and the rook gives
    // b5. It is the tenth line of a dump, so rank 8 lies nine lines above it and rank 1 two.
    auto printed = std::find(session.begin(), session.end(), "pB e4 cf4 w2 b5");
    ASSERT_NE(printed, session.end());
    EXPECT_EQ(*(printed - 9), "8 . . . . k . . r ");
    EXPECT_EQ(*(printed - 8), "7 P . . . . . . . ");
    EXPECT_EQ(*(printed - 5), "4 . . . P . . . . ");
    EXPECT_EQ(*(printed - 2), "1 . . . . K . . . ");
    // Rank 8 looks like this only after the king has left e8 and the a-pawn has promoted; rank 7
    // below likewise needs both the king on d7 and the pawn gone from a7.
    EXPECT_NE(std::find(session.begin(), session.end(), "8 Q . . . . . . r "), session.end());
    EXPECT_NE(std::find(session.begin(), session.end(), "7 . . . k . . . . "), session.end());
    EXPECT_NE(log.find("clearboard\n\n"), std::string::npos) << log;
    // The log holds the command taken apart into file, rank and piece, not as it was typed.
    EXPECT_NE(log.find("setfield a 7 P\n\n"), std::string::npos) << log;
}

TEST_F(Console, AnswersProtocolWordsAndPings)
{
    // "ping -0012" is answered with -12, so the argument is read as a number and not echoed. "ping
    // x" gives two lines, the reason and "Unknown command". The words from "accepted" to "random"
    // are taken without an answer, and "protover" without a version gets the full feature list
    // again.
    std::string out = xboardSession("protover 2\nping 7\nping -0012\nping x\naccepted setboard\notim 100\n"
                                    "result 1-0 {x}\nrandom\nprotover\nfoo\n");
    EXPECT_EQ(out,
        "feature myname=\"Morvain v1.51\"\nfeature setboard=1\nfeature time=1\nfeature analyze=0\nfeature sigint=0\n"
        "feature sigterm=0\nfeature done=1\npong 7\npong -12\nstd::invalid_argument: not a number: x\nUnknown command\n"
        "feature myname=\"Morvain v1.51\"\nfeature setboard=1\nfeature time=1\nfeature analyze=0\nfeature sigint=0\n"
        "feature sigterm=0\nfeature done=1\nUnknown command\n");
}

TEST_F(Console, XboardWordStopsTheBoardDumps)
{
    Lines session = textSession("xboard\ne2e4\nfoo\nquit\n");
    // The 13 lines of the start board and the answer to "foo" are all that is left: e2e4 is played
    // without a dump.
    EXPECT_EQ(session.size(), 13u + 1u) << "the line after xboard, then only the protocol";
    EXPECT_EQ(session.back(), "Unknown command");
}

TEST_F(Console, LineOfSpacesReportsEachStageAndNothingElse)
{
    std::string out = xboardSession("   \n");
    Lines reported = lines(out);
    ASSERT_EQ(reported.size(), 3u) << out;
    for (const std::string& line : reported)
        EXPECT_EQ(line.rfind("std::out_of_range", 0), 0u) << line;
}

TEST_F(Console, LogsUserMovesAsTypedAndTakeBacks)
{
    // "takeback" and "undo" take back one ply each and are both logged as "takeback". The first
    // "remove" then finds no moves, fails and is not logged. "e2e4 silent" is played but stays out
    // of the log, which d7d5 proves by being legal after it; the second "remove" takes back both
    // plies.
    Lines session = textSession("E2E4\ne7e5\ntakeback\nundo\nremove\ne2e4 silent\nd7d5\nremove\nquit\n");
    EXPECT_NE(log.find("E2E4\n\ne7e5\n\ntakeback\n\ntakeback\n\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("silent"), std::string::npos) << log;
    EXPECT_NE(log.find("d7d5\n\nremove\n\n"), std::string::npos) << log;
    // After the last remove the board is the start position again.
    auto last = std::find_end(session.begin(), session.end(), startBoard.begin(), startBoard.end());
    EXPECT_NE(last, session.end());
    // Only the header is left, as every move was taken back.
    EXPECT_EQ(dir.read("LastGame.pgn"), "[]\n[Black \"Morvain v1.51\"]\n\n\n");
}

TEST_F(Console, SavesAndLoadsAGameSetUpFromFen)
{
    // The game passes through an en passant capture, e5f6, and a castling move written as the
    // king's step, e8c8, so that both have to survive saving and loading.
    Lines first = textSession("setboard r3k2r/ppp2ppp/8/3pP3/8/8/PPP2PPP/R3K2R b KQkq - 4 17\nf7f5\ne5f6\n"
                              "e8c8\nsavegame g\nquit\n");
    // Moves are paired from 1 whoever starts, so Black's f7f5 opens the first pair here in spite
    // of the FEN's move number 17. A line that ends on an unpaired move keeps its trailing space.
    EXPECT_EQ(dir.read("g.pgn"),
        "[]\n[Black \"Morvain v1.51\"]\n"
        "[FEN \"r3k2r/ppp2ppp/8/3pP3/8/8/PPP2PPP/R3K2R b KQkq - 4 17 \"]\n\n\n"
        "1. f7f5 e5f6\n2. e8c8 \n");
    auto saved = std::find(first.begin(), first.end(), "8 . . k r . . . r ");
    ASSERT_NE(saved, first.end());
    // Twelve lines take in the hash line as well, so the reloaded game must match in hash and
    // counters, not only in its pieces.
    Lines before(saved, saved + 12);

    Lines second = textSession("loadgame g\nquit\n");
    auto loaded = std::find(second.begin(), second.end(), "8 . . k r . . . r ");
    ASSERT_NE(loaded, second.end());
    EXPECT_EQ(Lines(loaded, loaded + 12), before);
    EXPECT_NE(log.find("loadgameg.pgn\n\n"), std::string::npos) << log;
}

// A damaged game file loads up to the line at fault, and the console says
// where the reading stopped.
TEST_F(Console, LoadsADamagedGameUpToTheLineAtFault)
{
    // The last word is cut short, so g1f3 on the same line still counts: the board afterwards has
    // the knight on f3 and Black to move.
    dir.write("damaged.pgn", "[]\n[]\n\n{c}\n\n1. e2e4 e7e5\n2. g1f3 b8c\n");
    dir.write("algebraic.pgn", "1. e2e4 e7e5\n2. Nf3 Nc6\n");
    Lines session = textSession("e2e4\nloadgame damaged\nloadgame algebraic\nquit\n");
    auto report = std::find(session.begin(), session.end(),
        "damaged.pgn line 7: \"b8c\" is not a legal move here. The moves before it were loaded.");
    ASSERT_NE(report, session.end());
    Lines loaded = boardAt(session, static_cast<size_t>(report - session.begin()) + 1);
    EXPECT_EQ(loaded[2], "6 . . . . . . . . ");
    EXPECT_EQ(loaded[5], "3 . . . . . N . . ");
    EXPECT_EQ(loaded[9], "pB e0 cf15 w39 b39");
    // The hint about coordinate form comes with "Nf3", which is written in algebraic notation, but
    // not with the truncated "b8c" above.
    EXPECT_NE(std::find(session.begin(), session.end(),
                  "algebraic.pgn line 2: \"Nf3\" is not a legal move here. The moves before it were loaded. Moves are "
                  "read in coordinate form (e2e4)."),
        session.end());
    // The second load replaced the first, so the last game holds the two plies read from
    // algebraic.pgn.
    EXPECT_EQ(dir.read("LastGame.pgn"), "[]\n[Black \"Morvain v1.51\"]\n\n\n1. e2e4 e7e5\n");
    EXPECT_NE(log.find("loadgamedamaged.pgn\n\ndamaged.pgn line 7: "), std::string::npos) << log;
}

// A file of which nothing can be taken is refused as an unreadable one is:
// the reason, and the game in progress stays. A game saved before its first
// move still loads.
TEST_F(Console, AFileThatYieldsNothingIsRefusedAndTheGameStays)
{
    struct Case {
        const char* name;
        std::string content;
        std::string message; // empty: the file loads
    };
    const std::string refused = "std::runtime_error: ";
    // The garbage text is built with an explicit length of 16 because it contains NUL bytes, at
    // which a plain C string would end. Its literal is split after \x7f since the E that follows
    // is a hex digit and would be read into the escape. In "book" the first word stands where a
    // move number would, so the report names e7e5 and not e2e4.
    const Case cases[] = {
        { "empty", "", refused + "empty.pgn holds no game." },
        { "blank", "\n\r\n\n", refused + "blank.pgn holds no game." },
        { "garbage",
            std::string("\x7f"
                        "ELF\x02\x01\x01\0\0\0[\n\xff\xfe{\n",
                16),
            refused
                + "garbage.pgn line 1: no move after the move number in \"\\x7fELF\\x02\\x01\\x01\\x00\\x00\\x00[\". "
                  "Nothing was loaded." },
        { "badfen", "[]\n[]\n[FEN \"8/8/8 w - - 0 1\"]\n\n{c}\n\n1. e2e4\n",
            refused + "badfen.pgn line 3: bad FEN: the board field has 3 rows, not 8. Nothing was loaded." },
        { "badline", "[]\n[]\n\n\n1. e4 e5\n2. Nf3 Nc6\n",
            refused
                + "badline.pgn line 5: \"e4\" is not a legal move here. Nothing was loaded. Moves are read in "
                  "coordinate form (e2e4)." },
        { "book", "e2e4 e7e5 g1f3 b8c6\ne2e4 c7c5 g1f3\n",
            refused + "book.pgn line 1: \"e7e5\" is not a legal move here. Nothing was loaded." },
        { "nomoves", "[]\n[]\n\n\n", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one directory, so each has a file name of its own, and each starts a new
        // session with e2e4 as the game in progress.
        dir.write(std::string(c.name) + ".pgn", c.content);
        Lines session = textSession("e2e4\nloadgame " + std::string(c.name) + "\nquit\n");
        // The board after the move, then the load's lines.
        Lines load(session.begin() + std::min<long>(13 + 14, static_cast<long>(session.size())), session.end());
        // A load that succeeds prints the board straight away, and h0 shows that the e2e4 played
        // before it is gone.
        if (c.message.empty()) {
            ASSERT_GE(load.size(), 11u);
            EXPECT_EQ(load[10], "50m0 3r0 h0");
            continue;
        }
        // The reason is one line and the unchanged board follows from index 1, still with h1 for
        // the e2e4 in progress.
        ASSERT_GE(load.size(), 12u);
        EXPECT_EQ(load[0], c.message);
        EXPECT_EQ(boardAt(load, 1)[10], "50m0 3r0 h1");
        EXPECT_EQ(dir.read("LastGame.pgn"), "[]\n[Black \"Morvain v1.51\"]\n\n\n1. e2e4 \n");
        EXPECT_NE(log.find("loadgame" + std::string(c.name) + ".pgn\n\n" + c.message + "\n"), std::string::npos) << log;
    }
}

TEST_F(Console, LoadsBenchRecordsFromTheDefaultFileAndANamedOne)
{
    // A record is eight ranks and a line of castling rights, and two header lines come before the
    // first one. KQk reads as 1 + 2 + 4 = cf7, and two rooks with seven pawns give each side 17.
    std::string record = "r . . . k . . r\np p p . . p p p\n. . . . . . . .\n. . . p P . . .\n"
                         ". . . . . . . .\n. . . . . . . .\nP P P . . P P P\nR . . . K . . R\nKQk\n\n\n";
    dir.write("Morvain.bench", "two\nheaders\n" + record);
    dir.write("other.bench",
        "h\nh\n" + record
            + ". . . . k . . .\n. . . . . . . .\n. . . . . . . .\n"
              ". . . . . . . .\n. . . . . . . .\n. . . . . . . .\n. . . . . . . .\n. . . . K . . .\n\n");
    // Records count from 0, and a lone number means the default file. other.bench holds records 0
    // and 1, so 2 is the first past its end. Record 1 has an empty rights line, hence cf0.
    Lines session = textSession("loadboard 0\nloadboard other.bench 1\nloadboard other.bench 2\nquit\n");
    Lines first = boardAt(session, 13);
    EXPECT_EQ(first[0], "8 r . . . k . . r ");
    EXPECT_EQ(first[3], "5 . . . p P . . . ");
    EXPECT_EQ(first[9], "pW e0 cf7 w17 b17");
    Lines second = boardAt(session, 13 + 14);
    EXPECT_EQ(second[0], "8 . . . . k . . . ");
    EXPECT_EQ(second[9], "pW e0 cf0 w0 b0");
    // A record past the end is reported and changes nothing.
    auto report = std::find_if(session.begin() + 13 + 28, session.end(),
        [](const std::string& line) { return line.find("ends before bench record 2") != std::string::npos; });
    EXPECT_NE(report, session.end());
    // The dump after the report still shows record 1, with only the two kings on the board.
    EXPECT_EQ(boardAt(session, static_cast<size_t>(report - session.begin()) + 1)[9], "pW e0 cf0 w0 b0");
    EXPECT_NE(log.find("loadboard Morvain.bench\n\n"), std::string::npos) << log;
}

// Input that an answer repeats, a refused argument, a file name or a word of
// a game file, has its control characters escaped and is cut at 200.
TEST_F(Console, EchoedInputIsEscapedAndCut)
{
    struct Case {
        std::string line;
        std::string shown;
    };
    const std::string longName(300, 'x');
    dir.write("bell.pgn", "1. e4 e\x07 2. Nf3\n");
    dir.write("bad.pgn", "1. e2e4 e7e5\x7f\n");
    dir.write("fen.pgn", "[FEN \"8/8/8/8/8/8/8/K6k \x1b[2J - - 0 1\"]\n");
    // The control characters come in by different ways: as a number, a file name, a book word, a
    // move and a FEN field. Each one must be shown as an escape, and the 300-character name must
    // stop at 200 with dots after it.
    const Case cases[] = {
        { "ping 12\x01", "std::invalid_argument: not a number: 12\\x01" },
        { "st 1\x1b[31m", "std::invalid_argument: not a number: 1\\x1b[31m" },
        { "loadgame " + longName, "std::runtime_error: cannot open " + std::string(200, 'x') + "..." },
        { "createfullbook bell.pgn", "Parsing book FAILED at word e\\x07" },
        { "loadgame bad", "bad.pgn line 1: \"e7e5\\x7f\" is not a legal move here." },
        { "loadgame fen", "the side to move is \"\\x1b[2J\"" },
    };
    for (const Case& c : cases) {
        std::string out = xboardSession(c.line + "\nquit\n");
        EXPECT_NE(out.find(c.shown), std::string::npos) << c.line << "\n" << out;
        for (const std::string& line : lines(out)) {
            // An uncut file name would alone fill the 300 characters, so the limit catches an
            // answer that skips the cut yet leaves room for the words around it.
            EXPECT_LE(line.size(), 300u) << c.line;
            // Where char is signed, bytes from 0x80 up are negative; the test for ch >= 0 keeps
            // them from being counted as control characters.
            EXPECT_EQ(std::count_if(line.begin(), line.end(), [](char ch) { return ch >= 0 && ch < 0x20; }), 0)
                << c.line << ": " << line;
        }
    }
}

// Nothing the console reads is waited on: a FIFO or a folder in a file's
// place is refused as a missing file is, with the system's reason, and the
// session goes on.
TEST_F(Console, FilesThatAreNotRegularAreRefusedWithTheReason)
{
    struct Reader {
        std::string command; // NAME stands for the file's name without its ending
        std::string ending;
    };
    // Each reading command comes with the ending its files need. "loadgame" and "epdtest" add
    // theirs themselves, so NAME stands bare there, while the others are given the full file name.
    const Reader readers[] = { { "loadgame NAME", ".pgn" }, { "loadboard NAME.bench 0", ".bench" },
        { "epdtest NAME", ".epd" }, { "createopenbook NAME.pgn", ".pgn" }, { "bookproduct NAME.filter", ".filter" } };
    dir.write("Morvain.book", "e2e4 e7e5 \n");
    std::string input;
    for (const Reader& reader : readers) {
        // Two commands use .pgn, and a second mkfifo on the same path would fail. create_directory
        // simply returns false for a folder that already exists.
        if (!dir.exists("fifo" + reader.ending)) {
            ASSERT_EQ(::mkfifo(dir.file("fifo" + reader.ending).c_str(), 0644), 0);
        }
        std::filesystem::create_directory(dir.file("folder" + reader.ending));
        for (const char* name : { "fifo", "folder", "missing" }) {
            std::string command = reader.command;
            input += command.replace(command.find("NAME"), 4, name) + "\n";
        }
    }
    // No process writes to the FIFOs, so a plain open for reading would block; the time limit
    // turns such a hang into a failed test. The 15 commands run in one session, and the closing
    // ping shows that it outlived them all.
    auto r = dir.run({ "xboard" }, input + "ping 1\nquit\n", 30);
    ASSERT_FALSE(r.timedOut) << r.out << r.err;
    EXPECT_NE(r.out.find("pong 1\n"), std::string::npos) << r.out;
    for (const Reader& reader : readers) {
        for (const std::string& message :
            { "fifo" + reader.ending + " is not a regular file", "folder" + reader.ending + " is not a regular file",
                "cannot open missing" + reader.ending + ": No such file or directory" }) {
            // Output and error stream are searched together, whichever of them a command reports
            // on.
            EXPECT_NE((r.out + r.err).find(message), std::string::npos) << reader.command << ": " << message << "\n"
                                                                        << r.out << r.err;
        }
    }
    // The refused book commands must leave the existing book as it was.
    EXPECT_EQ(dir.read("Morvain.book"), "e2e4 e7e5 \n");
}

// A save that fails says why; the session goes on, and quitting still ends it.
TEST_F(Console, FailedSavesNameTheSystemsReason)
{
    // A folder in the place of LastGame.pgn makes the save on quitting fail at its last step,
    // while "absent/g" fails at once because its folder does not exist. The helper also expects
    // exit status 0, so the failed last save must not count as a failed run.
    std::filesystem::create_directory(dir.file("LastGame.pgn"));
    std::string out = xboardSession("e2e4\nsavegame absent/g\nping 1\nquit\n");
    EXPECT_EQ(out,
        "std::runtime_error: cannot create absent/g.pgn: No such file or directory\npong 1\n"
        "std::runtime_error: cannot replace LastGame.pgn: Is a directory\n");
}

// A save through a link writes the file the link names, the last game's
// too: the links stay, a file saved again keeps its mode and a new one
// gets the umask's.
TEST_F(Console, SavesWriteThroughLinksWithTheFilesModes)
{
    namespace fs = std::filesystem;
    fs::create_directory(dir.file("synced"));
    dir.write("synced/LastGame.pgn", "an earlier game\n");
    fs::permissions(dir.file("synced/LastGame.pgn"), fs::perms(0640));
    // Link targets are relative to the link's own folder. The first link leads to an existing file
    // with mode 0640, the second to one that the save has to create.
    fs::create_symlink("synced/LastGame.pgn", dir.file("LastGame.pgn"));
    fs::create_symlink("synced/game.pgn", dir.file("game.pgn"));
    // The program inherits the umask from this process, so it is set just around the session and
    // put back for the tests that follow. A new file then gets 0666 & ~077 = 0600.
    mode_t saved = ::umask(077);
    xboardSession("e2e4\nsavegame game\nquit\n");
    ::umask(saved);
    for (const char* name : { "LastGame.pgn", "game.pgn" }) {
        SCOPED_TRACE(name);
        // A save that put a new file in the link's place would pass the content check if only the
        // link's name were read, so the link and its target are checked separately.
        EXPECT_TRUE(fs::is_symlink(dir.file(name)));
        EXPECT_EQ(dir.read(std::string("synced/") + name), "[]\n[Black \"Morvain v1.51\"]\n\n\n1. e2e4 \n");
    }
    EXPECT_EQ(fs::status(dir.file("synced/LastGame.pgn")).permissions(), fs::perms(0640));
    EXPECT_EQ(fs::status(dir.file("synced/game.pgn")).permissions(), fs::perms(0600));
}

TEST_F(Console, SavesTheGameAtTheEndOfInput)
{
    // There is no "quit" here: the input just ends, and the game must be saved and the exit status
    // be 0 all the same.
    auto r = dir.run({ "xboard" }, std::string(twoPlayers) + "e2e4\nc7c5\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("LastGame.pgn"), "[]\n[Black \"Morvain v1.51\"]\n\n\n1. e2e4 c7c5\n");
}

} // namespace
