#pragma once

#include "PieceSquareTables.h"
#include "Score.h"

#include <atomic>
#include <cstdint>
#include <random>
#include <string>

class ConfigFile;
class Position;

// The static evaluator: scores its worker's position for the side to move,
// in centipawns, within an alpha-beta window. One per worker set; called by
// one thread at a time.
class Evaluator {
public:
    virtual ~Evaluator() = default;
    Evaluator(const Evaluator&) = delete;
    Evaluator& operator=(const Evaluator&) = delete;

    // Evaluations stay inside -MAX_EVALUATION..MAX_EVALUATION, short of the
    // mate scores.
    static constexpr int MAX_EVALUATION = 29000;

    virtual int evaluate(int alpha, int beta) = 0;
    int evaluateFullWindow() { return evaluate(-MATE_SCORE, MATE_SCORE); }

    // Pawns with two decimals: 150 is 1.50, -5 is -0.05.
    static std::string formatScore(int centipawns);

    const PieceSquareTables& positionTables() const { return tables; }

    // Options the window changes between searches.
    bool isLazyEval() const { return lazyEval.load(std::memory_order_relaxed); }
    void setLazyEval(bool on) { lazyEval.store(on, std::memory_order_relaxed); }
    bool isPawnsAnalyse() const { return pawnsAnalyse.load(std::memory_order_relaxed); }
    void setPawnsAnalyse(bool on) { pawnsAnalyse.store(on, std::memory_order_relaxed); }
    int maxRandomValue() const { return maxRandom.load(std::memory_order_relaxed); }
    void setMaxRandomValue(int value) { maxRandom.store(value, std::memory_order_relaxed); }

protected:
    // Reads and echoes the seven tables and the thirteen settings.
    Evaluator(const ConfigFile& config, int rows, int cols);

    // white - black plus the random term.
    int randomizedDifference(int white, int black);

    // The steps every structure's evaluation shares.
    // White's material less Black's, weighted more as the board empties.
    int weightedMaterial(const Position& position) const;
    // Whether material and tables alone decide: always when nothing else
    // counts, with lazy evaluation when they lie beyond the window by the
    // margin. Then value receives them, from the side to move.
    bool lazyExit(const Position& position, int material, int alpha, int beta, int& value);
    // sideScore from the piece-square sums; for the pawn analysis the king
    // table blended by the material left (for a king on the board), the
    // penalty for rights lost before castling, and the king-pawn awards,
    // scaled the same way or in full after castling.
    void startSideScores(const Position& position, const bool kingOnBoard[2]);

    // A structure's board as the shared pawn terms read it: its piece codes,
    // square = firstSquare + file + rankStep x rank, each side's pawn code and
    // pawns per file a..h.
    struct PawnView {
        const uint8_t* codes;
        int firstSquare;
        int rankStep;
        int pawnCode[2];
        const int* pawnsPerFile[2];
    };
    // The free-pawn award of one file of a side.
    int freePawnAward(const PawnView& board, int side, int file) const;
    // Doubled, isolated and free pawns of a side, into sideScore.
    void addPawnFiles(const PawnView& board, int side);

    int dynamicMaterialPercent = 0;
    int isolatedPawnPenalty = 0;
    int doubledPawnPenalty = 0;
    int freePawnStep = 0;
    int freePawnMinAward = 0;
    int kingProtectingPawnAward = 0;
    int kingNearPawnAward = 0;
    int kingMovedPenalty = 0;
    int lazyEvalMargin = 0;
    bool useOnlyMaterialAndPositions = false;
    PieceSquareTables tables;

    // Scratch of one call; meaningless between calls.
    int sideScore[2] = {};
    int kingProtectAward[2] = {};
    int kingNearAward[2] = {};

private:
    void readPositionTable(const ConfigFile& config, const std::string& name, int piece);

    std::atomic<int> maxRandom { 0 };
    std::atomic<bool> pawnsAnalyse { false };
    std::atomic<bool> lazyEval { false };
    std::mt19937_64 randomSource;
};
