// The Game driven in-process: SAN reading, the end of the game, the game file
// and the broadcasts that keep every worker position equal to position 0.
#include "GameTestSupport.h"

#include "GameFile.h"
#include "MoveGenerator.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

using gametest::InWorkDir;
using gametest::makeGame;
using gametest::play;
using gametest::workersInStep;
using testsupport::lines;

namespace {

// Fixture for tests that look at one position. Members are built in order and destroyed in
// reverse, so the game starts after the working directory is entered and ends before it is left;
// moving cwd down would break that.
class OneWorker : public testing::Test {
protected:
    InWorkDir cwd;
    std::unique_ptr<Game> game = makeGame(1);
    // These references are bound once, yet the tests read them after new games, FEN set-ups and
    // loads, so they rely on the game changing worker 0's position in place and not replacing it.
    Position& board = game->getPosition(0);
    MoveGenerator& generator = game->getMoveGenerator(0);
};

struct SanCase {
    const char* fen; // nullptr: the start position
    const char* san;
    const char* expected; // nullptr: none
};

// Runs parseSan with its last argument false, which looks a move up without playing it. Each found
// move comes back in coordinate form: "exd8=Q" from a pawn on e7 gives "e7d8q".
TEST_F(OneWorker, ReadsSanMoves)
{
    const SanCase cases[] = {
        { nullptr, "Nf3+", "g1f3" }, { nullptr, "e4", "e2e4" }, { nullptr, "Nc3", "b1c3" },
        { nullptr, "Pe4", nullptr }, // an explicit pawn letter is not read
        { nullptr, "Ke2", nullptr }, // no legal king move there
        { "3qk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "exd8=Q", "e7d8q" },
        { "3qk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "exd8Q", "e7d8q" },
        { "3qk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "exd8=N", "e7d8n" },
        { "3qk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "exd8", "e7d8q" }, // the first promotion generated
        { "1k6/8/8/8/4Q2Q/8/8/K7 w - - 0 1", "Qh4e1", "h4e1" }, { "1k6/8/8/8/4Q2Q/8/8/K7 w - - 0 1", "Qhe1", "h4e1" },
        { "1k6/8/8/8/4Q2Q/8/8/K7 w - - 0 1", "Qee1", "e4e1" },
        { "1k6/8/8/8/4Q2Q/8/8/K7 w - - 0 1", "Q4e1", "e4e1" }, // a rank fixes nothing here: both on 4
        { "1k6/8/8/8/4Q2Q/8/8/K7 w - - 0 1", "Qze1", nullptr },
        { "1k6/8/8/8/4Q2Q/8/8/K7 w - - 0 1", "Qh7#", nullptr }, // the mate mark stays
        { "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O", "e8g8" },
        { "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O", "e8c8" },
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O", "e1c1" },
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0", nullptr },
        { "4k3/8/8/8/8/8/8/4K3 b - - 0 1", "O-O", "e8g8" }, // not tested for legality without play
    };
    for (const SanCase& c : cases) {
        // Each case sets up its own board, so no case depends on the one before it.
        if (c.fen)
            game->setBoardFromFen(c.fen);
        else
            game->newGame();
        std::string before = board.toFen();
        std::optional<std::string> result = Game::parseSan(board, generator, c.san, false);
        // value_or turns an empty result into "none", which no expected move equals. An unread
        // move thus shows as a plain mismatch instead of dereferencing an empty optional.
        if (c.expected)
            EXPECT_EQ(result.value_or("none"), c.expected) << c.san;
        else
            EXPECT_FALSE(result.has_value()) << c.san << " gave " << *result;
        // Holds for found and unfound moves alike: whatever parseSan does while it searches, the
        // position must be as it was, counters and castling rights included.
        EXPECT_EQ(board.toFen(), before) << c.san;
    }
    // Text with no target square is an error and throws, unlike a move that is merely not found,
    // which gives an empty optional. "Q+" has a piece letter and a check mark but no square.
    EXPECT_THROW(Game::parseSan(board, generator, "", false), std::invalid_argument);
    EXPECT_THROW(Game::parseSan(board, generator, "Q+", false), std::invalid_argument);
}

TEST_F(OneWorker, PlaysSanMovesOnlyWhenTheyAreLegal)
{
    // With the last argument true the move is also played on the board, which the history count of
    // 1 confirms.
    EXPECT_EQ(Game::parseSan(board, generator, "e4", true).value_or("none"), "e2e4");
    EXPECT_EQ(board.historySize(), 1);
    // Castling that is not legal gives nothing and plays nothing.
    EXPECT_FALSE(Game::parseSan(board, generator, "O-O", true).has_value());
    // Black's bishop and knight still stand on f8 and g8, so castling is impossible. The count
    // stays at 1, where a lookup without play would have answered "e8g8" untested.
    EXPECT_EQ(board.historySize(), 1);
    game->setBoardFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(Game::parseSan(board, generator, "O-O", true).value_or("none"), "e1g1");
    // Arguments are file and rank counted from 0, so (5, 0) is f1: the rook must have come over
    // from h1 with the king.
    EXPECT_EQ(board.pieceCharAt(5, 0), 'R');
}

TEST_F(OneWorker, ClaimsRepetitionAndFiftyMovesOnlyWhenAsked)
{
    // The knights go out and back twice, so the start position stands on the board after 0, 4 and
    // 8 plies, its third occurrence.
    play(*game, { "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8" });
    // The board marks the draw by itself, but checkGameEnd ends the game for it only when its
    // first argument claims draws. An assertion is used because the checks below mean nothing
    // without the mark.
    ASSERT_TRUE(board.drawn);
    cwd.clearLog();
    EXPECT_FALSE(game->checkGameEnd(false, true));
    EXPECT_EQ(cwd.log(), "");
    EXPECT_TRUE(game->checkGameEnd(true, true));
    EXPECT_EQ(cwd.log(), "1/2-1/2 {Draw by triple repetition}\n\n");

    // The half-move clock starts at 99, and the quiet rook move brings it to 100 plies, which is
    // fifty moves by each side.
    game->setBoardFromFen("4k3/8/8/8/8/8/8/R3K3 w - - 99 60");
    play(*game, { "a1a2" });
    ASSERT_TRUE(board.drawn);
    cwd.clearLog();
    EXPECT_FALSE(game->checkGameEnd(false, true));
    // The second argument governs the result text, not the verdict: with false the game still
    // counts as ended.
    EXPECT_TRUE(game->checkGameEnd(true, false));
    EXPECT_EQ(cwd.log(), "\n"); // no text, but the empty line
    EXPECT_TRUE(game->checkGameEnd(true, true));
    // The log was not cleared after the silent call, so its empty line still comes first.
    EXPECT_EQ(cwd.log(), "\n1/2-1/2 {Draw by 50 move rule}\n\n");
}

TEST_F(OneWorker, FindsMateStalemateAndBareMaterial)
{
    struct Case {
        const char* fen;
        const char* move;
        bool claimDraws;
        const char* logged; // nullptr: the game goes on
    };
    // The first move in each case makes the position to be judged. After b6c7 the queen covers a7,
    // b7 and b8 without attacking a8, which is stalemate; e1d2 takes the last pawn. The bishops on
    // d1 and b3 are both on light squares and draw, while h8 is dark, so that game goes on.
    const Case cases[] = {
        { "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", "d8h4", false, "0-1 {Black mates}\n" },
        { "k7/8/1Q6/8/8/8/8/7K w - - 0 1", "b6c7", false, "1/2-1/2 {Stalemate}\n" },
        { "4k3/8/8/8/8/8/3p4/3BK3 w - - 0 1", "e1d2", false, "1/2-1/2 {Draw by insufficient material}\n\n" },
        { "4k3/8/8/8/8/8/3p4/3BK3 w - - 0 1", "e1d2", true, "1/2-1/2 {Draw by insufficient material}\n\n" },
        // Only endings no mate can arise from end the game: a knight against a
        // bishop, or bishops on both colours, play on.
        { "4k3/8/8/8/8/2n5/3p4/3BK3 w - - 0 1", "e1d2", true, nullptr },
        { "4k2b/8/8/8/8/8/3p4/3BK3 w - - 0 1", "e1d2", true, nullptr },
        { "4k3/8/8/8/8/1b6/3p4/3BK3 w - - 0 1", "e1d2", false, "1/2-1/2 {Draw by insufficient material}\n\n" },
        // Bishop against bishop, but mate: the mate stands.
        { "7k/5K1b/3B4/4n3/8/8/8/8 w - - 0 1", "d6e5", false, "1-0 {White mates}\n" },
        { "4k3/8/8/8/8/8/3p4/3BK3 w - - 0 1", "e1e2", false, nullptr },
    };
    for (const Case& c : cases) {
        game->setBoardFromFen(c.fen);
        play(*game, { c.move });
        // Cleared after the move, so the comparison below sees just what checkGameEnd writes.
        cwd.clearLog();
        // Mate, stalemate and insufficient material need no claim, which is why most of these
        // cases end with claimDraws false. A null text stands for both a false return and an empty
        // log.
        EXPECT_EQ(game->checkGameEnd(c.claimDraws, true), c.logged != nullptr) << c.fen;
        EXPECT_EQ(cwd.log(), c.logged ? c.logged : "") << c.fen;
    }
}

TEST_F(OneWorker, WritesTheGameFileLayout)
{
    play(*game, { "e2e4", "e7e5", "g1f3" });
    std::vector<std::string> comments { "a comment" };
    cwd.clearLog();
    // The first flag puts the program's name in the White tag and the second in the Black tag; a
    // side without its flag gets an empty "[]".
    board.saveGame("g.pgn", false, true, &comments);
    // Each of White's moves is followed by a space, so a game that stops after White's move ends
    // in a space before the line break. The log gets the same move list.
    EXPECT_EQ(cwd.workDir().read("g.pgn"), "[]\n[Black \"Morvain v1.51\"]\n\n{a comment}\n\n1. e2e4 e7e5\n2. g1f3 \n");
    EXPECT_EQ(cwd.log(), "savegameg.pgn\n1. e2e4 e7e5\n2. g1f3 \n\n");
    game->newGame();
    // A null comment list is allowed, and a game without moves still gets both tag lines.
    board.saveGame("empty.pgn", false, false, nullptr);
    EXPECT_EQ(cwd.workDir().read("empty.pgn"), "[]\n[]\n\n\n");
}

TEST_F(OneWorker, SavesAndLoadsAGameSetUpFromFenWithComments)
{
    const std::string fen = "r3k2r/ppp2ppp/8/3pP3/8/8/PPP2PPP/R3K2R b KQkq - 4 17";
    game->setBoardFromFen(fen);
    // The five moves take in a double step, the en passant capture it allows, castling on both
    // sides and a plain pawn push, so the reload has to rebuild rights and counters as well as
    // pieces.
    play(*game, { "f7f5", "e5f6", "e8c8", "e1g1", "d5d4" });
    std::string fenAfter = board.toFen();
    uint64_t hashAfter = board.hashKey;
    std::vector<std::string> comments { "first", "", "{braced} and spaced " };
    board.saveGame("fen.pgn", true, false, &comments);
    EXPECT_EQ(cwd.workDir().read("fen.pgn"),
        "[White \"Morvain v1.51\"]\n[]\n[FEN \"" + fen
            + "\"]\n\n{first}\n{}\n{{braced} and spaced }\n\n"
              "1. f7f5 e5f6\n2. e8c8 e1g1\n3. d5d4 \n");

    // Clears away the played position, so that the equalities below can come only from the file.
    game->newGame();
    std::vector<std::string> loaded = game->loadGame("fen.pgn");
    // The empty comment, the inner braces and the trailing space must all survive, so the closing
    // brace that counts is the last one on the line, not the first.
    EXPECT_EQ(loaded, comments);
    EXPECT_EQ(board.toFen(), fenAfter);
    EXPECT_EQ(board.hashKey, hashAfter);
    EXPECT_EQ(board.historySize(), 5);
    EXPECT_FALSE(board.fromStartPosition);
}

TEST_F(OneWorker, LoadsHandEditedFiles)
{
    const testsupport::WorkDir& dir = cwd.workDir();
    // The text starts with a UTF-8 byte order mark, has Windows line ends, a tag of no use to the
    // loader and squares in capitals. None of these may stop the load.
    dir.write("upper.pgn", "\xEF\xBB\xBF[Event \"ignored\"]\r\n\r\n1. E2E4 E7E5\r\n2. G1F3\r\n");
    game->loadGame("upper.pgn");
    EXPECT_EQ(board.historySize(), 3);
    EXPECT_TRUE(board.fromStartPosition);
    EXPECT_EQ(board.lastMove()->toString(), "g1f3");
    // Errors are logged with their exception type in front, such as "std::runtime_error:", so the
    // absence of "std::" means that none was reported.
    EXPECT_EQ(cwd.log().find("std::"), std::string::npos) << cwd.log();

    // A file that cannot be read changes nothing.
    const std::string kept = board.toFen();
    game->loadGame("missing.pgn");
    EXPECT_EQ(board.toFen(), kept);
    EXPECT_EQ(board.historySize(), 3);
    EXPECT_NE(
        cwd.log().find("std::runtime_error: cannot open missing.pgn: No such file or directory\n"), std::string::npos)
        << cwd.log();
}

// A damaged file keeps the set-ups, moves and comments before the fault;
// the problem names the file, the line and the word.
TEST_F(OneWorker, LoadsADamagedFileUpToTheLineAtFault)
{
    struct Case {
        const char* content;
        std::vector<const char*> moves; // played, in order
        std::vector<std::string> comments;
        std::string problem; // after "damaged.pgn line "
    };
    const std::string loaded = ". The moves before it were loaded.";
    const Case cases[] = {
        { "[]\n[]\n\n{c}\n\n1. e2e4 e7e5\n2. g1f3 b8c\n", { "e2e4", "e7e5", "g1f3" }, { "c" },
            "7: \"b8c\" is not a legal move here" + loaded },
        { "1. e2e4 e7e6x\n2. d2d4 d7d5\n", { "e2e4" }, {}, "1: \"e7e6x\" is not a legal move here" + loaded },
        { "{a}\n1. e2e4 e7e5\n{b}\n2.\n{c}\n", { "e2e4", "e7e5" }, { "a", "b" },
            "4: no move after the move number in \"2.\"" + loaded },
        { "{a}\n1. e2e4\n[FEN \"]\n", { "e2e4" }, { "a" }, "3: the FEN tag is too short" + loaded },
        { "1. e2e4 e7e5\n[FEN \"8/8/8 w - - 0 1\"]\n2. g1f3\n", { "e2e4", "e7e5" }, {},
            "2: bad FEN: the board field has 3 rows, not 8" + loaded },
        { "1. e2e4 e7e5\n2. e4e5 e5e4\n", { "e2e4", "e7e5" }, {}, "2: \"e4e5\" is not a legal move here" + loaded },
        // Moves in algebraic notation get a word on the form the file needs.
        { "1. d2d4 e5\n", { "d2d4" }, {},
            "1: \"e5\" is not a legal move here" + loaded + " Moves are read in coordinate form (e2e4)." },
        { "1. e2e4 e7e5\nNf3\n", { "e2e4", "e7e5" }, {},
            "2: no move after the move number in \"Nf3\"" + loaded + " Moves are read in coordinate form (e2e4)." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        cwd.workDir().write("damaged.pgn", c.content);
        game->newGame();
        // A different game and an old comment are in place beforehand, so the test also shows that
        // loading replaces both rather than adding to them.
        play(*game, { "d2d4" });
        cwd.clearLog();
        GameRecord record = GameRecord::read("damaged.pgn");
        std::vector<std::string> comments { "left over" };
        // This overload returns the problem as text and keeps what was read before it. The one
        // taking a file name, used further down, writes that text to the log.
        EXPECT_EQ(game->loadGame(record, comments), "damaged.pgn line " + c.problem);
        EXPECT_EQ(comments, c.comments);
        std::vector<std::string> played;
        for (const Move& move : board.historyCopy())
            played.push_back(move.toString());
        // The expected moves are C strings, so they are copied into std::string first; the
        // comparison is then by content and not by pointer.
        EXPECT_EQ(played, std::vector<std::string>(c.moves.begin(), c.moves.end()));
        EXPECT_TRUE(board.fromStartPosition);
        // The problem is the caller's to show.
        EXPECT_EQ(cwd.log(), "loadgamedamaged.pgn\n\n");

        // The console's load reports it.
        game->loadGame("damaged.pgn");
        // The log was not cleared in between, so the entry of the first load stands before that of
        // the second.
        EXPECT_EQ(cwd.log(), "loadgamedamaged.pgn\n\nloadgamedamaged.pgn\n\ndamaged.pgn line " + c.problem + "\n");
        EXPECT_EQ(board.historySize(), static_cast<int>(c.moves.size()));
    }
}

// The word on coordinate form is added exactly when the bad word reads as
// algebraic notation.
TEST_F(OneWorker, TellsWhenABadMoveLooksAlgebraic)
{
    // Each word is tried as White's second move after e2e4 e7e5. "e2e5" has coordinate form and
    // fails just because e2 is empty, so it gets no hint; "Ni3" and "e9" name squares off the
    // board, and "de5" lacks the capture sign.
    const std::pair<const char*, bool> words[] = { { "e5", true }, { "exd5", true }, { "Nf3", true }, { "Nbd7", true },
        { "R1e2", true }, { "Qh4e1", true }, { "Qxe7+", true }, { "e8=Q", true }, { "exd8N", true }, { "O-O", true },
        { "O-O-O#", true }, { "0-0", true }, { "Nf3!?", true }, { "e2e5", false }, { "e7e8q", false },
        { "e7e8Q", false }, { "b8c", false }, { "xe", false }, { "Ni3", false }, { "e9", false }, { "Kxe", false },
        { "dxe", false }, { "de5", false } };
    for (const auto& [word, algebraic] : words) {
        cwd.workDir().write("word.pgn", std::string("1. e2e4 e7e5\n2. ") + word + "\n");
        std::vector<std::string> comments;
        std::string problem = game->loadGame(GameRecord::read("word.pgn"), comments);
        EXPECT_EQ(problem.ends_with(" Moves are read in coordinate form (e2e4)."), algebraic)
            << word << ": " << problem;
    }
}

TEST_F(OneWorker, LoadsBenchRecords)
{
    const testsupport::WorkDir& dir = cwd.workDir();
    // A record is eight ranks from the eighth down, a line of castling rights and two blank lines,
    // eleven lines in all, after a header of two lines.
    std::string record0 = "r . . . k . . r\np p p . . p p p\n. . . . . . . .\n. . . p P . . .\n"
                          ". . . . . . . .\n. . . . . . . .\nP P P . . P P P\nR . . . K . . R\nKQ\n\n\n";
    // The last record may stop right after its rights line, without the two blank lines.
    std::string record1 = ". . . . k . . .\n. . . . . . . .\n. . . . . . . .\n. . . . . . . .\n"
                          ". . . . . . . .\n. . . . . . . .\n. . . . . . . .\n. . . . K . . Q\n-\n";
    dir.write("small.bench", "header\nheader\n" + record0 + record1);
    game->loadBoard("small.bench", 0);
    // The record has no side to move, en passant file or counters, so the board gets White to
    // move, none, 0 and 1.
    EXPECT_EQ(board.toFen(), "r3k2r/ppp2ppp/8/3pP3/8/8/PPP2PPP/R3K2R w KQ - 0 1");
    game->loadBoard("small.bench", 1);
    EXPECT_EQ(board.toFen(), "4k3/8/8/8/8/8/8/4K2Q w - - 0 1");
    // One index just past the end, one negative, and one so large that multiplying it by the
    // eleven lines of a record exceeds a 32-bit int. The check after the short file shows that
    // record 1 is still on the board.
    for (int index : { 2, -1, 2000000000 })
        game->loadBoard("small.bench", index);
    dir.write("short.bench", "h\nh\nr . . . k\n");
    game->loadBoard("short.bench", 0);
    EXPECT_EQ(board.toFen(), "4k3/8/8/8/8/8/8/4K2Q w - - 0 1");
}

// A board no game can be played on is refused whole, as a FEN of it would be.
TEST_F(OneWorker, RefusesBenchBoardsThatCannotBePlayed)
{
    const std::string empty = ". . . . . . . .\n";
    // Builds one record in which just the outer ranks vary. The "-" stands for no castling rights,
    // so a refusal comes from the pieces alone.
    auto record = [&](const std::string& rank8, const std::string& rank1) {
        return rank8 + "\n" + empty + empty + empty + empty + empty + empty + rank1 + "\n-\n\n\n";
    };
    struct Case {
        const char* name;
        std::string rank8, rank1;
    };
    // In the last case the rook on e1 attacks the king on e8 along an open file. Bench boards have
    // White to move, so the king could be captured at once.
    const Case cases[] = {
        { "no black king", ". . . . . . . .", ". . . . K . . ." },
        { "no kings", ". . . . . . . .", ". . . . . . . ." },
        { "two white kings", ". . . . k . . .", "K . . . K . . ." },
        { "two black kings", "k . . . k . . .", ". . . . K . . ." },
        { "pawn on the last rank", "P . . . k . . .", ". . . . K . . ." },
        { "pawn on the first rank", ". . . . k . . .", "p . . . K . . ." },
        { "Black in check, White to move", ". . . . k . . .", "K . . . R . . ." },
    };
    const testsupport::WorkDir& dir = cwd.workDir();
    game->setBoardFromFen("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
    const std::string kept = board.toFen();
    for (const Case& c : cases) {
        dir.write("bad.bench", "h\nh\n" + record(c.rank8, c.rank1));
        game->loadBoard("bad.bench", 0);
        EXPECT_EQ(board.toFen(), kept) << c.name;
        EXPECT_NE(cwd.log().find("bench record 0 of bad.bench cannot be played"), std::string::npos) << c.name;
    }
}

// The shipped bench file holds the start position and four of the usual
// move-generator positions.
TEST_F(OneWorker, LoadsTheShippedBenchPositions)
{
    const char* const fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 0 1",
    };
    // The path is built from the source folder because the test runs inside its own working
    // directory.
    const std::string file = testsupport::sourceDir() + "/Morvain.bench";
    for (int i = 0; i < 5; ++i) {
        game->loadBoard(file, i);
        EXPECT_EQ(board.toFen(), fens[i]) << i;
    }
    game->loadBoard(file, 5);
    EXPECT_EQ(board.toFen(), fens[4]) << "there is no sixth record";
}

// A save that fails says why, leaves the earlier file as it was and no
// temporary file behind; saveGame reports what writeGame throws.
struct SaveFailure {
    const char* name;
    std::string fileName;
    std::function<void()> prepare; // in the working directory
    std::string message;
    bool sizeLimited = false; // writes past 40 bytes fail, as on a full disk
    bool needsPermissions = false; // root writes through file permissions
};

// GoogleTest finds this function by the argument's type and uses it to print the parameter;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const SaveFailure& c, std::ostream* os)
{
    *os << c.name;
}

class FailedSave : public testing::TestWithParam<SaveFailure> {
protected:
    InWorkDir cwd;
    std::unique_ptr<Game> game = makeGame(1);
};

// Writes past 40 bytes fail while it lives, to every file.
class FileSizeLimit {
public:
    FileSizeLimit()
    {
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with "File too large", so it has to be set before the limit drops.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        // Lowers just the soft limit. The hard limit stays as it was, so the destructor can raise
        // the soft one again without special rights.
        small.rlim_cur = 40;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
    // A copy would restore the limit in its own destructor while the first object still counts on
    // it.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved {};
};

// The names in the folder of the file, but the log's.
std::set<std::string> namesBeside(const std::string& fileName)
{
    std::filesystem::path path(fileName);
    // A bare file name has an empty parent path, which cannot be listed, so "." takes its place.
    std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::set<std::string> names;
    std::error_code ignored;
    // The overload with an error code gives false instead of throwing when the folder is absent or
    // is a plain file, and the set of names then stays empty.
    if (std::filesystem::is_directory(folder, ignored))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename() != "Morvain.log")
                names.insert(entry.path().filename().string());
    return names;
}

TEST_P(FailedSave, NamesTheReasonAndKeepsTheEarlierFile)
{
    const SaveFailure& c = GetParam();
    if (c.needsPermissions && ::geteuid() == 0)
        GTEST_SKIP() << "root writes through file permissions";
    // Ten plies make five move lines of 13 bytes, 65 in all, so the file is sure to pass the
    // 40-byte limit.
    play(*game, { "e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1", "f8e7" });
    c.prepare();
    std::set<std::string> before = namesBeside(c.fileName);
    std::string earlier = cwd.workDir().read(c.fileName);
    Position& board = game->getPosition(0);
    // The same failure is met twice: writeGame must throw with the exact message, then saveGame
    // must catch it and log it.
    for (bool thrown : { true, false }) {
        cwd.clearLog();
        {
            // Being optional, the limit exists just for the case that asks for it, and the inner
            // block lifts it before the files are examined.
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimited)
                limit.emplace();
            if (thrown) {
                try {
                    board.writeGame(c.fileName, false, false, nullptr);
                    ADD_FAILURE() << "no error";
                } catch (const std::runtime_error& error) {
                    EXPECT_EQ(std::string(error.what()), c.message);
                }
            } else {
                board.saveGame(c.fileName, false, false, nullptr);
            }
        }
        EXPECT_EQ(cwd.workDir().read(c.fileName), earlier);
        EXPECT_EQ(namesBeside(c.fileName), before) << "no temporary file is left";
        // The size limit holds for the log as well.
        if (!thrown && !c.sizeLimited) {
            EXPECT_NE(cwd.log().find("std::runtime_error: " + c.message + "\n"), std::string::npos) << cwd.log();
        }
    }
    // So that the working directory can be removed.
    std::error_code ignored;
    // Entries cannot be removed from a folder without write permission. The other cases have no
    // such folder, and the error code keeps this call from throwing there.
    std::filesystem::permissions("locked", std::filesystem::perms::owner_all, ignored);
}

// The verb in each message tells the stage that failed: "create" for opening the new file, "write"
// for filling it, "replace" for putting it over the target. The preparations are stored as
// functions because they must run inside the test's working directory. Each name becomes part of a
// test name, so it must stay free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, FailedSave,
    testing::Values(SaveFailure { "FileTooLarge", "g.pgn", [] { std::ofstream("g.pgn") << "an earlier game\n"; },
                        "cannot write g.pgn: File too large", true },
        SaveFailure { "NoSuchFolder", "absent/g.pgn", [] {}, "cannot create absent/g.pgn: No such file or directory" },
        SaveFailure { "FileInTheFoldersPlace", "plain/g.pgn", [] { std::ofstream("plain") << "x"; },
            "cannot create plain/g.pgn: Not a directory" },
        SaveFailure { "FolderInTheFilesPlace", "taken.pgn", [] { std::filesystem::create_directory("taken.pgn"); },
            "cannot replace taken.pgn: Is a directory" },
        SaveFailure { "ReadOnlyFolder", "locked/g.pgn",
            [] {
                std::filesystem::create_directory("locked");
                // The earlier file has to be written before the folder loses its write permission.
                std::ofstream("locked/g.pgn") << "an earlier game\n";
                ::chmod("locked", 0555);
            },
            "cannot create locked/g.pgn: Permission denied", false, true }),
    [](const auto& p) { return std::string(p.param.name); });

class FourWorkers : public testing::Test {
protected:
    InWorkDir cwd;
    std::unique_ptr<Game> game = makeGame(4);
};

TEST_F(FourWorkers, StayInStepThroughEveryBroadcastAndRefusal)
{
    ASSERT_EQ(game->workerCount(), 4);
    EXPECT_TRUE(workersInStep(*game));
    play(*game, { "e2e4", "d7d5", "e4e5", "f7f5" });
    EXPECT_TRUE(workersInStep(*game));
    // Black's f7f5 passed the white pawn on e5, so the en passant file is f, counted from 0 as 5.
    EXPECT_EQ(game->getPosition(0).enPassantFile(), 5);

    // Checks a change that must be refused as a whole: it throws, position 0 keeps its FEN, and
    // the workers still agree. A broadcast that failed halfway would break the last check.
    auto refused = [&](auto&& change) {
        std::string fen = game->getPosition(0).toFen();
        EXPECT_ANY_THROW(change());
        EXPECT_EQ(game->getPosition(0).toFen(), fen);
        EXPECT_TRUE(workersInStep(*game));
    };
    // Castling rights are four bits, 0 to 15, so 16 and -1 are the nearest values outside. For the
    // en passant file -1 is valid and means none, which makes -2 and 8 the nearest bad ones.
    refused([&] { game->setCastlingFlags(16); });
    refused([&] { game->setCastlingFlags(-1); });
    refused([&] { game->setEnPassantFile(8); });
    refused([&] { game->setEnPassantFile(-2); });
    refused([&] { game->setField(8, 0, 'Q'); });
    refused([&] { game->setField(0, -1, 'Q'); });
    refused([&] { game->setSideToMove(2); });
    refused([&] { game->setBoardFromFen("8/8/8 w - - 0 1"); });
    refused([&] { game->setBoardFromFen("rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"); });

    refused([&] { game->setEnPassantFile(0); }); // no pawn made a double step there
    game->setEnPassantFile(-1);
    EXPECT_TRUE(workersInStep(*game));
    // The d pawn made its double step two plies before f7f5, yet the file is accepted: what counts
    // is how the pawns stand, not which move was last.
    game->setEnPassantFile(3);
    EXPECT_TRUE(workersInStep(*game));
    game->setSideToMove(1);
    EXPECT_TRUE(workersInStep(*game));
    game->setCastlingFlags(5);
    EXPECT_TRUE(workersInStep(*game));
    game->setField(4, 3, 'q');
    EXPECT_TRUE(workersInStep(*game));
    // An edit starts the history again: nothing to take back.
    refused([&] { game->unmakeMove(); });
}

// Games saved by other programs end with their result: the moves before it
// load on every worker, nothing after it is read.
TEST_F(FourWorkers, LoadGamesEndingWithAResult)
{
    struct Case {
        const char* content;
        int plies;
    };
    const Case cases[] = {
        { "1. e2e4 e7e5\n1-0\n", 2 },
        { "1. e2e4 e7e5\n2. g1f3 0-1\n", 3 },
        { "1. e2e4 e7e5 1/2-1/2\n", 2 },
        { "[Result \"*\"]\n\n1. e2e4 e7e5\n2. g1f3 b8c6\n*\n", 4 },
        { "1. e2e4 e7e5\n1-0 {White wins}\n\n[White \"next game\"]\n1. d2d4 d7d5\n", 2 },
        { "1. e2e4 e7e5\n2. g1f3 * e4e5\n3. a2a3 a7a6\n", 3 },
    };
    for (const Case& c : cases) {
        cwd.workDir().write("other.pgn", c.content);
        game->newGame();
        game->loadGame("other.pgn");
        EXPECT_EQ(game->getPosition(0).historySize(), c.plies) << c.content;
        EXPECT_TRUE(workersInStep(*game)) << c.content;
        EXPECT_EQ(cwd.log().find("std::"), std::string::npos) << c.content << cwd.log();
    }
}

TEST_F(FourWorkers, StayInStepThroughFilesAndTakeBacks)
{
    const testsupport::WorkDir& dir = cwd.workDir();
    dir.write("good.pgn", "[]\n[]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n{c}\n\n1. e2e4 e8d7\n2. e1d2\n");
    dir.write("bad.pgn", "1. e2e4 e7e5\n2. g1f3\n3.\n");
    EXPECT_EQ(game->loadGame("good.pgn"), std::vector<std::string> { "c" });
    EXPECT_TRUE(workersInStep(*game));
    EXPECT_EQ(game->getPosition(0).historySize(), 3);
    // Every worker keeps the same moves before the fault.
    game->loadGame("bad.pgn");
    EXPECT_EQ(game->getPosition(0).historySize(), 3);
    EXPECT_TRUE(workersInStep(*game));
    // Here the fault is the second move of a pair. White's g1f3 before it must stay on each
    // worker, giving three plies.
    dir.write("bad-in-line.pgn", "1. e2e4 e7e5\n2. g1f3 g8g6\n");
    std::vector<std::string> comments;
    EXPECT_FALSE(game->loadGame(GameRecord::read("bad-in-line.pgn"), comments).empty());
    EXPECT_EQ(game->getPosition(0).historySize(), 3);
    EXPECT_TRUE(workersInStep(*game));
    // Nothing to take: refused before any worker changes.
    dir.write("nothing.pgn", "{c}\n1. e4 e5\n");
    comments = { "kept" };
    // The first move word already fails and there is no set-up before it, so this load throws
    // instead of returning a problem; the comment {c} alone does not count as something loaded.
    // The caller's comments and the board stay untouched.
    EXPECT_THROW(game->loadGame(GameRecord::read("nothing.pgn"), comments), std::runtime_error);
    EXPECT_EQ(comments, std::vector<std::string> { "kept" });
    EXPECT_EQ(game->getPosition(0).historySize(), 3);
    EXPECT_TRUE(workersInStep(*game));
    // Takes back the three plies left by bad-in-line.pgn, comparing the workers after each. The
    // fourth attempt finds an empty history and throws.
    for (int i = 0; i < 3; ++i) {
        game->unmakeMove();
        EXPECT_TRUE(workersInStep(*game));
    }
    EXPECT_THROW(game->unmakeMove(), std::invalid_argument);
    EXPECT_TRUE(workersInStep(*game));
    game->clear();
    EXPECT_TRUE(workersInStep(*game));
    game->newGame();
    EXPECT_TRUE(workersInStep(*game));
}

} // namespace
