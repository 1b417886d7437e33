/*
 * Checks on every board structure how a position is loaded from FEN text, written back, and left
 * alone when the text is bad. Text goes in through setBoardFromFen and is compared with what toFen
 * and the position's fields then give, while fenProblem judges a text without needing a position.
 * The en passant and refusal tests first play moves from the fixture's fresh board.
 */
#include "BoardStructures.h"

#include <gtest/gtest.h>

using namespace boardtest;

namespace {

class Fen : public StructureTest { };

const char* const startFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST_P(Fen, EveryPerftPositionReadsBackToTheSameText)
{
    // All cases load into one position, so anything left over from the previous set-up would show.
    // The file's FENs have to be written exactly as toFen writes them.
    for (const PerftCase& perftCase : perftCases()) {
        position.setBoardFromFen(perftCase.fen);
        EXPECT_EQ(position.toFen(), perftCase.fen);
        EXPECT_EQ(position.setupFen, perftCase.fen);
        EXPECT_EQ(position.consistencyProblem(), "") << perftCase.fen;
        EXPECT_EQ(Position::fenProblem(perftCase.fen), "");
    }
}

TEST_P(Fen, FieldsAsFarAsTheTextGoes)
{
    position.setBoardFromFen(startFen);
    EXPECT_EQ(position.toFen(), startFen);
    // Loading the text of the start position still counts as a set-up, so the flag is false.
    EXPECT_FALSE(position.fromStartPosition);
    EXPECT_EQ(position.plyBase, 0);

    position.setBoardFromFen("4k3/8/8/8/8/8/8/4K3 b - - 12 40");
    EXPECT_EQ(position.sideToMove, 1);
    EXPECT_EQ(position.castlingRights, 0);
    EXPECT_EQ(position.halfMoveClock, 12);
    // Plies before the set-up: 39 full moves of two plies and White's move in the fortieth, 39 * 2
    // + 1 = 79.
    EXPECT_EQ(position.plyBase, 79);
    EXPECT_EQ(position.toFen(), "4k3/8/8/8/8/8/8/4K3 b - - 12 40");

    // A text may stop after any field; what it leaves out keeps its cleared
    // value. The set-up text is the one given when it holds all six fields.
    struct Case {
        const char* fen;
        const char* written;
        bool keptAsGiven;
    } cases[] = {
        { "4k3/8/8/8/8/8/8/R3K2R", "4k3/8/8/8/8/8/8/R3K2R w - - 0 1", false },
        { "4k3/8/8/8/8/8/8/R3K2R b", "4k3/8/8/8/8/8/8/R3K2R b - - 0 1", false },
        { "4k3/8/8/8/8/8/8/R3K2R w K", "4k3/8/8/8/8/8/8/R3K2R w K - 0 1", false },
        { "4k3/8/8/8/8/8/8/R3K2R w K -", "4k3/8/8/8/8/8/8/R3K2R w K - 0 1", false },
        { "4k3/8/8/8/8/8/8/R3K2R w K - 7", "4k3/8/8/8/8/8/8/R3K2R w K - 7 1", false },
        { "4k3/8/8/8/8/8/8/R3K2R w K - 7 3  ", "4k3/8/8/8/8/8/8/R3K2R w K - 7 3", true },
        { "4k3/8/8/8/8/8/8/R3K2R w K - 7 3 bm Ke2", "4k3/8/8/8/8/8/8/R3K2R w K - 7 3", true },
    };
    for (const Case& c : cases) {
        position.setBoardFromFen(c.fen);
        EXPECT_EQ(position.toFen(), c.written) << c.fen;
        EXPECT_EQ(position.enPassantFile(), -1) << c.fen;
        // The sixth case keeps its two trailing spaces and the seventh its "bm Ke2" in setupFen,
        // though toFen writes neither. The shorter texts are replaced by their completed form.
        EXPECT_EQ(*position.setupFen, c.keptAsGiven ? c.fen : c.written) << c.fen;
    }

    struct Rights {
        const char* field;
        // One bit per right, whatever the order of the letters: K is 1 and q is 8, while Q and k
        // together make 6.
        int bits;
    } rights[] = { { "KQkq", 15 }, { "-", 0 }, { "Qk", 6 }, { "qK", 9 } };
    for (const Rights& r : rights) {
        position.setBoardFromFen(std::string("r3k2r/8/8/8/8/8/8/R3K2R w ") + r.field + " - 0 1");
        EXPECT_EQ(position.castlingRights, r.bits) << r.field;
    }
    // Rights without king and rook at home are dropped.
    position.setBoardFromFen("1r2k3/8/8/8/8/8/8/4K2R w KQkq - 0 1");
    // Black's rook stands on b8, so k and q go. White's king is on e1 with a rook on h1 only,
    // which leaves K, bit 1.
    EXPECT_EQ(position.castlingRights, 1);

    // Full-move 1 with Black to move.
    position.setBoardFromFen("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    EXPECT_EQ(position.plyBase, 1);
    EXPECT_EQ(position.toFen(), "4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    ASSERT_TRUE(play(position, generator, "e8d8"));
    EXPECT_EQ(position.toFen(), "3k4/8/8/8/8/8/8/4K3 w - - 1 2");
}

TEST_P(Fen, EnPassantOnlyWhenAPawnBesideCanTake)
{
    ASSERT_TRUE(play(position, generator, "e2e4"));
    // No Black pawn stands on d4 or f4, so the en passant field stays "-".
    EXPECT_EQ(position.toFen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    ASSERT_TRUE(play(position, generator, "d7d5 e4e5 f7f5"));
    EXPECT_EQ(position.toFen(), "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3");
    // A FEN may name the square after any double step.
    position.setBoardFromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    // Files count from 0, so e is 4. A loaded square is kept although no Black pawn can take
    // there, unlike after a played move.
    EXPECT_EQ(position.enPassantFile(), 4);
    EXPECT_EQ(position.toFen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
}

struct Malformed {
    const char* fen;
    const char* reason; // part of the message
};

// Each reason is searched for in the message, so the wording must agree. Rows count from the top:
// row 5 is rank 4, where 4P4 makes 4 + 1 + 4 = 9 squares. En passant on e3 needs e3 and e2 empty
// and a White pawn on e4. A ninth pawn also makes 17 men, yet the message must name the pawns.
const Malformed malformed[] = {
    { "", "board field is missing" },
    { " w - - 0 1", "board field is missing" },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", "7 rows" },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1", "9 rows" },
    { "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "row 2 of the board field describes 9 squares" },
    { "rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "row 2 of the board field describes 7 squares" },
    { "rnbqkbnr/pppppppp/8/8/4P4/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1", "row 5 of the board field describes 9 squares" },
    { "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "'9'" },
    { "rnbqkbnr/pppppppp/08/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "'0'" },
    { "rnbqkbnr/pppppppp/8/8/3X4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "'X'" },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", "side to move" },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR W KQkq - 0 1", "side to move" },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx - 0 1", "'x'" },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkK - 0 1", "repeats 'K'" },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w -K - 0 1", "'-'" },
    { "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e4 0 1", "not a square of rank 3" },
    { "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e6 0 1", "not a square of rank 3" },
    { "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e 0 1", "not a square" },
    { "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq d3 0 1", "no White pawn stands on d4" },
    { "rnbqkbnr/pppppppp/8/8/4P3/4N3/PPPP1PPP/RNBQKB1R b KQkq e3 0 1", "not empty" },
    { "rnbqkbnr/pppppppp/8/8/4P3/8/PPP1PPPP/RNBQKBNR b KQkq e3 0 1", "not empty" },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w kq - 0 1", "White has 0 kings" },
    { "4k3/8/8/8/8/8/8/4K2k w - - 0 1", "Black has 2 kings" },
    { "4k3/8/8/8/8/8/8/4K2P w - - 0 1", "a pawn stands on h1" },
    { "4k2P/8/8/8/8/8/8/4K3 w - - 0 1", "a pawn stands on h8" },
    { "rnbqkbnr/pppp1ppp/8/8/8/8/PPPPQPPP/RNB1KBNR w KQkq - 0 1", "Black is in check but not to move" },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x 1", "half-move clock \"x\"" },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - -1 1", "half-move clock \"-1\"" },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 one", "full-move number \"one\"" },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0", "full-move number \"0\"" },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 99999999", "full-move number" },
    { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w  KQkq - 0 1", "field 3 is empty" },
    { "rnbqkbnr/pppppppp/8/8/8/P7/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "9 pawns" },
    { "rnbqkbnr/pppppppp/8/8/8/N7/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "17 men" },
};

TEST_P(Fen, MalformedTextIsRefusedAndChangesNothing)
{
    // Three plies give the position a history and a state unlike a fresh board, so a refusal that
    // cleared something would show.
    ASSERT_TRUE(play(position, generator, "e2e4 c7c5 g1f3"));
    const Snapshot before = Snapshot::of(position);
    for (const Malformed& m : malformed) {
        std::string problem = Position::fenProblem(m.fen);
        EXPECT_NE(problem.find(m.reason), std::string::npos) << '"' << m.fen << "\": " << problem;
        // The refusal must be a std::invalid_argument whose message contains what fenProblem
        // returned. Another exception type would leave the loop and fail the test.
        try {
            position.setBoardFromFen(m.fen);
            ADD_FAILURE() << "accepted: " << m.fen;
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(problem), std::string::npos) << error.what();
        }
        EXPECT_EQ(Snapshot::of(position), before) << m.fen;
    }
    // Still playable from where it was.
    ASSERT_TRUE(play(position, generator, "d7d6"));
    EXPECT_EQ(position.historySize(), 4);
}

// Runs the four tests on each of the three structures, twelve runs in all, with the structure's
// name ending the test's name.
INSTANTIATE_TEST_SUITE_P(Structures, Fen, testing::ValuesIn(boardStructures()), structureName);

} // namespace
