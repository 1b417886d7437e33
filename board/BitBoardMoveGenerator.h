#pragma once

#include "MoveGenerator.h"

#include <cstdint>

class BitBoardPosition;

// The move generator of the "BitBoard" structure, bound for life to one
// position. Lists the moves of the side to move in a fixed order: the men
// from a1 to h8 (a pawn only for its double step, en passant and
// promotions), then the plain pawn pushes and captures of all pawns at once.
class BitBoardMoveGenerator final : public MoveGenerator {
public:
    explicit BitBoardMoveGenerator(BitBoardPosition& position);

    void generateMoves(MoveList& list, bool capturesOnly, bool pseudoLegal, bool withScores) override;
    Position& position() override;

    // What the side to move wins, in pawn units, by capturing first on the
    // square, both sides recapturing with their least valuable man (never the
    // king) and free to stop. Pins and checks are ignored.
    int staticExchange(int square) const;

private:
    template<int Us, bool WithScores> void generate(MoveList& list, bool capturesOnly);
    template<int Us> void addCastling(MoveList& list, bool withScores);
    void removeIllegalMoves(MoveList& list);

    // The exchange on a square for a side, after the men in removed have left
    // their squares and a man worth valueOnSquare has arrived there.
    int exchange(int square, int side, uint64_t removed, int valueOnSquare) const;
    int leastValuableAttacker(int square, int side, uint64_t removed, int& type) const;
    bool isSquareAttackedCached(int square);

    BitBoardPosition& board;
    // The answer for the king's home square, asked once per generation.
    bool kingAttackedKnown = false;
    bool kingAttackedValue = false;
};
