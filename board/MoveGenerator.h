#pragma once

#include "MoveList.h"

#include <optional>
#include <string>

class Position;

// Lists the moves of its one position. One virtual call per generation.
class MoveGenerator {
public:
    virtual ~MoveGenerator() = default;

    // Fills list (emptied first). capturesOnly: captures and promotions only;
    // pseudoLegal: no test for leaving the own king attacked; withScores:
    // ordering scores from the static exchange, else from the ordering tables.
    // The position is the same afterwards.
    virtual void generateMoves(MoveList& list, bool capturesOnly, bool pseudoLegal, bool withScores) = 0;

    virtual Position& position() = 0;

    // The first legal move whose coordinate text equals text, both in lower case.
    std::optional<Move> findMove(const std::string& text, int ignored = 0);
};
