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

template<class G> int MailboxEvaluator<G>::passedPawnAward(int side, int file) const
{
    using P = MailboxPosition<G>;
    const int pawns = position->pawnsPerFile[side][file + G::FIRST_COLUMN];
    const int ownPawn = P::colourOf(side) | P::PAWN;
    int award = 0;
    int met = 0;
    // From the side's second rank towards its last; a pawn on its own first
    // rank (only in an edited position) is never met and earns nothing.
    for (int k = 0; k < 7 && met < pawns; ++k) {
        const int rank = side == W ? 1 + k : 6 - k;
        if (position->squareCodes[G::squareAt(file, rank)] == ownPawn) {
            award += freePawnMinAward + k * k * freePawnStep;
            ++met;
        }
    }
    return award;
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

template<class G> void MailboxEvaluator<G>::addPawnStructure(int side)
{
    // By file: the counts start at file a's column.
    const int* own = position->pawnsPerFile[side] + G::FIRST_COLUMN;
    const int* opp = position->pawnsPerFile[1 - side] + G::FIRST_COLUMN;
    auto count = [](const int* perFile, int file) { return file < 0 || file > 7 ? 0 : perFile[file]; };
    for (int file = 0; file < 8; ++file) {
        const int n = own[file];
        if (n <= 0)
            continue;
        if (n >= 2)
            sideScore[side] -= n * doubledPawnPenalty;
        if (count(own, file - 1) == 0 && count(own, file + 1) == 0)
            sideScore[side] -= isolatedPawnPenalty * n;
        if (count(opp, file - 1) == 0 && count(opp, file) == 0 && count(opp, file + 1) == 0)
            sideScore[side] += passedPawnAward(side, file);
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
        addPawnStructure(W);
        addPawnStructure(B);
    }

    // Step 5. Sum for White, then from the side to move
    const int result = randomizedDifference(materialScore + sideScore[W], sideScore[B]);
    return p.sideToMove == W ? result : -result;
}

template class MailboxEvaluator<ClassicBoardGeometry>;
template class MailboxEvaluator<ExtendedBoardGeometry>;
