#include "ExtendedBoardEvaluator.h"

#include "ExtendedBoardPosition.h"

#include <algorithm>
#include <cstdlib>

namespace {

using P = ExtendedBoardPosition;

constexpr int W = 0;
constexpr int B = 1;

bool onBoard(int square)
{
    return square >= 0 && square < P::SQUARES && P::boardSquares[square];
}

} // namespace

ExtendedBoardEvaluator::ExtendedBoardEvaluator(const ConfigFile& config)
    : Evaluator(config, 12, 16)
{
}

int ExtendedBoardEvaluator::passedPawnAward(int side, int column) const
{
    const int pawns = position->pawnsPerFile[side][column];
    const int ownPawn = P::colourOf(side) | P::PAWN;
    int award = 0;
    int met = 0;
    // From the side's second rank (row 3 or 8) towards its last; a pawn on its
    // own first rank is never met and earns nothing.
    for (int k = 0; k < 7 && met < pawns; ++k) {
        const int row = side == W ? 3 + k : 8 - k;
        if (position->squareCodes[16 * row + column] == ownPawn) {
            award += freePawnMinAward + k * k * freePawnStep;
            ++met;
        }
    }
    return award;
}

void ExtendedBoardEvaluator::addKingShelter(int side)
{
    const int king = position->kingSquares[side];
    // A zero or negative award switches the whole term off, near pawns included.
    if (!onBoard(king) || kingProtectAward[side] <= 0)
        return;
    const int ownPawn = P::colourOf(side) | P::PAWN;
    const int kingColumn = king & 15, kingRow = king >> 4;
    for (int row = std::max(2, kingRow - 2); row <= std::min(9, kingRow + 2); ++row)
        for (int column = std::max(4, kingColumn - 2); column <= std::min(11, kingColumn + 2); ++column) {
            if (position->squareCodes[16 * row + column] != ownPawn)
                continue;
            const bool adjacent = std::abs(column - kingColumn) <= 1 && std::abs(row - kingRow) <= 1;
            sideScore[side] += adjacent ? kingProtectAward[side] : kingNearAward[side];
        }
}

void ExtendedBoardEvaluator::addPawnStructure(int side)
{
    // Columns 3 and 12 stay empty, so the edge files need no test of their own.
    const int* own = position->pawnsPerFile[side];
    const int* opp = position->pawnsPerFile[1 - side];
    for (int column = 4; column <= 11; ++column) {
        const int n = own[column];
        if (n <= 0)
            continue;
        if (n >= 2)
            sideScore[side] -= n * doubledPawnPenalty;
        if (own[column - 1] == 0 && own[column + 1] == 0)
            sideScore[side] -= isolatedPawnPenalty * n;
        if (opp[column - 1] == 0 && opp[column] == 0 && opp[column + 1] == 0)
            sideScore[side] += passedPawnAward(side, column);
    }
}

int ExtendedBoardEvaluator::evaluate(int alpha, int beta)
{
    const ExtendedBoardPosition& p = *position;
    const int* material = p.material;

    // Step 1. Material, weighted more as the board empties
    const int total = material[W] + material[B];
    const int factor = 100 + (std::max(0, 78 - total) * dynamicMaterialPercent) / 78;
    const int materialScore = factor * (material[W] - material[B]);

    // Step 2. Lazy and material-only exits
    if (isLazyEval() || useOnlyMaterialAndPositions) {
        int lazy = randomizedDifference(p.pieceSquareSum[W] + materialScore, p.pieceSquareSum[B]);
        if (p.sideToMove == B)
            lazy = -lazy;
        if (useOnlyMaterialAndPositions)
            return lazy;
        if (lazy - lazyEvalMargin >= beta || lazy + lazyEvalMargin <= alpha)
            return lazy;
    }

    // Step 3. Piece-square sums
    sideScore[W] = p.pieceSquareSum[W];
    sideScore[B] = p.pieceSquareSum[B];

    // Step 4. King and pawn structure; a board without a king (an edit in
    // progress) gets no king terms rather than a read off the tables.
    if (isPawnsAnalyse()) {
        for (int side = W; side <= B; ++side) {
            const int king = p.kingSquares[side];
            const int pieces = std::min(material[side] - p.pawnCount[side], 32);
            const int endgame = 32 - pieces;
            if (onBoard(king))
                sideScore[side] += (pieces * tables.at(side, 6, king) + endgame * tables.at(side, 7, king)) >> 5;
            kingProtectAward[side] = (endgame * kingProtectingPawnAward) >> 5;
            kingNearAward[side] = (endgame * kingNearPawnAward) >> 5;
        }
        if ((p.castlingRights & 3) == 0 && !p.whiteCastled)
            sideScore[W] -= kingMovedPenalty;
        if ((p.castlingRights & 12) == 0 && !p.blackCastled)
            sideScore[B] -= kingMovedPenalty;
        if (p.whiteCastled) {
            kingProtectAward[W] = kingProtectingPawnAward;
            kingNearAward[W] = kingNearPawnAward;
        }
        if (p.blackCastled) {
            kingProtectAward[B] = kingProtectingPawnAward;
            kingNearAward[B] = kingNearPawnAward;
        }
        if (p.pawnCount[W] + p.pawnCount[B] > 0) {
            addKingShelter(W);
            addKingShelter(B);
            addPawnStructure(W);
            addPawnStructure(B);
        }
    }

    // Step 5. Sum for White, then from the side to move
    const int result = randomizedDifference(materialScore + sideScore[W], sideScore[B]);
    return p.sideToMove == W ? result : -result;
}
