// The bit-board generator: list order, capture lists, castling, ordering
// scores from the tables and from the static exchange, the legality filter.
#include "BitBoardMoveGenerator.h"
#include "BitBoardPosition.h"
#include "BoardStructures.h"

#include <gtest/gtest.h>

#include <map>

using namespace boardtest;

namespace {

// The helpers load the FEN into the fixture's shared position and leave it there, so a test can
// still inspect the board after the call, as the castling test does with its rights.
class Generator : public BitBoardTest {
protected:
    std::vector<std::string> texts(const char* fen, bool capturesOnly, bool pseudoLegal)
    {
        position.setBoardFromFen(fen);
        MoveList list;
        generator.generateMoves(list, capturesOnly, pseudoLegal, false);
        std::vector<std::string> result;
        for (const Move& move : list)
            result.push_back(move.toString());
        return result;
    }
    // The score of one listed move.
    int score(const char* fen, const char* text, bool withScores, bool pseudoLegal = true)
    {
        position.setBoardFromFen(fen);
        MoveList list;
        // With withScores off the score comes from the ordering tables, with it on from the static
        // exchange. Moves are pseudo-legal by default, so that a king step into an attack is
        // listed and can be scored.
        generator.generateMoves(list, false, pseudoLegal, withScores);
        for (const Move& move : list)
            if (move.toString() == text)
                return move.orderingScore;
        // The recorded failure is what counts here: the 0 returned after it is also the score
        // expected of a quiet move.
        ADD_FAILURE() << text << " not listed in " << fen;
        return 0;
    }
    bool lists(const char* fen, const char* text, bool pseudoLegal)
    {
        std::vector<std::string> all = texts(fen, false, pseudoLegal);
        return std::find(all.begin(), all.end(), text) != all.end();
    }
};

// White's knights come first, then all double pawn steps, then the single ones. Black's list
// instead opens with a pawn's double step.
TEST_F(Generator, StartPositionOrder)
{
    EXPECT_EQ(texts("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, false),
        (std::vector<std::string> { "b1a3", "b1c3", "g1f3", "g1h3", "a2a4", "b2b4", "c2c4", "d2d4", "e2e4", "f2f4",
            "g2g4", "h2h4", "a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3", "h2h3" }));
    EXPECT_EQ(texts("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", false, false).front(), "a7a5");
}

TEST_F(Generator, MenInSquareOrderThenThePawnsAtOnce)
{
    // Each man's targets run upwards from a1, with castling after the king's own steps. The pawns
    // follow by kind of move: double steps, promotions (queen, knight, rook, bishop), single
    // steps, then captures, those towards the a-file first.
    EXPECT_EQ(texts("5k2/1P6/8/8/8/2p5/1P1P4/R3K2R w KQ - 0 1", false, false),
        (std::vector<std::string> { "a1b1", "a1c1", "a1d1", "a1a2", "a1a3", "a1a4", "a1a5", "a1a6", "a1a7", "a1a8",
            "e1d1", "e1f1", "e1e2", "e1f2", "e1g1", "e1c1", "h1f1", "h1g1", "h1h2", "h1h3", "h1h4", "h1h5", "h1h6",
            "h1h7", "h1h8", "b2b4", "d2d4", "b7b8q", "b7b8n", "b7b8r", "b7b8b", "b2b3", "d2d3", "d2c3", "b2c3" }));
}

TEST_F(Generator, CaptureListsKeepPromotionsAndEnPassant)
{
    // These promotions take nothing, yet the capture list must hold them.
    EXPECT_EQ(texts("k7/4P3/8/8/8/8/8/K7 w - - 0 1", true, false),
        (std::vector<std::string> { "e7e8q", "e7e8n", "e7e8r", "e7e8b" }));
    EXPECT_EQ(texts("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", true, true),
        (std::vector<std::string> { "e5f6" }));
    // White is in check from h1, so the pseudo-legal list is asked for: the legal one would drop
    // both pawn captures.
    EXPECT_EQ(texts("4k3/8/8/3p4/2P1P3/8/8/R3K2r w Q - 0 1", true, true), (std::vector<std::string> { "e4d5", "c4d5" }))
        << "no castling, no quiet move";
}

// Check and an attacked crossing square rule castling out even in the pseudo-legal list; an
// attacked target square does so only in the legal one.
TEST_F(Generator, Castling)
{
    EXPECT_FALSE(lists("4kr2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true)) << "f1 attacked";
    EXPECT_FALSE(lists("4k3/8/8/8/8/8/8/r3K2R w K - 0 1", "e1g1", true)) << "in check";
    EXPECT_TRUE(lists("4k1r1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true)) << "g1 is for the legality test";
    EXPECT_FALSE(lists("4k1r1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false));
    EXPECT_TRUE(lists("1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", false)) << "b1 may be attacked";
    EXPECT_FALSE(lists("3rk3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", true)) << "d1 attacked";
    // The king never crosses b1, but the rook does, so the square must be empty though it may be
    // attacked.
    EXPECT_FALSE(lists("4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", "e1c1", true)) << "b1 taken";
    EXPECT_TRUE(lists("r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8g8", false));
    EXPECT_TRUE(lists("r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8c8", false));
    // Rights without their rook are dropped at the set-up, so nothing castles.
    EXPECT_FALSE(lists("r3k3/8/8/8/8/8/8/4K1NR w KQq - 0 1", "e1c1", true));
    // White's king-side and Black's queen-side right remain, the two whose rooks stand on h1 and
    // a8.
    EXPECT_EQ(position.castlingRights, 8 + 1);
}

TEST_F(Generator, ScoresFromTheOrderingTables)
{
    // The shipped tables: PawnTakes 9 19 29 39 49, KnightTakes 8 .. 48, PawnNomination 0 5 1 2 60.
    const char* fen = "r2qk3/1P6/8/2b1n3/3P4/8/8/1N2K3 w q - 0 1";
    EXPECT_EQ(score(fen, "d4e5", false), 19);
    EXPECT_EQ(score(fen, "d4c5", false), 29);
    EXPECT_EQ(score(fen, "b1c3", false), 0);
    EXPECT_EQ(score(fen, "b7b8q", false), 60);
    EXPECT_EQ(score(fen, "b7b8n", false), 5);
    // A capturing promotion adds both tables: 39 for the rook taken by a pawn, 60 for the new
    // queen.
    EXPECT_EQ(score(fen, "b7a8q", false), 39 + 60);
    EXPECT_EQ(score(fen, "b7b8r", false), 2);
}

TEST_F(Generator, ScoresFromTheStaticExchange)
{
    // A pawn defended only by its king is free.
    EXPECT_EQ(score("8/8/4k3/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", true), 1);
    // The rook behind recaptures through the square the first one left.
    EXPECT_EQ(score("3r2k1/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", true), 1);
    // Without a second rook the exchange wins a pawn and loses a rook: 1 - 5 = -4.
    EXPECT_EQ(score("3r2k1/8/8/3p4/8/8/3R4/4K3 w - - 0 1", "d2d5", true), -4);
    // A king stepping next to an enemy pawn's attack loses itself.
    EXPECT_EQ(score("4k3/8/8/8/3p4/8/4K3/8 w - - 0 1", "e2e3", true), -120);
    // The king counts 120, so taking the pawn on d3 under attack from c4 gives 1 - 120 = -119.
    EXPECT_EQ(score("4k3/8/8/8/2p5/3p4/4K3/8 w - - 0 1", "e2d3", true), 1 - 120);
    // A safe quiet move scores 0, a promotion its gain.
    EXPECT_EQ(score("k7/4P3/8/8/8/8/8/K7 w - - 0 1", "a1b1", true), 0);
    // Promotion gains a queen for a pawn, 9 - 1 = 8; a rook captured on the way adds 5.
    EXPECT_EQ(score("k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8q", true), 8);
    EXPECT_EQ(score("k3r3/3P4/8/8/8/8/8/K7 w - - 0 1", "d7e8q", true), 5 + 8);
    EXPECT_EQ(score("k2r4/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8q", true), 8 - 1);

    position.setBoardFromFen("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    // Square 35 is d5, counting from a1 = 0 along the ranks: 4 * 8 + 3.
    EXPECT_EQ(generator.staticExchange(35), 1);
    position.setBoardFromFen("4k3/8/2p5/3p4/4P3/8/8/4K3 w - - 0 1");
    EXPECT_EQ(generator.staticExchange(35), 0);
    position.setBoardFromFen("4k3/8/2p5/3r4/4P3/8/B7/4K3 w - - 0 1");
    // The pawn takes the rook, is retaken, and the bishop takes back: 5 - 1 + 1 = 5.
    EXPECT_EQ(generator.staticExchange(35), 5);
}

TEST_F(Generator, OnlyTheLegalListDropsMovesThatLeaveTheKingInCheck)
{
    const char* fen = "4k3/8/8/8/4r3/8/8/R3K3 w Q - 0 1";
    std::vector<std::string> pseudo = texts(fen, false, true);
    std::vector<std::string> legal = texts(fen, false, false);
    EXPECT_NE(std::find(pseudo.begin(), pseudo.end(), "a1a2"), pseudo.end());
    // The rook on e4 also covers e2, so that step is missing, and no move of the a1 rook can block
    // the e-file.
    EXPECT_EQ(legal, (std::vector<std::string> { "e1d1", "e1f1", "e1d2", "e1f2" }));
    // Taking en passant removes the pawn from d5 as well and opens the bishop's diagonal from f7
    // to the king on b3.
    EXPECT_EQ(texts("8/5bk1/8/2Pp4/8/1K6/8/8 w - d6 0 1", true, false), std::vector<std::string> {});
}

TEST_F(Generator, LeavesThePositionAsItWas)
{
    const char* fens[] = {
        "4k3/8/8/8/8/8/8/4K1N1 w - - 99 80", // a legal move draws by the fifty-move rule
        "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    };
    for (const char* fen : fens) {
        position.setBoardFromFen(fen);
        position.drawReason = DrawReason::REPETITION;
        // One snapshot serves all eight flag combinations, so each call must leave the position as
        // the first one found it.
        Snapshot before = Snapshot::of(position);
        MoveList list;
        for (bool captures : { false, true })
            for (bool pseudo : { false, true })
                for (bool scores : { false, true }) {
                    generator.generateMoves(list, captures, pseudo, scores);
                    EXPECT_EQ(Snapshot::of(position), before) << fen;
                }
    }
    // Also from a drawn position.
    position.newGame(false);
    // The knights go out and back twice, so the starting position occurs for the third time and
    // the game is drawn by repetition.
    ASSERT_TRUE(play(position, generator, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8"));
    ASSERT_TRUE(position.drawn);
    Snapshot before = Snapshot::of(position);
    MoveList list;
    generator.generateMoves(list, false, false, true);
    EXPECT_EQ(Snapshot::of(position), before);
    // A drawn game does not empty the list: the starting position still has its 20 legal moves.
    EXPECT_EQ(list.size(), 20);
}

} // namespace
