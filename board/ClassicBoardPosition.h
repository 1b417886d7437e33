#pragma once

#include "MailboxPosition.h"

#include <array>
#include <cstdint>

// The square numbering of the "ClassicBoard" structure: square = file + 8 x
// rank (a1 0, h8 63), nothing around the board. A step off the board is
// found by file and rank, or by tables built from them.
struct ClassicBoardGeometry {
    static constexpr const char* NAME = "ClassicBoard";
    static constexpr SquareLayout LAYOUT = SquareLayout::EIGHT_BY_EIGHT;
    using BoardMove = ClassicBoardMove;
    using SquareIndex = int8_t;
    static constexpr int SQUARES = 64;
    static constexpr int COLUMNS = 8;
    static constexpr int FIRST_COLUMN = 0; // of file a
    static constexpr int RANK_STEP = 8;
    static constexpr int TABLE_ROWS = 8, TABLE_COLUMNS = 8;
    // The bit board's key draws, so that both give a position the same key.
    static constexpr int EN_PASSANT_KEYS = 8;

    static constexpr int squareAt(int file, int rank) { return file + 8 * rank; }
    static constexpr int fileOf(int square) { return square & 7; }
    static constexpr int rankOf(int square) { return square >> 3; }
    static constexpr int columnOf(int square) { return square & 7; }
    static constexpr bool isBoardSquare(int square) { return square >= 0 && square < SQUARES; }
    // The code a step of files and ranks away from a board square, 0 off the board.
    static int codeAt(const uint8_t* codes, int square, int fileStep, int rankStep)
    {
        const int file = fileOf(square) + fileStep, rank = rankOf(square) + rankStep;
        return file >= 0 && file < 8 && rank >= 0 && rank < 8 ? codes[squareAt(file, rank)] : 0;
    }
    // The pawn an en-passant capture takes stands on the to-file and the from-rank.
    static constexpr int enPassantVictim(int from, int to, int) { return (to & 7) | (from & 56); }

    // Steps as (file step, rank step), in the order the generator lists moves.
    static constexpr int knightFileSteps[8] = { 2, 2, -2, -2, -1, 1, -1, 1 };
    static constexpr int knightRankSteps[8] = { -1, 1, -1, 1, 2, 2, -2, -2 };
    static constexpr int kingFileSteps[8] = { -1, 0, 1, -1, 1, -1, 0, 1 };
    static constexpr int kingRankSteps[8] = { -1, -1, -1, 0, 0, 1, 1, 1 };
    // [square][step]: the square a knight's or king's step reaches, -1 off the board.
    using Targets = std::array<std::array<int8_t, 8>, 64>;
    static const Targets knightTargets;
    static const Targets kingTargets;
    // Calls visit with each board square a knight's (king's) step reaches, in step order.
    template<class Visit> static void forEachKnightTarget(int square, Visit visit)
    {
        each(knightTargets, square, visit);
    }
    template<class Visit> static void forEachKingTarget(int square, Visit visit) { each(kingTargets, square, visit); }
    // The first square a knight's step reaches that holds the code (not 0), -1 none.
    static int knightStepHolding(const uint8_t* codes, int square, int code)
    {
        for (int to : knightTargets[square])
            if (to >= 0 && codes[to] == code)
                return to;
        return -1;
    }

    // The lines of MailboxPosition as (file step, rank step) and as square deltas.
    static constexpr int lineFileSteps[8] = { -1, -1, 1, 1, 0, 0, -1, 1 };
    static constexpr int lineRankSteps[8] = { -1, 1, -1, 1, -1, 1, 0, 0 };
    static constexpr int lineDelta[8] = { -9, 7, -7, 9, -8, 8, -1, 1 };
    // [line][square]: the number of steps to the board's edge.
    static const std::array<std::array<int8_t, 64>, 8> lineLength;
    // [from][to]: the line on which to lies as seen from from, -1 on none.
    static const std::array<std::array<int8_t, 64>, 64> lineBetween;
    static int lineOf(int from, int to) { return lineBetween[from][to]; }
    // The squares of a line from a board square, nearest first: while (ray.next()) ... ray.square.
    class Ray {
    public:
        Ray(int from, int line)
            : square(from)
            , delta(lineDelta[line])
            , left(lineLength[line][from])
        {
        }
        bool next()
        {
            if (left == 0)
                return false;
            --left;
            square += delta;
            return true;
        }
        int square;

    private:
        int delta;
        int left;
    };

private:
    template<class Visit> static void each(const Targets& targets, int square, Visit visit)
    {
        for (int to : targets[square])
            if (to >= 0)
                visit(to);
    }
};

extern template class MailboxPosition<ClassicBoardGeometry>;

// The "ClassicBoard" structure: an 8 x 8 mailbox, one piece code per square
// and nothing else.
class ClassicBoardPosition final : public MailboxPosition<ClassicBoardGeometry> {
public:
    using MailboxPosition::MailboxPosition;
};
