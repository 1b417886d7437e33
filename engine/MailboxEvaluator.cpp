#include "MailboxEvaluator.h"

#include "ClassicBoardPosition.h"
#include "ExtendedBoardPosition.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int W = 0;
constexpr int B = 1;

} // namespace

template<class G>
MailboxEvaluator<G>::MailboxEvaluator(const ConfigFile& config)
    : Evaluator(config, G::TABLE_ROWS, G::TABLE_COLUMNS)
{
}

template<class G> Evaluator::PawnView MailboxEvaluator<G>::pawnView() const
{
    using P = MailboxPosition<G>;
    const P& p = *position;
    // The counts start at file a's column.
    return { p.squareCodes, G::squareAt(0, 0), G::RANK_STEP, { P::WHITE | P::PAWN, P::BLACK | P::PAWN },
        { p.pawnsPerFile[W] + G::FIRST_COLUMN, p.pawnsPerFile[B] + G::FIRST_COLUMN } };
}

template<class G> int MailboxEvaluator<G>::passedPawnAward(int side, int file) const
{
    return freePawnAward(pawnView(), side, file);
}

template<class G> void MailboxEvaluator<G>::addKingShelter(int side)
{
    using P = MailboxPosition<G>;
    const int king = position->kingSquares[side];
    // A zero or negative award switches the whole term off, near pawns included.
    if (!G::isBoardSquare(king) || kingProtectAward[side] <= 0)
        return;
    const int ownPawn = P::colourOf(side) | P::PAWN;
    const int kingFile = G::fileOf(king), kingRank = G::rankOf(king);
    for (int rank = std::max(0, kingRank - 2); rank <= std::min(7, kingRank + 2); ++rank)
        for (int file = std::max(0, kingFile - 2); file <= std::min(7, kingFile + 2); ++file) {
            if (position->squareCodes[G::squareAt(file, rank)] != ownPawn)
                continue;
            const bool adjacent = std::abs(file - kingFile) <= 1 && std::abs(rank - kingRank) <= 1;
            sideScore[side] += adjacent ? kingProtectAward[side] : kingNearAward[side];
        }
}

template<class G> int MailboxEvaluator<G>::evaluate(int alpha, int beta)
{
    const MailboxPosition<G>& p = *position;

    // Step 1. Material, weighted more as the board empties
    const int materialScore = weightedMaterial(p);

    // Step 2. Lazy and material-only exits
    if (int lazy = 0; lazyExit(p, materialScore, alpha, beta, lazy))
        return lazy;

    // Step 3. Piece-square sums, and the king's table and pawn awards; a
    // board without a king (an edit in progress) gets no king terms rather
    // than a read off the tables.
    const bool kingOnBoard[2] = { G::isBoardSquare(p.kingSquares[W]), G::isBoardSquare(p.kingSquares[B]) };
    startSideScores(p, kingOnBoard);

    // Step 4. King shelter and pawn structure
    if (isPawnsAnalyse() && p.pawnCount[W] + p.pawnCount[B] > 0) {
        addKingShelter(W);
        addKingShelter(B);
        const PawnView pawns = pawnView();
        addPawnFiles(pawns, W);
        addPawnFiles(pawns, B);
    }

    // Step 5. Sum for White, then from the side to move
    const int result = randomizedDifference(materialScore + sideScore[W], sideScore[B]);
    return p.sideToMove == W ? result : -result;
}

template class MailboxEvaluator<ClassicBoardGeometry>;
template class MailboxEvaluator<ExtendedBoardGeometry>;
