// Built only where assertions are to run (the sanitizer build): every
// structure's make and unmake stop the program on a board whose records
// disagree with its squares. Fails when the board library was compiled with
// NDEBUG after all.
#include "BoardStructures.h"
#include "MoveList.h"

#include <gtest/gtest.h>

using namespace boardtest;

namespace {

class AssertionDeathTest : public StructureTest {
protected:
    // The first legal move from the board that leads to a position debug
    // builds recount; its index in the list of the legal moves.
    int firstRecountedMove(MoveList& moves)
    {
        generator.generateMoves(moves, false, false, false);
        for (int i = 0; i < moves.size(); ++i) {
            position.makeMove(moves[i]);
            bool due = position.isRecountDue();
            position.unmakeMove();
            if (due)
                return i;
        }
        return -1;
    }
};

TEST_P(AssertionDeathTest, MakeAndUnmakeStopOnABoardThatDisagreesWithItself)
{
    position.setBoardFromFen("r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R3K2R w KQkq - 0 1");
    MoveList moves;
    const int due = firstRecountedMove(moves);
    ASSERT_GE(due, 0) << "no move leads to a recounted position";
    const Move move = moves[due];

    // Black's material one pawn too high.
    position.material[1] += 1;
    EXPECT_DEATH(position.makeMove(move), "consistencyProblem")
        << "make: the board library is built without assertions";
    position.material[1] -= 1;

    // Back onto the recounted position: the unmake of a move after it.
    position.makeMove(move);
    MoveList replies;
    generator.generateMoves(replies, false, false, false);
    ASSERT_FALSE(replies.empty());
    position.makeMove(replies[0]);
    position.pieceSquareSum[0] += 1;
    EXPECT_DEATH(position.unmakeMove(), "consistencyProblem")
        << "unmake: the board library is built without assertions";
}

INSTANTIATE_TEST_SUITE_P(Structures, AssertionDeathTest, testing::ValuesIn(boardStructures()), structureName);

} // namespace
