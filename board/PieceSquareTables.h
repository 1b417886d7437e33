#pragma once

#include <vector>

// The evaluator's piece-square tables [side][piece][square] in a board
// structure's own square numbering (rows x cols: 8 x 8 or 12 x 16). Piece 1
// pawn to 5 queen, 6 king at the beginning, 7 king at the end.
class PieceSquareTables {
public:
    PieceSquareTables(int rowCount, int colCount)
        : rows(rowCount)
        , cols(colCount)
        , squares(rowCount * colCount)
        , values(2 * 8 * squares, 0)
    {
    }

    int at(int side, int piece, int square) const { return values[(side * 8 + piece) * squares + square]; }
    int& at(int side, int piece, int square) { return values[(side * 8 + piece) * squares + square]; }
    // The table of one side and piece, indexed by square.
    const int* table(int side, int piece) const { return values.data() + (side * 8 + piece) * squares; }

    const int rows;
    const int cols;
    const int squares;

private:
    std::vector<int> values;
};
