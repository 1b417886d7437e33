#pragma once

#include "Position.h"

#include <array>
#include <cstdint>

// The "ClassicBoard" structure: an 8 x 8 mailbox, one piece code per square
// and nothing else. Square = file + 8 x rank (a1 0, h8 63). Piece codes: 0
// empty, White 0x10 | type, Black 0x20 | type (type 1 pawn .. 6 king).
class ClassicBoardPosition final : public Position {
public:
    static constexpr int PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6;
    static constexpr int WHITE = 0x10, BLACK = 0x20;
    static constexpr int colourOf(int side) { return side == 0 ? WHITE : BLACK; }
    static constexpr int sideOf(int code) { return code >> 5; }

    // Steps as (file step, rank step), in the order the generator lists moves.
    static constexpr int knightFileSteps[8] = { 2, 2, -2, -2, -1, 1, -1, 1 };
    static constexpr int knightRankSteps[8] = { -1, 1, -1, 1, 2, 2, -2, -2 };
    static constexpr int kingFileSteps[8] = { -1, 0, 1, -1, 1, -1, 0, 1 };
    static constexpr int kingRankSteps[8] = { -1, -1, -1, 0, 0, 1, 1, 1 };
    static constexpr int rookFileSteps[4] = { -1, 1, 0, 0 };
    static constexpr int rookRankSteps[4] = { 0, 0, -1, 1 };
    static constexpr int bishopFileSteps[4] = { -1, -1, 1, 1 };
    static constexpr int bishopRankSteps[4] = { -1, 1, -1, 1 };
    static constexpr int queenFileSteps[8] = { -1, 1, 0, 0, -1, -1, 1, 1 };
    static constexpr int queenRankSteps[8] = { 0, 0, -1, 1, -1, 1, -1, 1 };

    // The eight lines from a square: 0 down-left, 1 up-left, 2 down-right,
    // 3 up-right, 4 down, 5 up, 6 left, 7 right; 0..3 are diagonals.
    static constexpr int lineFileSteps[8] = { -1, -1, 1, 1, 0, 0, -1, 1 };
    static constexpr int lineRankSteps[8] = { -1, 1, -1, 1, -1, 1, 0, 0 };
    static constexpr int lineDelta[8] = { -9, 7, -7, 9, -8, 8, -1, 1 };
    // The step tables above as lines.
    static constexpr int rookLines[4] = { 6, 7, 4, 5 };
    static constexpr int bishopLines[4] = { 0, 1, 2, 3 };
    static constexpr int queenLines[8] = { 6, 7, 4, 5, 0, 1, 2, 3 };

    // [square][step]: the square a knight's or king's step reaches, -1 off the board.
    static const std::array<std::array<int8_t, 8>, 64> knightTargets;
    static const std::array<std::array<int8_t, 8>, 64> kingTargets;
    // [line][square]: the number of steps to the board's edge.
    static const std::array<std::array<int8_t, 64>, 8> lineLength;
    // [from][to]: the line on which to lies as seen from from, -1 on none.
    static const std::array<std::array<int8_t, 64>, 64> lineOf;
    // The rights left after a move from or to each square.
    static const std::array<uint8_t, 64> castlingMask;

    ClassicBoardPosition(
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
        return square >= 0 && square < 64 && attackedBy(square, opponentSide);
    }
    void unmakeMove() override;
    std::string consistencyProblem() const override;
    SquareLayout layout() const override { return SquareLayout::EIGHT_BY_EIGHT; }
    int squareOf(int file, int rank) const override { return file + 8 * rank; }

    // Whether a man of the attacker's side attacks the square (0..63).
    bool attackedBy(int square, int attacker) const;
    // The first occupied square along a line, -1 when the edge comes first.
    int firstManOnLine(int square, int line) const
    {
        for (int n = lineLength[line][square]; n > 0; --n) {
            square += lineDelta[line];
            if (squareCodes[square] != 0)
                return square;
        }
        return -1;
    }
    // The evaluator's table value of a man, 0 for a king.
    int pieceSquareValue(int square, int code) const { return pieceSquare[sideOf(code)][code & 15][square]; }

    uint8_t squareCodes[64] = {};
    int pawnsPerFile[2][8] = {};
    // Per-square balance of the repetition replay: +1 where the earlier
    // position has a man the current one lacks, -1 the other way.
    int8_t changeCounters[64] = {};
    uint8_t replayBoard[64] = {};
    const PieceSquareTables& tables;

protected:
    void placeMan(int file, int rank, char pieceChar) override;

private:
    uint64_t squareKey(int code, int square) const { return pieceKeys[sideOf(code)][(code & 15) - 1][square]; }
    // Takes a captured man off the books of its side (not off the board).
    void removeCaptured(int code, int square, uint64_t& key);
    void restoreCaptured(int code, int square);
    void replayRepetition();
    // Whether the first man from the king along the line (-1: none) is an
    // attacker's slider that moves along it.
    bool lineAttacked(int king, int line, int attacker) const;
    bool leaperOrPawnAttacks(int square, int attacker) const;
    // Whether the move's men, codes and kind are this board's: a move of
    // another structure or position could reach outside the arrays.
    bool fits(const Move& move) const;

    // The tables' values by side, type and square; kings 0.
    int pieceSquare[2][8][64] = {};
};
