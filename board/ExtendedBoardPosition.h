#pragma once

#include "Position.h"

#include <array>
#include <cstdint>

// The "ExtendedBoard" structure: a mailbox of 16 columns by 12 rows in which
// the board is framed by guard squares, so that a step off the board is found
// by one lookup. Square = 16 x row + column = 36 + file + 16 x rank (a1 36,
// h8 155); rows 0, 1, 10, 11 and columns 0..3, 12..15 are guards and always
// hold 0. Piece codes as the ClassicBoard's; epFile holds the column (file +
// 4), or -1.
class ExtendedBoardPosition final : public Position {
public:
    static constexpr int SQUARES = 192;
    static constexpr int PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6;
    static constexpr int WHITE = 0x10, BLACK = 0x20;
    static constexpr int colourOf(int side) { return side == 0 ? WHITE : BLACK; }
    static constexpr int sideOf(int code) { return code >> 5; }
    static constexpr int squareAt(int file, int rank) { return 36 + file + 16 * rank; }
    static constexpr int fileOf(int square) { return (square & 15) - 4; }
    static constexpr int rankOf(int square) { return (square >> 4) - 2; }

    // The ClassicBoard's steps as square deltas (rank step x 16 + file step), in the same order.
    static constexpr int knightDeltas[8] = { -14, 18, -18, 14, 31, 33, -33, -31 };
    static constexpr int kingDeltas[8] = { -17, -16, -15, -1, 1, 15, 16, 17 };
    static constexpr int rookDeltas[4] = { -1, 1, -16, 16 };
    static constexpr int bishopDeltas[4] = { -17, 15, -15, 17 };
    static constexpr int queenDeltas[8] = { -1, 1, -16, 16, -17, 15, -15, 17 };
    // The eight lines of the check tests: 0 down-left, 1 up-left, 2
    // down-right, 3 up-right, 4 down, 5 up, 6 left, 7 right.
    static constexpr int lineDelta[8] = { -17, 15, -15, 17, -16, 16, -1, 1 };

    // 1 on the guard squares, 0 on the 64 board squares; boardSquares the other way.
    static const std::array<uint8_t, SQUARES> guardSquares;
    static const std::array<uint8_t, SQUARES> boardSquares;
    // The line on which a square lies as seen from another, by their
    // difference + 119 (two board squares differ by -119..119): -1 none.
    static const std::array<int8_t, 239> lineByDifference;
    static int lineOf(int from, int to) { return lineByDifference[to - from + 119]; }
    // The rights left after a move from or to each square.
    static const std::array<uint8_t, SQUARES> castlingMask;

    ExtendedBoardPosition(
        const PieceSquareTables& tables, const ConfigFile& config, int workerCount, bool isFirstWorker);

    void dump() override;
    void makeMove(const Move& move) override;
    int pieceCount(int side) const override;
    bool leavesKingAttacked(const Move& move, bool fullTest) override;
    void clear(bool log) override;
    bool isCheck(const Move* lastMove) override;
    char pieceCharAt(int file, int rank) const override;
    bool isAttacked(int square) const override
    {
        return square >= 0 && square < SQUARES && boardSquares[square] && attackedBy(square, opponentSide);
    }
    void unmakeMove() override;
    std::string consistencyProblem() const override;
    SquareLayout layout() const override { return SquareLayout::SIXTEEN_BY_TWELVE; }
    int squareOf(int file, int rank) const override { return squareAt(file, rank); }

    // Whether a man of the attacker's side attacks the board square.
    bool attackedBy(int square, int attacker) const;
    // The first occupied square reached from a board square by steps of
    // delta, -1 when a guard square comes first.
    int firstManInDirection(int square, int delta) const
    {
        do
            square += delta;
        while (squareCodes[square] == 0 && !guardSquares[square]);
        return guardSquares[square] ? -1 : square;
    }
    // The evaluator's table value of a man, 0 for a king.
    int pieceSquareValue(int square, int code) const { return pieceSquare[sideOf(code)][code & 15][square]; }

    uint8_t squareCodes[SQUARES] = {};
    // Per column; files a..h are columns 4..11, the others stay 0.
    int pawnsPerFile[2][16] = {};
    // Per-square balance of the repetition replay, as on the ClassicBoard.
    int8_t changeCounters[SQUARES] = {};
    uint8_t replayBoard[SQUARES] = {};
    const PieceSquareTables& tables;

protected:
    void placeMan(int file, int rank, char pieceChar) override;

private:
    uint64_t squareKey(int code, int square) const { return pieceKeys[sideOf(code)][(code & 15) - 1][square]; }
    void removeCaptured(int code, int square, uint64_t& key);
    void restoreCaptured(int code, int square);
    void replayRepetition();
    bool lineAttacked(int king, int line, int attacker) const;
    bool leaperOrPawnAttacks(int square, int attacker) const;
    // Whether the move's men, codes and kind are this board's: a move of
    // another structure or position could reach outside the arrays.
    bool fits(const Move& move) const;

    // The tables' values by side, type and square; kings 0.
    int pieceSquare[2][8][SQUARES] = {};
};
