#pragma once

#include "Evaluator.h"

class ClassicBoardPosition;
class ConfigFile;

// The evaluator of the ClassicBoard structure: the bit-board evaluation up to
// and including the pawn structure, with the king shelter counted square by
// square, and without the terms drawn from attack sets.
class ClassicBoardEvaluator final : public Evaluator {
public:
    explicit ClassicBoardEvaluator(const ConfigFile& config);

    void setPosition(ClassicBoardPosition& attached) { position = &attached; }

    int evaluate(int alpha, int beta) override;

    // The free-pawn award of one file of a side.
    int passedPawnAward(int side, int file) const;

private:
    void addKingShelter(int side);
    void addPawnStructure(int side);

    ClassicBoardPosition* position = nullptr;

    // Scratch of one call; meaningless between calls.
    int sideScore[2] = {};
    int kingProtectAward[2] = {};
    int kingNearAward[2] = {};
};
