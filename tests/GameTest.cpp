// The Game driven in-process: SAN reading, the end of the game, the game file
// and the broadcasts that keep every worker position equal to position 0.
#include "GameTestSupport.h"

#include "MoveGenerator.h"

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

using gametest::InWorkDir;
using gametest::makeGame;
using gametest::play;
using gametest::workersInStep;
using testsupport::lines;

namespace {

// The member order matters. The working directory comes first, so it exists before the game is
// built and outlasts it, and the two references are bound only after the game they point into.
class OneWorker : public testing::Test {
protected:
    InWorkDir cwd;
    std::unique_ptr<Game> game = makeGame(1);
    Position& board = game->getPosition(0);
    MoveGenerator& generator = game->getMoveGenerator(0);
};

// One SAN text to read in one position, with the coordinate text it should give.
struct SanCase {
    const char* fen; // nullptr: the start position
    const char* san;
    const char* expected; // nullptr: none
};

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
        if (c.fen)
            game->setBoardFromFen(c.fen);
        else
            game->newGame();
        // With play false the position must come back unchanged, found move or not, so its FEN is
        // taken here and compared after the call.
        std::string before = board.toFen();
        std::optional<std::string> result = Game::parseSan(board, generator, c.san, false);
        // The message in the second branch dereferences the result, which is sound because a
        // failed expectation is the only case that evaluates it, and then a value is present.
        if (c.expected)
            EXPECT_EQ(result.value_or("none"), c.expected) << c.san;
        else
            EXPECT_FALSE(result.has_value()) << c.san << " gave " << *result;
        EXPECT_EQ(board.toFen(), before) << c.san;
    }
    // Text too short to read is an error and throws, unlike a readable text that fits no legal
    // move, which gives an empty result.
    EXPECT_THROW(Game::parseSan(board, generator, "", false), std::invalid_argument);
    EXPECT_THROW(Game::parseSan(board, generator, "Q+", false), std::invalid_argument);
}

TEST_F(OneWorker, PlaysSanMovesOnlyWhenTheyAreLegal)
{
    // With play true the move is made on the board itself, so Black is to move afterwards and the
    // history holds one entry.
    EXPECT_EQ(Game::parseSan(board, generator, "e4", true).value_or("none"), "e2e4");
    EXPECT_EQ(board.historySize(), 1);
    // Castling that is not legal gives nothing and plays nothing.
    EXPECT_FALSE(Game::parseSan(board, generator, "O-O", true).has_value());
    EXPECT_EQ(board.historySize(), 1);
    game->setBoardFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(Game::parseSan(board, generator, "O-O", true).value_or("none"), "e1g1");
    // File 5, rank 0 is f1: castling has to bring the rook over from h1 as well as move the king.
    EXPECT_EQ(board.pieceCharAt(5, 0), 'R');
}

TEST_F(OneWorker, ClaimsRepetitionAndFiftyMovesOnlyWhenAsked)
{
    // Both knights go out and home twice, so the start position stands on the board after 0, 4 and
    // 8 half-moves, which is its third occurrence.
    play(*game, { "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8" });
    ASSERT_TRUE(board.drawn);
    cwd.clearLog();
    // The position is already marked as drawn, but without a claim the game goes on and nothing is
    // written, not even when asked to announce.
    EXPECT_FALSE(game->checkGameEnd(false, true));
    EXPECT_EQ(cwd.log(), "");
    EXPECT_TRUE(game->checkGameEnd(true, true));
    EXPECT_EQ(cwd.log(), "1/2-1/2 {Draw by triple repetition}\n\n");

    // The half-move clock starts at 99, and a rook move that captures nothing brings it to the 100
    // half-moves of the rule.
    game->setBoardFromFen("4k3/8/8/8/8/8/8/R3K3 w - - 99 60");
    play(*game, { "a1a2" });
    ASSERT_TRUE(board.drawn);
    cwd.clearLog();
    EXPECT_FALSE(game->checkGameEnd(false, true));
    EXPECT_TRUE(game->checkGameEnd(true, false));
    EXPECT_EQ(cwd.log(), "\n"); // no text, but the empty line
    EXPECT_TRUE(game->checkGameEnd(true, true));
    // The log was not cleared since the silent call, so its empty line still stands before the
    // announced result.
    EXPECT_EQ(cwd.log(), "\n1/2-1/2 {Draw by 50 move rule}\n\n");
}

TEST_F(OneWorker, FindsMateStalemateAndBareMaterial)
{
    // logged is the exact log text expected, line ends included: mate and stalemate close with one
    // newline, the draws with an additional empty line.
    struct Case {
        const char* fen;
        const char* move;
        bool claimDraws;
        const char* logged; // nullptr: the game goes on
    };
    // In the material cases the king takes the pawn on d2, which leaves only the pieces in
    // question. The bishop on d1 stands on a light square, as does one on b3, so that pair is
    // drawn; one on h8 stands on a dark square, so play goes on. The last case leaves the pawn on
    // the board, and a pawn is enough to continue.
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
        // Cleared after the set-up and the move, so that the log holds only what the end check
        // writes.
        cwd.clearLog();
        EXPECT_EQ(game->checkGameEnd(c.claimDraws, true), c.logged != nullptr) << c.fen;
        EXPECT_EQ(cwd.log(), c.logged ? c.logged : "") << c.fen;
    }
}

TEST_F(OneWorker, WritesTheGameFileLayout)
{
    play(*game, { "e2e4", "e7e5", "g1f3" });
    std::vector<std::string> comments { "a comment" };
    cwd.clearLog();
    // The two flags choose whose name tag is filled in, White's first and then Black's. A false
    // flag leaves an empty "[]" in that place.
    board.saveGame("g.pgn", false, true, &comments);
    // Moves are written in coordinate text, two to a number. The unpaired third move leaves a
    // trailing blank on its line.
    EXPECT_EQ(cwd.workDir().read("g.pgn"), "[]\n[Black \"Morvain v1.51\"]\n\n{a comment}\n\n1. e2e4 e7e5\n2. g1f3 \n");
    EXPECT_EQ(cwd.log(), "savegameg.pgn\n1. e2e4 e7e5\n2. g1f3 \n\n");
    game->newGame();
    board.saveGame("empty.pgn", false, false, nullptr);
    // Without comments and moves, the two empty tags and the blank lines remain.
    EXPECT_EQ(cwd.workDir().read("empty.pgn"), "[]\n[]\n\n\n");
}

TEST_F(OneWorker, SavesAndLoadsAGameSetUpFromFenWithComments)
{
    const std::string fen = "r3k2r/ppp2ppp/8/3pP3/8/8/PPP2PPP/R3K2R b KQkq - 4 17";
    game->setBoardFromFen(fen);
    // The moves cover the special cases: e5f6 captures en passant after the double step f7f5,
    // Black castles long and White castles short.
    play(*game, { "f7f5", "e5f6", "e8c8", "e1g1", "d5d4" });
    std::string fenAfter = board.toFen();
    uint64_t hashAfter = board.hashKey;
    // An empty comment, inner braces and a trailing blank must all survive, so loading may take
    // off only the outermost pair of braces.
    std::vector<std::string> comments { "first", "", "{braced} and spaced " };
    board.saveGame("fen.pgn", true, false, &comments);
    // Black is to move in the FEN, yet numbering starts at 1 with Black's move in the first
    // column.
    EXPECT_EQ(cwd.workDir().read("fen.pgn"),
        "[White \"Morvain v1.51\"]\n[]\n[FEN \"" + fen
            + "\"]\n\n{first}\n{}\n{{braced} and spaced }\n\n"
              "1. f7f5 e5f6\n2. e8c8 e1g1\n3. d5d4 \n");

    // Setting up a new game first makes sure that the position compared below comes from the file.
    game->newGame();
    std::vector<std::string> loaded = game->loadGame("fen.pgn");
    EXPECT_EQ(loaded, comments);
    // The file holds the set-up and the moves, not the final position, so all five moves must be
    // replayed to arrive at the same FEN and hash.
    EXPECT_EQ(board.toFen(), fenAfter);
    EXPECT_EQ(board.hashKey, hashAfter);
    EXPECT_EQ(board.historySize(), 5);
    EXPECT_FALSE(board.fromStartPosition);
}

TEST_F(OneWorker, LoadsHandEditedFilesAndRefusesBrokenOnesWhole)
{
    const testsupport::WorkDir& dir = cwd.workDir();
    // Capital letters, carriage returns and a tag without meaning for the set-up must not disturb
    // the reading of the three moves.
    dir.write("upper.pgn", "[Event \"ignored\"]\r\n\r\n1. E2E4 E7E5\r\n2. G1F3\r\n");
    game->loadGame("upper.pgn");
    EXPECT_EQ(board.historySize(), 3);
    // No FEN tag was given, so the game counts as played from the start position.
    EXPECT_TRUE(board.fromStartPosition);
    EXPECT_EQ(board.lastMove()->toString(), "g1f3");

    const std::string kept = board.toFen();
    for (const char* content : { "1. e2e4 e7e5\n1-0\n", // a result line has no move
             "1. e2e4 e7e5\n2. e4e5 e5e4\n", // an illegal move
             "[FEN \"]\n", // a FEN tag too short
             "[FEN \"8/8/8 w - - 0 1\"]\n" }) { // too few rows
        dir.write("broken.pgn", content);
        EXPECT_TRUE(game->loadGame("broken.pgn").empty()) << content;
        EXPECT_EQ(board.toFen(), kept) << content;
        EXPECT_EQ(board.historySize(), 3) << content;
    }
    game->loadGame("missing.pgn");
    EXPECT_EQ(board.toFen(), kept);
}

TEST_F(OneWorker, LoadsBenchRecords)
{
    // A record is eight rows from rank 8 down to rank 1, with a dot for an empty square, then a
    // line of castling rights. Two empty lines follow record 0, making eleven lines in all; the
    // last record does without them.
    const testsupport::WorkDir& dir = cwd.workDir();
    std::string record0 = "r . . . k . . r\np p p . . p p p\n. . . . . . . .\n. . . p P . . .\n"
                          ". . . . . . . .\n. . . . . . . .\nP P P . . P P P\nR . . . K . . R\nKQ\n\n\n";
    std::string record1 = ". . . . k . . .\n. . . . . . . .\n. . . . . . . .\n. . . . . . . .\n"
                          ". . . . . . . .\n. . . . . . . .\n. . . . . . . .\n. . . . K . . Q\n-\n";
    // Two header lines stand before record 0.
    dir.write("small.bench", "header\nheader\n" + record0 + record1);
    game->loadBoard("small.bench", 0);
    // The rights come from the record's own line: "KQ" gives them to White alone, though Black's
    // king and rooks are at home too. White is to move.
    EXPECT_EQ(board.toFen(), "r3k2r/ppp2ppp/8/3pP3/8/8/PPP2PPP/R3K2R w KQ - 0 1");
    game->loadBoard("small.bench", 1);
    EXPECT_EQ(board.toFen(), "4k3/8/8/8/8/8/8/4K2Q w - - 0 1");
    // Index 2 is one past the last record and -1 lies before the first. At eleven lines a record,
    // 2000000000 would lead to a line number beyond a 32-bit integer.
    for (int index : { 2, -1, 2000000000 })
        game->loadBoard("small.bench", index);
    dir.write("short.bench", "h\nh\nr . . . k\n");
    game->loadBoard("short.bench", 0);
    // Still record 1: neither the bad indexes nor the file that breaks off in its first row
    // changed the board.
    EXPECT_EQ(board.toFen(), "4k3/8/8/8/8/8/8/4K2Q w - - 0 1");
}

TEST_F(OneWorker, FailedSaveKeepsTheEarlierFile)
{
    cwd.workDir().write("g.pgn", "an earlier game\n");
    // Ten half-moves fill five lines of 13 or so characters, enough to pass the 40-byte limit set
    // below.
    play(*game, { "e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1", "f8e7" });
    // Writes past 40 bytes fail, so the save fails half way.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered. An unprivileged process may raise that again up to the hard
    // limit, but could not restore a lowered hard limit.
    rlimit small = saved;
    small.rlim_cur = 40;
    setrlimit(RLIMIT_FSIZE, &small);
    board.saveGame("g.pgn", false, false, nullptr);
    // Restored before the checks, because the limit holds for every file the process writes.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(cwd.workDir().read("g.pgn"), "an earlier game\n");
    // Counts names that begin with "g.pgn", so a leftover whose name extends the target's would be
    // counted along with the file itself.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        files += entry.path().filename().string().rfind("g.pgn", 0) == 0;
    EXPECT_EQ(files, 1) << "no temporary file is left";

    // A directory in the file's place cannot be replaced either.
    std::filesystem::create_directory("taken.pgn");
    board.saveGame("taken.pgn", false, false, nullptr);
    EXPECT_TRUE(std::filesystem::is_directory("taken.pgn"));
    EXPECT_NE(cwd.log().find("cannot replace taken.pgn"), std::string::npos) << cwd.log();
}

// The same set-up with four workers, for the tests that compare the copies with each other.
class FourWorkers : public testing::Test {
protected:
    InWorkDir cwd;
    std::unique_ptr<Game> game = makeGame(4);
};

TEST_F(FourWorkers, StayInStepThroughEveryBroadcastAndRefusal)
{
    ASSERT_EQ(game->workerCount(), 4);
    EXPECT_EQ(Game::ProcessorsCount, 4);
    EXPECT_TRUE(workersInStep(*game));
    // Black's last move is a double step that lands beside the white pawn on e5, so the f-file,
    // number 5, is open to en passant.
    play(*game, { "e2e4", "d7d5", "e4e5", "f7f5" });
    EXPECT_TRUE(workersInStep(*game));
    EXPECT_EQ(game->getPosition(0).enPassantFile(), 5);

    // Expects the change to throw and to leave no trace. The FEN shows that position 0 is
    // unchanged, and the comparison of the workers extends this to the other copies.
    auto refused = [&](auto&& change) {
        std::string fen = game->getPosition(0).toFen();
        EXPECT_ANY_THROW(change());
        EXPECT_EQ(game->getPosition(0).toFen(), fen);
        EXPECT_TRUE(workersInStep(*game));
    };
    // The values tried lie just outside the accepted ranges, at the upper or the lower end.
    refused([&] { game->setCastlingFlags(16); });
    refused([&] { game->setCastlingFlags(-1); });
    refused([&] { game->setEnPassantFile(8); });
    refused([&] { game->setEnPassantFile(-2); });
    refused([&] { game->setField(8, 0, 'Q'); });
    refused([&] { game->setField(0, -1, 'Q'); });
    refused([&] { game->setSideToMove(2); });
    refused([&] { game->setBoardFromFen("8/8/8 w - - 0 1"); });
    // The third row claims nine squares.
    refused([&] { game->setBoardFromFen("rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"); });

    refused([&] { game->setEnPassantFile(0); }); // no pawn made a double step there
    game->setEnPassantFile(-1);
    EXPECT_TRUE(workersInStep(*game));
    // Black's d-pawn stands on d5 with d6 and d7 empty behind it, so file 3 is accepted, while
    // file 0, whose pawn is still on a7, was refused.
    game->setEnPassantFile(3);
    EXPECT_TRUE(workersInStep(*game));
    game->setSideToMove(1);
    EXPECT_TRUE(workersInStep(*game));
    game->setCastlingFlags(5);
    EXPECT_TRUE(workersInStep(*game));
    // File 4, rank 3 is e4, the square the white pawn left when it went on to e5.
    game->setField(4, 3, 'q');
    EXPECT_TRUE(workersInStep(*game));
    // An edit starts the history again: nothing to take back.
    refused([&] { game->unmakeMove(); });
}

TEST_F(FourWorkers, StayInStepThroughFilesAndTakeBacks)
{
    const testsupport::WorkDir& dir = cwd.workDir();
    // Brings together empty tags, a set-up, a comment and moves with an odd count, all of which
    // must reach each of the four workers.
    dir.write("good.pgn", "[]\n[]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n{c}\n\n1. e2e4 e8d7\n2. e1d2\n");
    dir.write("bad.pgn", "1. e2e4 e7e5\n2. g1f3 g8g6\n");
    EXPECT_EQ(game->loadGame("good.pgn"), std::vector<std::string> { "c" });
    EXPECT_TRUE(workersInStep(*game));
    EXPECT_EQ(game->getPosition(0).historySize(), 3);
    std::string fen = game->getPosition(0).toFen();
    game->loadGame("bad.pgn");
    EXPECT_EQ(game->getPosition(0).toFen(), fen);
    EXPECT_TRUE(workersInStep(*game));
    for (int i = 0; i < 3; ++i) {
        game->unmakeMove();
        EXPECT_TRUE(workersInStep(*game));
    }
    // The history is empty again, so one more take-back must throw and leave the workers alike.
    EXPECT_THROW(game->unmakeMove(), std::invalid_argument);
    EXPECT_TRUE(workersInStep(*game));
    game->clear();
    EXPECT_TRUE(workersInStep(*game));
    game->newGame();
    EXPECT_TRUE(workersInStep(*game));
}

} // namespace
