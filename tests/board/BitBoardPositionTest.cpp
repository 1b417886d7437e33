// The bit-board structure's own parts: attack tables, board keeping, make and
// unmake with the draw rules, the attack and check tests, edits and the dump.
#include "BitBoardPosition.h"
#include "BitBoardMoveGenerator.h"
#include "BoardStructures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace boardtest;

namespace {

using P = BitBoardPosition;

// Numbers squares from a1 = 0 along the ranks to h8 = 63; e4 is 4 + 8 * 3 = 28. The name is not
// checked, so it must be a file letter followed by a rank digit.
constexpr int square(const char* name)
{
    return (name[0] - 'a') + 8 * (name[1] - '1');
}

// Bit n of the set stands for square n, the layout of the position's own bit boards.
uint64_t squares(std::initializer_list<const char*> names)
{
    uint64_t set = 0;
    for (const char* name : names)
        set |= uint64_t(1) << square(name);
    return set;
}

class BitBoard : public testing::Test {
protected:
    std::unique_ptr<PieceSquareTables> tables = distinctTables(8, 8);
    ConfigFile config = testConfig();
    BitBoardPosition position { *tables, config, 1, false };
    BitBoardMoveGenerator generator { position };

    // EXPECT is used because a fatal gtest assertion cannot stand in a function that returns a
    // value. A move that is not found is recorded as a failure and a default Move is returned.
    Move legal(const char* text)
    {
        std::optional<Move> move = generator.findMove(text, 0);
        EXPECT_TRUE(move) << text << " in " << position.toFen();
        return move.value_or(Move {});
    }
    // The ASSERT leaves only this helper. The calling test goes on with the position as far as the
    // moves were played.
    void make(const char* moves) { ASSERT_TRUE(play(position, generator, moves)) << moves; }
};

// The tables hold the reach on an empty board, so a ray runs to the edge whatever stands in its
// way: up and right from a1 it is the seven squares to h8. Men in between are the business of
// nearestOnRay.
TEST(BitBoardTables, AttackTableCases)
{
    EXPECT_EQ(P::attackTable[P::KING][square("a1")], squares({ "b1", "a2", "b2" }));
    EXPECT_EQ(P::attackTable[P::KNIGHT][square("a1")], squares({ "b3", "c2" }));
    EXPECT_EQ(__builtin_popcountll(P::attackTable[P::KNIGHT][square("d4")]), 8);
    EXPECT_EQ(P::attackTable[P::LINE_LEFT][square("a4")], 0u);
    EXPECT_EQ(P::attackTable[P::LINE_UP_RIGHT][square("a1")], squares({ "b2", "c3", "d4", "e5", "f6", "g7", "h8" }));
    EXPECT_EQ(P::attackTable[P::LINE_DOWN_LEFT][square("c3")], squares({ "b2", "a1" }));
    EXPECT_EQ(P::attackTable[P::LINE_UP][square("h7")], squares({ "h8" }));
    EXPECT_EQ(P::attackTable[P::KNIGHT][square("h8")], squares({ "g6", "f7" }));
    // No ray or step wraps round an edge, and no square reaches itself.
    for (int s = 0; s < 64; ++s)
        for (int d = 0; d < P::COUNT; ++d) {
            EXPECT_EQ(P::attackTable[d][s] & (uint64_t(1) << s), 0u);
            uint64_t set = P::attackTable[d][s];
            while (set) {
                int t = __builtin_ctzll(set);
                set &= set - 1;
                // A step that wrapped round an edge would show as too large a difference in files:
                // a knight going from h4 to the a file would differ by 7 where 2 is the limit.
                EXPECT_LE(std::abs((t & 7) - (s & 7)), d == P::KNIGHT ? 2 : d == P::KING ? 1 : 7);
            }
        }
    // Bits 16 to 55 are ranks 3 to 7. No white pawn can step onto a lower rank, and steps onto
    // rank 8 are promotions, which lie outside the mask.
    EXPECT_EQ(P::pawnPushMask[0], 0x00FFFFFFFFFF0000ULL);
    // Only a3 remains for Black: a capture toward the a file cannot arrive on h3, a1 would be a
    // promotion, and no black pawn can arrive on a7.
    EXPECT_EQ(P::pawnCaptureLowMask[1] & squares({ "h3", "a3", "a1", "a7" }), squares({ "a3" }));
}

TEST_F(BitBoard, BoardKeepingOperations)
{
    position.clear(false);
    position.placePiece(square("c1"), P::ROOK);
    position.placePiece(square("f1"), 8 + P::QUEEN);
    // The first argument is true for rays toward higher square numbers. The answer is the type of
    // man without its colour, so the black queen on f1 is reported as QUEEN and not as 8 + QUEEN.
    EXPECT_EQ(position.nearestOnRay(true, P::LINE_RIGHT, square("a1"), ~0ULL, 0), P::ROOK);
    EXPECT_EQ(position.nearestOnRay(false, P::LINE_LEFT, square("h1"), ~0ULL, 0), P::QUEEN);
    // The fourth argument is the set being looked for, the fifth the men that block. The white
    // rook on c1 stands before the queen on f1, so the result is 0, the same as for an empty ray.
    EXPECT_EQ(position.nearestOnRay(true, P::LINE_RIGHT, square("a1"), position.bitboards[P::BLACK_MEN],
                  position.bitboards[P::WHITE_MEN]),
        0);
    EXPECT_EQ(position.nearestOnRay(true, P::LINE_UP, square("a1"), ~0ULL, 0), 0);

    // Placing and removing the same man must cancel out in all sixteen sets, bit for bit.
    uint64_t before[16];
    std::memcpy(before, position.bitboards, sizeof before);
    position.placePiece(square("e4"), P::BISHOP);
    position.removePiece(square("e4"));
    EXPECT_EQ(std::memcmp(before, position.bitboards, sizeof before), 0);
    EXPECT_EQ(position.squareCodes[square("e4")], 0);

    position.placePiece(square("d5"), P::KNIGHT_TYPE);
    // A black queen takes the place of a white knight in one call. The square stays in the
    // occupied set at index 0, passes from White's men to Black's, and the knight's own set
    // becomes empty.
    position.replacePiece(8 + P::QUEEN, square("d5"));
    uint64_t d5 = squares({ "d5" });
    EXPECT_EQ(position.bitboards[P::WHITE_MEN] & d5, 0u);
    EXPECT_EQ(position.bitboards[P::BLACK_MEN] & d5, d5);
    EXPECT_EQ(position.bitboards[0] & d5, d5);
    EXPECT_EQ(position.bitboards[P::KNIGHT_TYPE], 0u);
    EXPECT_EQ(position.bitboards[8 + P::QUEEN], squares({ "f1", "d5" }));
}

TEST_F(BitBoard, StartsAtTheStartPosition)
{
    EXPECT_EQ(position.toFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // Ranks 1, 2, 7 and 8 are the two lowest and the two highest bytes.
    EXPECT_EQ(position.bitboards[0], 0xFFFF00000000FFFFULL);
    EXPECT_EQ(position.pawnsPerFile[1][3], 1);
    EXPECT_EQ(position.consistencyProblem(), "");
}

TEST_F(BitBoard, EnPassantFileAndCapture)
{
    make("e2e4");
    // A double step alone does not set the file: no black pawn stands beside e4 to capture. After
    // f7f5 the white pawn on e5 can, so the file becomes 5, the f file.
    EXPECT_EQ(position.epFile, -1);
    make("d7d5 e4e5 f7f5");
    EXPECT_EQ(position.epFile, 5);
    const int blackMaterial = position.material[1];
    make("e5f6");
    EXPECT_EQ(position.material[1], blackMaterial - 1);
    EXPECT_EQ(position.pawnsPerFile[0][4], 0);
    // The pawn from e5 joins the one still on f2.
    EXPECT_EQ(position.pawnsPerFile[0][5], 2);
    EXPECT_EQ(position.pawnsPerFile[1][5], 0);
    // The captured pawn stood on f5, not on the arrival square f6, so a capture that cleared only
    // the arrival square would leave it on the board.
    EXPECT_EQ(position.squareCodes[square("f5")], 0);
    EXPECT_EQ(position.history.back().captured, 8 + P::PAWN);
    EXPECT_EQ(position.consistencyProblem(), "");
}

TEST_F(BitBoard, CastlingMovesTheRookAndTheRights)
{
    position.setBoardFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 10");
    const uint64_t key = position.hashKey;
    const Snapshot before = Snapshot::of(position);
    make("e1g1");
    EXPECT_EQ(position.squareCodes[square("f1")], P::ROOK);
    EXPECT_EQ(position.squareCodes[square("g1")], P::KING_TYPE);
    EXPECT_EQ(position.squareCodes[square("h1")], 0);
    EXPECT_TRUE(position.whiteCastled);
    EXPECT_EQ(position.castlingRights, 12);
    EXPECT_EQ(position.halfMoveClock, 6);
    // Castling counts on in the half-move clock, from 5 to 6, but restarts the count of reversible
    // plies.
    EXPECT_EQ(position.reversiblePlies, 0);
    make("e8c8");
    EXPECT_EQ(position.squareCodes[square("d8")], 8 + P::ROOK);
    EXPECT_EQ(position.castlingRights, 0);
    position.unmakeMove();
    position.unmakeMove();
    EXPECT_EQ(position.hashKey, key);
    EXPECT_EQ(Snapshot::of(position), before);
}

TEST_F(BitBoard, CastlingRightsGoWithTheKingOrWithAnythingOnARookCorner)
{
    struct Case {
        const char* fen;
        const char* move;
        // The sum of the rights that remain: 1 and 2 for White's king and queen side, 4 and 8 for
        // Black's. The capture h1h8 ends 1 and 4 together and leaves 10.
        int rights;
        int reversiblePlies; // from 3
    } cases[] = {
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 9", "a1b1", 13, 1 }, // the rook leaves a1: only bit 2
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 9", "e1f1", 12, 4 }, // a king move keeps the count
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 9", "h1h8", 10, 0 }, // taking the h8 rook also ends Black's king side
        { "r3k2r/8/8/8/8/6n1/8/R3K2R b KQkq - 3 9", "g3h5", 15, 4 },
    };
    for (const Case& c : cases) {
        position.setBoardFromFen(c.fen);
        // Set by hand so that the outcomes can be told apart: 4 when the move is counted on, 1
        // after the rook move that gives up a right, 0 after the capture.
        position.reversiblePlies = 3;
        Move move = legal(c.move);
        position.makeMove(move);
        EXPECT_EQ(position.castlingRights, c.rights) << c.move;
        EXPECT_EQ(position.reversiblePlies, c.reversiblePlies) << c.move;
        EXPECT_EQ(position.consistencyProblem(), "") << c.move;
    }
}

TEST_F(BitBoard, PromotionWithCapture)
{
    position.setBoardFromFen("r3k3/1P6/8/8/8/8/8/4K3 w q - 0 1");
    make("b7a8q");
    // Only the new queen counts, as kings add nothing to the material. The promotion also has to
    // take the pawn out of pawnCount and out of the count for the b file.
    EXPECT_EQ(position.material[0], 9);
    EXPECT_EQ(position.material[1], 0);
    EXPECT_EQ(position.pawnCount[0], 0);
    EXPECT_EQ(position.pawnsPerFile[0][1], 0);
    // Black's queen-side right falls because its rook was taken on a8, though no black man moved.
    EXPECT_EQ(position.castlingRights, 0);
    EXPECT_EQ(position.squareCodes[square("a8")], P::QUEEN);
    position.unmakeMove();
    EXPECT_EQ(position.toFen(), "r3k3/1P6/8/8/8/8/8/4K3 w q - 0 1");
}

TEST_F(BitBoard, DrawRules)
{
    // The clock starts at 99, so one quiet knight move reaches the 100 half-moves of the rule.
    // Starting from 98 the same move stops one short.
    position.setBoardFromFen("4k3/8/8/8/8/8/8/4K1N1 w - - 99 80");
    make("g1f3");
    EXPECT_TRUE(position.drawn);
    EXPECT_EQ(position.drawReason, DrawReason::FIFTY_MOVES);
    position.unmakeMove();
    EXPECT_FALSE(position.drawn);
    EXPECT_EQ(position.drawReason, DrawReason::NONE);
    position.setBoardFromFen("4k3/8/8/8/8/8/8/4K1N1 w - - 98 80");
    make("g1f3");
    EXPECT_FALSE(position.drawn);

    position.newGame(false);
    // These four plies bring the start position back for the second time, which is not yet a draw.
    // The next four bring it back for the third time, and only the last of them draws.
    make("g1f3 g8f6 f3g1 f6g8");
    EXPECT_FALSE(position.drawn);
    make("g1f3 g8f6 f3g1");
    EXPECT_FALSE(position.drawn);
    make("f6g8");
    EXPECT_TRUE(position.drawn);
    EXPECT_EQ(position.drawReason, DrawReason::REPETITION);
    position.unmakeMove();
    EXPECT_FALSE(position.drawn);
    EXPECT_EQ(position.drawReason, DrawReason::NONE);

    // The king takes the knight and leaves a lone bishop against a bare king.
    position.setBoardFromFen("4k3/8/8/8/8/8/5n2/4KB2 w - - 0 1");
    make("e1f2");
    EXPECT_TRUE(position.drawn);
    EXPECT_EQ(position.drawReason, DrawReason::INSUFFICIENT_MATERIAL);
}

// The rows cover quiet moves, double steps, en passant by either side, all four castlings, a rook
// capture that ends a right on both sides, promotions with and without a capture, and moves that
// end in a draw.
TEST_F(BitBoard, MakeThenUnmakeRestoresEverything)
{
    struct Case {
        const char* fen;
        const char* move;
    } cases[] = {
        { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3" },
        { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4" },
        { "rnbqkbnr/pp1ppppp/8/8/2pPP3/8/PPP2PPP/RNBQKBNR b KQkq d3 0 3", "c4d3" },
        { "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6" },
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1" },
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1" },
        { "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8" },
        { "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8" },
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8" },
        { "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8n" },
        { "rn2k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q" },
        { "4k3/8/8/8/8/8/1p6/R3K3 b Q - 0 1", "b2a1r" },
        { "4k3/8/8/8/8/8/8/4K1N1 w - - 99 80", "g1f3" },
        { "4k3/8/8/8/8/8/5n2/4KB2 w - - 0 1", "e1f2" },
    };
    for (const Case& c : cases) {
        position.setBoardFromFen(c.fen);
        const Snapshot before = Snapshot::of(position);
        uint64_t boards[16];
        // The bit sets and the per-file pawn counts are compared byte for byte as well as through
        // the snapshot. All copies are taken before legal() runs, so anything the move search
        // leaves behind would show up too.
        std::memcpy(boards, position.bitboards, sizeof boards);
        int files[2][8];
        std::memcpy(files, position.pawnsPerFile, sizeof files);
        Move move = legal(c.move);
        position.makeMove(move);
        EXPECT_EQ(position.consistencyProblem(), "") << c.move;
        position.unmakeMove();
        EXPECT_EQ(Snapshot::of(position), before) << c.move;
        EXPECT_EQ(std::memcmp(boards, position.bitboards, sizeof boards), 0) << c.move;
        EXPECT_EQ(std::memcmp(files, position.pawnsPerFile, sizeof files), 0) << c.move;
    }
}

TEST_F(BitBoard, RefusesAMoveOfAnotherStructureAndATakeBackOfNothing)
{
    const Snapshot before = Snapshot::of(position);
    // A move of another board structure's class. makeMove must refuse it before touching the
    // board, and unmakeMove must do the same while the history is empty; the last comparison shows
    // that neither left a half-done change.
    ExtendedBoardMove extended(56, 88, 0, 0, -1, 15, 0, 0, position.hashKey, 0);
    EXPECT_THROW(position.makeMove(extended), std::invalid_argument);
    EXPECT_THROW(position.unmakeMove(), std::logic_error);
    EXPECT_EQ(Snapshot::of(position), before);
}

TEST_F(BitBoard, AttackedSquaresOfTheStartPosition)
{
    // The question is whether the opponent of the side to move attacks the square. With White to
    // move that is rank 6, covered by Black's men, and not rank 3; changing the side turns the
    // answers round.
    for (int file = 0; file < 8; ++file) {
        EXPECT_TRUE(position.isAttacked(file + 40));
        EXPECT_FALSE(position.isAttacked(file + 16));
    }
    position.setSideToMove(1);
    for (int file = 0; file < 8; ++file) {
        EXPECT_TRUE(position.isAttacked(file + 16));
        EXPECT_FALSE(position.isAttacked(file + 40));
    }
    position.setBoardFromFen("4k3/8/8/8/8/8/8/R5K1 b - - 0 1");
    EXPECT_TRUE(position.isAttacked(square("d1")));
    // A white knight on b1 stands between the rook on a1 and d1, so the attack along the rank ends
    // there.
    position.setField(1, 0, 'N', false);
    EXPECT_FALSE(position.isAttacked(square("d1")));
}

TEST_F(BitBoard, CheckAfterAMove)
{
    struct Case {
        const char* fen;
        const char* move;
        bool check;
    } cases[] = {
        { "4k3/8/8/8/8/4B3/8/4R1K1 w - - 0 1", "e3c5", true }, // discovered by the rook
        { "4k3/8/8/8/8/4B3/8/4R1K1 w - - 0 1", "e1e2", false },
        { "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "d1a4", true }, // direct, on a diagonal
        { "3k4/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false },
        { "5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true }, // the castled rook gives check
        { "7k/8/8/3pP3/8/8/8/B3K3 w - d6 0 1", "e5d6", true }, // en passant opens the diagonal
        { "7k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", false },
        { "6k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", true },
        { "8/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", true },
    };
    for (const Case& c : cases) {
        position.setBoardFromFen(c.fen);
        Move move = legal(c.move);
        position.makeMove(move);
        // After the move the question concerns the side that now has to reply. The answer with the
        // last move at hand, the one without it and isInCheck must all agree, so a case handled
        // for one kind of move cannot drift from the full test.
        EXPECT_EQ(position.isCheck(&move), c.check) << c.fen << " " << c.move;
        EXPECT_EQ(position.isCheck(nullptr), position.isInCheck());
        EXPECT_EQ(position.isCheck(&move), position.isInCheck()) << c.fen << " " << c.move;
    }
}

TEST_F(BitBoard, LeavesKingAttacked)
{
    MoveList list;
    struct Case {
        const char* fen;
        const char* move;
        // Whether the mover was in check before the move. It is compared with isInCheck while the
        // move is still unmade, then handed to leavesKingAttacked.
        bool inCheck;
        bool attacked;
    } cases[] = {
        { "4k3/8/8/8/4r3/8/4N3/4K3 w - - 0 1", "e2c3", false, true }, // a pinned knight
        { "4k3/8/8/8/4r3/8/4N3/4K3 w - - 0 1", "e2g3", false, true },
        { "8/8/8/8/8/8/3k4/5K2 w - - 0 1", "f1e1", false, true }, // next to the enemy king
        { "8/8/8/8/8/8/3k4/5K2 w - - 0 1", "f1g1", false, false },
        { "8/5bk1/8/2Pp4/8/1K6/8/8 w - d6 0 1", "c5d6", false, true }, // en passant opens the diagonal
        { "8/8/8/8/k2Pp2Q/8/8/4K3 b - d3 0 1", "e4d3", false, true }, // both pawns leave the rank
        { "4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", "e1d1", true, false },
        { "4k3/8/8/8/8/8/4r3/R3K3 w - - 0 1", "a1a2", true, true }, // does nothing against the check
    };
    for (const Case& c : cases) {
        position.setBoardFromFen(c.fen);
        // The list has to be pseudo-legal, because a legal one would already lack the moves that
        // expose the king.
        generator.generateMoves(list, false, true, false);
        const Move* found = nullptr;
        for (const Move& move : list)
            if (move.toString() == c.move)
                found = &move;
        ASSERT_TRUE(found) << c.move;
        Move move = *found;
        EXPECT_EQ(position.isInCheck(), c.inCheck) << c.fen;
        position.makeMove(move);
        EXPECT_EQ(position.leavesKingAttacked(move, c.inCheck), c.attacked) << c.fen << " " << c.move;
        // Passing true for a king that was not in check must not change the answer.
        EXPECT_EQ(position.leavesKingAttacked(move, true), c.attacked) << c.fen << " " << c.move;
        position.unmakeMove();
    }
}

TEST_F(BitBoard, SetField)
{
    // Needed before the setField call with a true last argument, which writes its edit to the log
    // read below.
    ScratchDirectory directory;
    position.clear(false);
    position.setField(4, 0, 'K', false);
    EXPECT_EQ(position.kingSquares[0], 4);
    EXPECT_EQ(position.material[0], 0);
    position.setField(0, 1, 'P', true);
    EXPECT_EQ(position.pawnsPerFile[0][0], 1);
    EXPECT_EQ(position.pawnCount[0], 1);
    EXPECT_EQ(position.material[0], 1);
    // The king on e1 adds nothing here: the sum is the entry of the one pawn on a2.
    EXPECT_EQ(position.pieceSquareSum[0], tables->at(0, 1, 8));
    EXPECT_EQ(directory.log(), "setfield a 2 P\n\n");
    // Setting a man on a taken square has to take the old one out of the counts first, so the
    // white pawn's material and file count go back to 0.
    position.setField(0, 1, 'q', false);
    EXPECT_EQ(position.pawnsPerFile[0][0], 0);
    EXPECT_EQ(position.material[0], 0);
    EXPECT_EQ(position.material[1], 9);
    for (char c : { 'x', '.', ' ', 'L' }) {
        // The queen is put back each time so that every character has a man to remove; otherwise
        // only the first would be tested.
        position.setField(0, 1, 'q', false);
        position.setField(0, 1, c, false);
        EXPECT_EQ(position.pieceCharAt(0, 1), '.') << c;
    }
    EXPECT_EQ(position.material[1], 0);
    position.setField(4, 0, '.', false);
    // -1 stands for no king on the board, and the consistency check accepts such a board.
    EXPECT_EQ(position.kingSquares[0], -1);
    EXPECT_EQ(position.consistencyProblem(), "");
}

TEST_F(BitBoard, DumpShowsTheBoardAndItsStatus)
{
    ScratchDirectory directory;
    ConsoleCapture console;
    position.dump();
    std::string text = console.text();
    // The text before the hash code is compared exactly. In the status lines e is the en passant
    // file plus one, so 0 means none, and cf15 shows all four castling rights. The material of 39
    // is 8 for the pawns, 12 for the four minor pieces, 10 for the rooks and 9 for the queen.
    EXPECT_EQ(text.substr(0, text.find("hashCode")),
        "8 r n b q k b n r \n7 p p p p p p p p \n6 . . . . . . . . \n"
        "5 . . . . . . . . \n4 . . . . . . . . \n3 . . . . . . . . \n"
        "2 P P P P P P P P \n1 R N B Q K B N R \n  a b c d e f g h\n"
        "pW e0 cf15 w39 b39\n50m0 3r0 h0\n");
    EXPECT_NE(
        text.find("hashCode " + std::to_string(static_cast<int64_t>(position.hashKey)) + "\n"), std::string::npos);
    EXPECT_EQ(text.find("DRAW"), std::string::npos);

    make("e2e4 d7d5 e4e5 f7f5");
    // Three sets are spoiled while the square codes stay right: a1 drops out of the occupied set,
    // b1 is added to Black's men and c1 leaves White's. The dump prints one message in place of
    // each of these men and then goes on with the queen on d1.
    position.bitboards[0] &= ~(uint64_t(1) << square("a1"));
    position.bitboards[P::BLACK_MEN] |= uint64_t(1) << square("b1");
    position.bitboards[P::WHITE_MEN] &= ~(uint64_t(1) << square("c1"));
    ConsoleCapture again;
    position.dump();
    text = again.text();
    EXPECT_NE(text.find("1 Internal Error Occupied vs Board\n\nInternal Error Blacks vs Board\n\n"
                        "Internal Error Whites vs Board\n\nQ K B N R \n"),
        std::string::npos)
        << text;
    // The f file, number 5, is shown as e6, and h4 counts the four moves played.
    EXPECT_NE(text.find("pW e6 cf15 w39 b39\n50m0 3r0 h4\n"), std::string::npos) << text;
    EXPECT_NE(directory.log().find("Internal Error Blacks vs Board\n\n"), std::string::npos);
    EXPECT_NE(position.consistencyProblem(), "");
}

TEST_F(BitBoard, ConsistencyCheckFindsEachKindOfDisagreement)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*spoil)(BitBoardPosition&);
    } cases[] = {
        { "set", [](P& p) { p.bitboards[P::ROOK] ^= 1; } },
        { "code", [](P& p) { p.squareCodes[20] = 7; } },
        { "material", [](P& p) { p.material[1] += 1; } },
        { "pawns", [](P& p) { p.pawnCount[0] -= 1; } },
        { "files", [](P& p) { p.pawnsPerFile[1][2] += 1; } },
        { "sum", [](P& p) { p.pieceSquareSum[0] += 1; } },
        { "king", [](P& p) { p.kingSquares[1] = 59; } },
        { "key", [](P& p) { p.hashKey ^= 1; } },
        { "castling", [](P& p) { p.castlingRights = 16; } },
        { "side", [](P& p) { p.opponentSide = 0; } },
        { "en passant", [](P& p) { p.epFile = 3; } },
    };
    for (const Case& c : cases) {
        // Every row starts from a new game, since the damage done by the one before is not undone.
        // The spoiled values cannot fit the start position: 59 is d8 while the king stands on e8,
        // 16 lies beyond the four rights, and no pawn has made a double step on file 3.
        position.newGame(false);
        c.spoil(position);
        EXPECT_NE(position.consistencyProblem(), "") << c.name;
    }
}

} // namespace
