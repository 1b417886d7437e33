/*
 * Checks moves as plain values first: their coordinate text, the file and rank read from a square
 * number, equality, and order by score. These moves are built by hand and need no board. The last
 * test goes from text to move instead, so it needs a live position and asks the generator of each
 * board structure for a typed move among the legal ones.
 */
#include "Move.h"
#include "BoardStructures.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace boardtest;

namespace {

BitBoardMove bitBoardMove(int from, int to, int promotion = 0, int score = 0, int captured = 0)
{
    return BitBoardMove(static_cast<int8_t>(from), static_cast<int8_t>(to), static_cast<int8_t>(captured),
        static_cast<int8_t>(promotion), -1, 15, 0, 0, 0, static_cast<int16_t>(score));
}

TEST(Move, CoordinateText)
{
    // The letter follows the low three bits of the code: 10 is 8 + 2 and prints n as 2 would, 11
    // is 8 + 3 and prints b.
    struct Case {
        int from, to, promotion;
        const char* text;
    } cases[] = {
        { 12, 28, 0, "e2e4" },
        { 6, 21, 0, "g1f3" },
        { 52, 60, 5, "e7e8q" },
        { 8, 0, 10, "a2a1n" },
        { 52, 60, 4, "e7e8r" },
        { 52, 60, 11, "e7e8b" },
        { 4, 6, 0, "e1g1" },
        // Only knight, bishop, rook and queen have a letter.
        { 52, 60, 1, "e7e8" },
        { 52, 60, 6, "e7e8" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(bitBoardMove(c.from, c.to, c.promotion).toString(), c.text);
    ExtendedBoardMove extended(36 + 4 + 16 * 6, 36 + 4 + 16 * 7, 0, 0x15, -1, 0, 0, 0, 0, 0);
    EXPECT_EQ(extended.toString(), "e7e8q");
}

TEST(Move, SquareNumberingBothWays)
{
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            int square = file + 8 * rank;
            BitBoardMove bit = bitBoardMove(square, 63 - square);
            ClassicBoardMove classic(
                static_cast<int8_t>(square), static_cast<int8_t>(63 - square), 0, 0, -1, 0, 0, 0, 0, 0);
            // Square a1 is 36 and h8 is 155, so 191 minus a square mirrors both file and rank, as
            // 63 minus a square does in the 8 by 8 numbering.
            int extendedSquare = 36 + file + 16 * rank;
            ExtendedBoardMove extended(static_cast<int16_t>(extendedSquare), static_cast<int16_t>(191 - extendedSquare),
                0, 0, -1, 0, 0, 0, 0, 0);
            // Reading through the base type shows that a move itself knows which numbering its
            // squares use.
            for (const Move* move : { static_cast<const Move*>(&bit), static_cast<const Move*>(&classic),
                     static_cast<const Move*>(&extended) }) {
                EXPECT_EQ(move->fromFile(), file);
                EXPECT_EQ(move->fromRank(), rank);
                EXPECT_EQ(move->toFile(), 7 - file);
                EXPECT_EQ(move->toRank(), 7 - rank);
            }
        }
    // 56 is 36 + 4 + 16, thus e2; read as an 8 by 8 square it would be a8.
    ExtendedBoardMove e2(56, 72, 0, 0, -1, 0, 0, 0, 0, 0);
    EXPECT_EQ(e2.fromFile(), 4);
    EXPECT_EQ(e2.fromRank(), 1);
}

TEST(Move, SameMoveIgnoresCaptureScoreAndUndoState)
{
    BitBoardMove a = bitBoardMove(12, 28, 0, 5, 9);
    BitBoardMove b = bitBoardMove(12, 28, 0, -7, 10);
    b.hashBefore = 42;
    EXPECT_TRUE(a.isSameMove(b));
    EXPECT_TRUE(a.matches(12, 28, 0));
    // The promotion piece is part of a move's identity, unlike the fields varied above.
    EXPECT_FALSE(bitBoardMove(52, 60, 5).isSameMove(bitBoardMove(52, 60, 2)));
    EXPECT_FALSE(bitBoardMove(52, 60, 5).matches(52, 60, 2));
}

TEST(Move, SortingByCompareToPutsTheHighestScoreFirst)
{
    std::vector<Move> moves
        = { bitBoardMove(1, 2, 0, 3), bitBoardMove(3, 4, 0, 90), bitBoardMove(5, 6, 0, -4), bitBoardMove(7, 8, 0, 90) };
    EXPECT_EQ(moves[1].compareTo(moves[3]), 0);
    EXPECT_EQ(moves[0].compareTo(moves[1]), 1);
    EXPECT_EQ(moves[1].compareTo(moves[0]), -1);
    // A negative result means the left move comes first, so equal scores compare as neither before
    // the other, which a sort predicate requires.
    std::stable_sort(moves.begin(), moves.end(), [](const Move& x, const Move& y) { return x.compareTo(y) < 0; });
    EXPECT_EQ(moves[0].orderingScore, 90);
    EXPECT_EQ(moves[1].orderingScore, 90);
    EXPECT_EQ(moves[3].orderingScore, -4);
}

class FindMove : public StructureTest { };

TEST_P(FindMove, MatchesTheLegalMovesWithoutRegardToCase)
{
    ASSERT_TRUE(generator.findMove("E2E4", 0));
    EXPECT_EQ(generator.findMove("E2E4", 0)->toString(), "e2e4");
    EXPECT_EQ(generator.findMove("e2e4", 0)->toString(), "e2e4");
    for (const char* text : { "", "e2e5", "e1e2", "e7e5", "xx", "e2e4q" })
        EXPECT_FALSE(generator.findMove(text, 0)) << text;

    position.setBoardFromFen("4k3/4P3/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_FALSE(generator.findMove("e7e8Q", 0)) << "e8 is taken by the king";
    position.setBoardFromFen("k7/4P3/8/8/8/8/8/K7 w - - 0 1");
    ASSERT_TRUE(generator.findMove("e7e8Q", 0));
    // Masking with 7 drops the colour bits, so one expected value serves the codes of all
    // structures.
    EXPECT_EQ(generator.findMove("e7e8Q", 0)->promotion & 7, 5);
    EXPECT_EQ(generator.findMove("E7E8n", 0)->promotion & 7, 2);
    // A promotion typed without its letter matches nothing rather than defaulting to a queen.
    EXPECT_FALSE(generator.findMove("e7e8", 0));
}

INSTANTIATE_TEST_SUITE_P(Structures, FindMove, testing::ValuesIn(boardStructures()), structureName);

} // namespace
