#pragma once

#include "Evaluator.h"

class ExtendedBoardPosition;
class ConfigFile;

// The evaluator of the ExtendedBoard structure: the ClassicBoard evaluation
// on the 192-square numbering, its tables 12 x 16 with a zero margin.
class ExtendedBoardEvaluator final : public Evaluator {
public:
    explicit ExtendedBoardEvaluator(const ConfigFile& config);

    void setPosition(ExtendedBoardPosition& attached) { position = &attached; }

    int evaluate(int alpha, int beta) override;

private:
    // The free-pawn award of one column (4..11) of a side.
    int passedPawnAward(int side, int column) const;
    void addKingShelter(int side);
    void addPawnStructure(int side);

    ExtendedBoardPosition* position = nullptr;

    // Scratch of one call; meaningless between calls.
    int sideScore[2] = {};
    int kingProtectAward[2] = {};
    int kingNearAward[2] = {};
};
