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

    // The first legal move whose coordinate text equals text, both in lower
    // case: the one way typed text becomes a move (console entry, book moves,
    // game files and the window's drops).
    std::optional<Move> findMove(const std::string& text, int ignored = 0);

    // The coordinate text of the legal move that a SAN text names, or none;
    // play makes it on that one position. Throws std::invalid_argument when
    // the text is too short to read. Game files, EPD suites and the book
    // builder read their moves through it.
    static std::optional<std::string> parseSan(
        Position& position, MoveGenerator& generator, const std::string& san, bool play);
};
