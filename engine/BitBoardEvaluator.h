#pragma once

#include "Evaluator.h"

#include <atomic>
#include <cstdint>

class BitBoardPosition;
class ConfigFile;

// The evaluator of the bit-board structure: material weighted by what is left,
// piece-square sums, the king table blended by phase, king shelter, pawn
// structure and, when switched on, terms drawn from the attack sets.
class BitBoardEvaluator : public Evaluator {
public:
    explicit BitBoardEvaluator(const ConfigFile& config);

    void setPosition(BitBoardPosition& attached) { position = &attached; }

    int evaluate(int alpha, int beta) override;

    // The free-pawn award of one file of a side.
    int passedPawnAward(int side, int file) const;
    // A ray cut after its first occupied square (the blocker kept).
    uint64_t trimRay(uint64_t ray, bool upward) const;

    bool useAdvanceStrategyAnalyse() const { return advanceStrategy.load(std::memory_order_relaxed); }
    void setUseAdvanceStrategyAnalyse(bool on) { advanceStrategy.store(on, std::memory_order_relaxed); }

    static constexpr uint64_t centreMask = 0x00003C3C3C3C0000ULL; // c3-f6
    static constexpr uint64_t upperHalfMask = 0xFFFFFFFF00000000ULL; // ranks 5-8

private:
    PawnView pawnView() const;
    void computeAttackSets();

    BitBoardPosition* position = nullptr;
    std::atomic<bool> advanceStrategy { false };

    int protectingPieceScore = 0;
    int attackingPieceScore = 0;
    int attackingNotProtectedPieceScore = 0;
    int attackingNonCenterFriendlyFieldScore = 0;
    int attackingNonCenterEnemyFieldScore = 0;
    int attackingCenterFriendlyFieldScore = 0;
    int attackingCenterEnemyFieldScore = 0;
    int weakFieldPenalty = 0;
    int kingNeighbourAttackScore = 0;

    uint64_t kingZone[64] = {};

    // Scratch of one call; meaningless between calls.
    uint64_t kingNeighbours[2] = {};
    uint64_t pawnAttacks[2] = {};
    uint64_t pieceAttacks[2] = {};
    uint64_t allAttacks[2] = {};
    uint64_t attackedEnemies[2] = {};
    uint64_t defendedPieces[2] = {};
    uint64_t hangingEnemies[2] = {};
    uint64_t ownKingCover[2] = {};
    uint64_t enemyKingAttacks[2] = {};
    uint64_t weakFields[2] = {};
};
