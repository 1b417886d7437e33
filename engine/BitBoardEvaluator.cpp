/*
 * Scores the attached position from the side to move by counting bits in 64-bit square sets, with
 * a1 as bit 0 and 8 more per rank. evaluate reads the position without a null test, so one must be
 * attached first. It returns early when material and piece-square sums decide; otherwise king
 * neighbourhoods, side scores, pawn terms and, if switched on, attack sets follow. The steps hand
 * results on through scratch members, so their order matters.
 */
#include "BitBoardEvaluator.h"

#include "BitBoardPosition.h"
#include "ConfigFile.h"
#include "Main.h"

#include <algorithm>
#include <bit>
#include <string>

namespace {

constexpr int W = 0;
constexpr int B = 1;

int popcount(uint64_t set)
{
    return std::popcount(set);
}

// Every weight a tuner would try; no sum of the attack terms comes near the 32-bit limit.
constexpr int WEIGHT_LIMIT = 1000;

int readEchoedInt(const ConfigFile& config, const std::string& key)
{
    int value = config.getInt(key, -WEIGHT_LIMIT, WEIGHT_LIMIT);
    Main::showMessage(key + " = " + std::to_string(value), false);
    return value;
}

bool readEchoedBoolean(const ConfigFile& config, const std::string& key)
{
    bool value = config.getBoolean(key);
    Main::showMessage(key + " = " + (value ? "true" : "false"), false);
    return value;
}

bool onBoard(int square)
{
    return square >= 0 && square < 64;
}

} // namespace

BitBoardEvaluator::BitBoardEvaluator(const ConfigFile& config)
    : Evaluator(config, 8, 8)
{
    advanceStrategy.store(readEchoedBoolean(config, "Evaluator.BitBoard.UseAdvanceStrategyAnalyse"));
    protectingPieceScore = readEchoedInt(config, "Evaluator.BitBoard.ProtectingPieceScore");
    attackingPieceScore = readEchoedInt(config, "Evaluator.BitBoard.AttackingPieceScore");
    attackingNotProtectedPieceScore = readEchoedInt(config, "Evaluator.BitBoard.AttackingNotProtectedPieceScore");
    attackingNonCenterFriendlyFieldScore
        = readEchoedInt(config, "Evaluator.BitBoard.AttackingNonCenterFriendlyFieldScore");
    attackingNonCenterEnemyFieldScore = readEchoedInt(config, "Evaluator.BitBoard.AttackingNonCenterEnemyFieldScore");
    attackingCenterFriendlyFieldScore = readEchoedInt(config, "Evaluator.BitBoard.AttackingCenterFriendlyFieldScore");
    attackingCenterEnemyFieldScore = readEchoedInt(config, "Evaluator.BitBoard.AttackingCenterEnemyFieldScore");
    weakFieldPenalty = readEchoedInt(config, "Evaluator.BitBoard.WeakFieldInPawnStructurePenalty");
    kingNeighbourAttackScore
        = readEchoedInt(config, "Evaluator.BitBoard.AttackNotProtectedKingNeighbourFieldScoreAtBegin");
    Main::showMessage("", false);

    for (int square = 0; square < 64; ++square) {
        int file = square & 7, rank = square >> 3;
        // Each zone is the 5 x 5 block around a square, that square included, clipped at the
        // edges: 25 squares for d4, 9 for a1. File and rank are tested apart because a plain
        // square offset would wrap from file h to file a.
        for (int dr = -2; dr <= 2; ++dr)
            for (int df = -2; df <= 2; ++df)
                if (file + df >= 0 && file + df < 8 && rank + dr >= 0 && rank + dr < 8)
                    kingZone[square] |= 1ULL << ((file + df) + 8 * (rank + dr));
    }
}

// upward tells which end of the ray is nearest the piece: on a rising ray the first blocker is the
// lowest set bit, on a falling one the highest. The wrong flag would cut at the farthest blocker.
uint64_t BitBoardEvaluator::trimRay(uint64_t ray, bool upward) const
{
    uint64_t blockers = ray & position->bitboards[0];
    if (!blockers)
        return ray;
    if (upward) {
        uint64_t lowest = blockers & (~blockers + 1);
        // With the lowest blocker at bit 4 the mask is 0x0F | 0x10, which keeps the squares up to
        // and including the blocker.
        return ray & ((lowest - 1) | lowest);
    }
    uint64_t highest = std::bit_floor(blockers);
    return ray & (~highest + 1);
}

Evaluator::PawnView BitBoardEvaluator::pawnView() const
{
    const BitBoardPosition& p = *position;
    return { p.squareCodes, 0, 8, { 1, 9 }, { p.pawnsPerFile[W], p.pawnsPerFile[B] } };
}

int BitBoardEvaluator::passedPawnAward(int side, int file) const
{
    return freePawnAward(pawnView(), side, file);
}

// Needs kingNeighbours of both sides, which evaluate fills first. King moves join allAttacks but
// not pieceAttacks, so a man guarded by its king alone does not count as defended.
void BitBoardEvaluator::computeAttackSets()
{
    const BitBoardPosition& p = *position;
    for (int side = W; side <= B; ++side) {
        uint64_t attacks = 0;
        uint64_t men = p.bitboards[side == W ? 7 : 15];
        while (men) {
            int square = std::countr_zero(men);
            men &= men - 1;
            // The low three bits give the kind without the colour. Pawns and kings take none of
            // the branches below: pawns are added as whole sets after the loop, kings through
            // kingNeighbours.
            int type = p.squareCodes[square] & 7;
            bool diagonal = type == 3 || type == 5;
            bool straight = type == 4 || type == 5;
            if (type == 2)
                attacks |= BitBoardPosition::attackTable[BitBoardPosition::KNIGHT][square];
            if (diagonal)
                for (int d : BitBoardPosition::bishopDirections)
                    attacks |= trimRay(BitBoardPosition::attackTable[d][square], BitBoardPosition::risingDirection(d));
            if (straight)
                for (int d : BitBoardPosition::rookDirections)
                    attacks |= trimRay(BitBoardPosition::attackTable[d][square], BitBoardPosition::risingDirection(d));
        }
        pieceAttacks[side] = attacks;
    }
    // Pawn captures onto the last rank are left out, as in the generator's masks.
    uint64_t whitePawns = p.bitboards[1];
    uint64_t blackPawns = p.bitboards[9];
    // A shift takes no notice of the board's edge: a pawn on a2, square 8, moved by 7 lands on 15,
    // which is h2. Each shifted set therefore needs its mask.
    pawnAttacks[W] = ((whitePawns << 7) & BitBoardPosition::pawnCaptureLowMask[W])
        | ((whitePawns << 9) & BitBoardPosition::pawnCaptureHighMask[W]);
    pawnAttacks[B] = ((blackPawns >> 9) & BitBoardPosition::pawnCaptureLowMask[B])
        | ((blackPawns >> 7) & BitBoardPosition::pawnCaptureHighMask[B]);
    pieceAttacks[W] |= pawnAttacks[W];
    pieceAttacks[B] |= pawnAttacks[B];

    for (int side = W; side <= B; ++side) {
        uint64_t ownMen = p.bitboards[side == W ? 7 : 15];
        uint64_t ownKing = p.bitboards[side == W ? 6 : 14];
        uint64_t enemyMen = p.bitboards[side == W ? 15 : 7];
        defendedPieces[side] = pieceAttacks[side] & ownMen & ~ownKing;
        attackedEnemies[side] = pieceAttacks[side] & enemyMen;
        allAttacks[side] = pieceAttacks[side] | kingNeighbours[side];
    }
    // hangingEnemies reads the other side's defendedPieces, so it has to wait until the loop above
    // has finished both sides.
    for (int side = W; side <= B; ++side) {
        int other = 1 - side;
        hangingEnemies[side] = attackedEnemies[side] & ~defendedPieces[other];
        ownKingCover[side] = pieceAttacks[side] & kingNeighbours[side];
        enemyKingAttacks[side] = pieceAttacks[side] & kingNeighbours[other];
    }
    // Squares straight ahead of a pawn that no pawn of the same side covers, whatever stands on
    // them. White pawns on d4 and e4 cover e5 and d5 for each other and give none; pawns on d3 and
    // e4 give two, d4 and e5.
    weakFields[W] = (whitePawns << 8) & ~pawnAttacks[W];
    weakFields[B] = (blackPawns >> 8) & ~pawnAttacks[B];
}

int BitBoardEvaluator::evaluate(int alpha, int beta)
{
    const BitBoardPosition& p = *position;
    const int* material = p.material;

    // Step 1. Material, weighted more as the board empties
    const int materialScore = weightedMaterial(p);

    // Step 2. Lazy and material-only exits
    if (int lazy = 0; lazyExit(p, materialScore, alpha, beta, lazy))
        return lazy;

    // Step 3. King neighbourhoods; a board without a king (an edit in
    // progress) gets none rather than a read off the tables.
    int kingSquare[2] = { p.kingSquares[W], p.kingSquares[B] };
    for (int side = W; side <= B; ++side)
        kingNeighbours[side]
            = onBoard(kingSquare[side]) ? BitBoardPosition::attackTable[BitBoardPosition::KING][kingSquare[side]] : 0;

    // Step 4. Piece-square sums, and the king's table and pawn awards
    const bool kingOnBoard[2] = { onBoard(kingSquare[W]), onBoard(kingSquare[B]) };
    // Assigns sideScore instead of adding to it, so it must come before the shelter and pawn
    // terms; it also sets the king awards they use.
    startSideScores(p, kingOnBoard);

    // Step 5. King shelter and pawn structure
    if (isPawnsAnalyse() && p.pawnCount[W] + p.pawnCount[B] > 0) {
        for (int side = W; side <= B; ++side) {
            if (!onBoard(kingSquare[side]))
                continue;
            uint64_t ownPawns = p.bitboards[side == W ? 1 : 9];
            // A neighbouring pawn is in both sets: it gets the near award first, then the
            // difference up to the protecting one. With awards of 5 and 12, two neighbours and one
            // pawn two squares away give 3 * 5 + 2 * 7 = 29.
            sideScore[side] += kingNearAward[side] * popcount(ownPawns & kingZone[kingSquare[side]])
                + popcount(ownPawns & kingNeighbours[side]) * (kingProtectAward[side] - kingNearAward[side]);
        }
        const PawnView pawns = pawnView();
        addPawnFiles(pawns, W);
        addPawnFiles(pawns, B);
    }

    // Step 6. Attack terms, each White's count less Black's
    int centreOwn = 0, centreEnemy = 0, outerOwn = 0, outerEnemy = 0;
    int defended = 0, attacked = 0, hanging = 0, weak = 0, kingTerm = 0;
    if (useAdvanceStrategyAnalyse()) {
        computeAttackSets();
        constexpr uint64_t lowerHalf = ~upperHalfMask;
        constexpr uint64_t outer = ~centreMask;
        centreOwn
            = popcount(allAttacks[W] & centreMask & lowerHalf) - popcount(allAttacks[B] & centreMask & upperHalfMask);
        centreEnemy
            = popcount(allAttacks[W] & centreMask & upperHalfMask) - popcount(allAttacks[B] & centreMask & lowerHalf);
        outerOwn = popcount(allAttacks[W] & outer & lowerHalf) - popcount(allAttacks[B] & outer & upperHalfMask);
        outerEnemy = popcount(allAttacks[W] & outer & upperHalfMask) - popcount(allAttacks[B] & outer & lowerHalf);
        defended = popcount(defendedPieces[W]) - popcount(defendedPieces[B]);
        attacked = popcount(attackedEnemies[W]) - popcount(attackedEnemies[B]);
        int hangingWhite = popcount(hangingEnemies[W]);
        int hangingBlack = popcount(hangingEnemies[B]);
        // The side to move can save one of its hanging men.
        if (p.sideToMove == B && hangingWhite > 0)
            --hangingWhite;
        // hangingEnemies[B] holds White's men, so Black's count drops when White is to move: two
        // hanging White men count as one.
        if (p.sideToMove == W && hangingBlack > 0)
            --hangingBlack;
        hanging = hangingWhite - hangingBlack;
        weak = popcount(weakFields[W]) - popcount(weakFields[B]);
        // A square next to the enemy king counts only if no enemy piece or pawn covers it; cover
        // by that king itself is ignored.
        int pressureWhite = popcount(enemyKingAttacks[W] & ~ownKingCover[B]);
        int pressureBlack = popcount(enemyKingAttacks[B] & ~ownKingCover[W]);
        int piecesWhite = std::min(material[W] - p.pawnCount[W], 32);
        int piecesBlack = std::min(material[B] - p.pawnCount[B], 32);
        // Pressure is scaled by the defender's piece material: weight 10 on 3 squares gives 930 >>
        // 5 = 29 against 31, but 480 >> 5 = 15 against 16. Each side is shifted on its own, so
        // swapping the colours negates the term exactly, rounding included.
        kingTerm = ((kingNeighbourAttackScore * pressureWhite * piecesBlack) >> 5)
            - ((kingNeighbourAttackScore * pressureBlack * piecesWhite) >> 5);
    }

    // Step 7. Sum for White, then from the side to move
    int white = materialScore + attackingCenterFriendlyFieldScore * centreOwn
        + attackingCenterEnemyFieldScore * centreEnemy + attackingNonCenterFriendlyFieldScore * outerOwn
        + attackingNonCenterEnemyFieldScore * outerEnemy + protectingPieceScore * defended
        + attackingPieceScore * attacked + attackingNotProtectedPieceScore * hanging + kingTerm
        - weakFieldPenalty * weak + sideScore[W];
    int result = randomizedDifference(white, sideScore[B]);
    return p.sideToMove == W ? result : -result;
}
