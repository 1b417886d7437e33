#pragma once

#include "MailboxPosition.h"

#include <array>
#include <cstdint>

// The square numbering of the "ExtendedBoard" structure: 16 columns by 12
// rows in which the board is framed by guard squares, square = 16 x row +
// column = 36 + file + 16 x rank (a1 36, h8 155). Rows 0, 1, 10, 11 and
// columns 0..3, 12..15 are guards and always hold 0, so that a step off the
// board is found by one lookup and never wraps into another row: every
// knight, king, pawn or ray step from a board square stays inside the 192.
struct ExtendedBoardGeometry {
    static constexpr const char* NAME = "ExtendedBoard";
    static constexpr SquareLayout LAYOUT = SquareLayout::SIXTEEN_BY_TWELVE;
    using BoardMove = ExtendedBoardMove;
    using SquareIndex = int16_t;
    static constexpr int SQUARES = 192;
    static constexpr int COLUMNS = 16;
    static constexpr int FIRST_COLUMN = 4; // of file a
    static constexpr int RANK_STEP = 16;
    static constexpr int TABLE_ROWS = 12, TABLE_COLUMNS = 16;
    // Keys for all 192 squares and 16 columns: this structure's keys differ
    // from those of the 8 x 8 structures.
    static constexpr int EN_PASSANT_KEYS = 16;

    static constexpr int squareAt(int file, int rank) { return 36 + file + 16 * rank; }
    static constexpr int fileOf(int square) { return (square & 15) - 4; }
    static constexpr int rankOf(int square) { return (square >> 4) - 2; }
    static constexpr int columnOf(int square) { return square & 15; }
    static bool isBoardSquare(int square) { return square >= 0 && square < SQUARES && boardSquares[square]; }
    // The code a step of files and ranks away from a board square, 0 off the
    // board: guard squares hold 0.
    static int codeAt(const uint8_t* codes, int square, int fileStep, int rankStep)
    {
        return codes[square + fileStep + 16 * rankStep];
    }
    // The pawn an en-passant capture takes stands beside the to-square, on the mover's row.
    static constexpr int enPassantVictim(int, int to, int side) { return side == 0 ? to - 16 : to + 16; }

    // 1 on the guard squares, 0 on the 64 board squares; boardSquares the other way.
    static const std::array<uint8_t, SQUARES> guardSquares;
    static const std::array<uint8_t, SQUARES> boardSquares;

    // The ClassicBoard's steps as square deltas (rank step x 16 + file step), in the same order.
    static constexpr int knightDeltas[8] = { -14, 18, -18, 14, 31, 33, -33, -31 };
    static constexpr int kingDeltas[8] = { -17, -16, -15, -1, 1, 15, 16, 17 };
    // Calls visit with each board square a knight's (king's) step reaches, in step order.
    template<class Visit> static void forEachKnightTarget(int square, Visit visit)
    {
        each(knightDeltas, square, visit);
    }
    template<class Visit> static void forEachKingTarget(int square, Visit visit) { each(kingDeltas, square, visit); }
    // The first square a knight's step reaches that holds the code (not 0), -1 none: guard squares hold 0.
    static int knightStepHolding(const uint8_t* codes, int square, int code)
    {
        for (int delta : knightDeltas)
            if (codes[square + delta] == code)
                return square + delta;
        return -1;
    }

    // The lines of MailboxPosition as square deltas.
    static constexpr int lineDelta[8] = { -17, 15, -15, 17, -16, 16, -1, 1 };
    // The line on which a square lies as seen from another, by their
    // difference + 119 (two board squares differ by -119..119): -1 none.
    static const std::array<int8_t, 239> lineByDifference;
    static int lineOf(int from, int to) { return lineByDifference[to - from + 119]; }
    // The squares of a line from a board square, nearest first: while (ray.next()) ... ray.square.
    class Ray {
    public:
        Ray(int from, int line)
            : square(from)
            , delta(lineDelta[line])
        {
        }
        bool next()
        {
            square += delta;
            return boardSquares[square] != 0;
        }
        int square;

    private:
        int delta;
    };

private:
    template<class Visit> static void each(const int (&deltas)[8], int square, Visit visit)
    {
        for (int delta : deltas)
            if (boardSquares[square + delta])
                visit(square + delta);
    }
};

extern template class MailboxPosition<ExtendedBoardGeometry>;

// The "ExtendedBoard" structure: the ClassicBoard's mailbox on the guarded
// 192-square numbering. epFile holds the column (file + 4), or -1.
class ExtendedBoardPosition final : public MailboxPosition<ExtendedBoardGeometry> {
public:
    using MailboxPosition::MailboxPosition;

    // The first occupied square reached from a board square by steps of
    // delta, -1 when a guard square comes first.
    int firstManInDirection(int square, int delta) const
    {
        do
            square += delta;
        while (squareCodes[square] == 0 && !guardSquares[square]);
        return guardSquares[square] ? -1 : square;
    }
};
