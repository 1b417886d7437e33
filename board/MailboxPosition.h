#pragma once

#include "Position.h"

#include <array>
#include <cstdint>

class PieceSquareTables;

// The position of the two mailbox structures: one piece code per square and
// nothing else. Everything that depends on how squares are numbered and how
// a step off the board is found comes from the geometry G
// (ClassicBoardGeometry, ExtendedBoardGeometry); the rules, books, replay
// and texts are the same for both. Piece codes: 0 empty, White 0x10 | type,
// Black 0x20 | type (type 1 pawn .. 6 king). epFile holds the en-passant
// file's column in G's numbering, or -1.
template<class G> class MailboxPosition : public Position, public G {
public:
    using Geometry = G;
    static constexpr int PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6;
    static constexpr int WHITE = 0x10, BLACK = 0x20;
    static constexpr int colourOf(int side) { return side == 0 ? WHITE : BLACK; }
    static constexpr int sideOf(int code) { return code >> 5; }

    // The eight lines from a square: 0 down-left, 1 up-left, 2 down-right,
    // 3 up-right, 4 down, 5 up, 6 left, 7 right; 0..3 are diagonals. The
    // sliders' directions as lines, in the order the generator lists moves.
    static constexpr int rookLines[4] = { 6, 7, 4, 5 };
    static constexpr int bishopLines[4] = { 0, 1, 2, 3 };
    static constexpr int queenLines[8] = { 6, 7, 4, 5, 0, 1, 2, 3 };
    // The line on which a square lies as seen from another, by their file
    // and rank differences; -1 on none. The geometries' tables come from it.
    static constexpr int lineByOffset(int fileDelta, int rankDelta)
    {
        if (fileDelta == 0 && rankDelta == 0)
            return -1;
        if (fileDelta == rankDelta || fileDelta == -rankDelta)
            return (fileDelta < 0 ? 0 : 2) + (rankDelta < 0 ? 0 : 1);
        if (fileDelta == 0)
            return rankDelta < 0 ? 4 : 5;
        if (rankDelta == 0)
            return fileDelta < 0 ? 6 : 7;
        return -1;
    }

    // The rights left after a move from or to each square.
    static const std::array<uint8_t, G::SQUARES> castlingMask;

    MailboxPosition(const PieceSquareTables& tables, const ConfigFile& config, int workerCount, bool isFirstWorker);

    void dump() final;
    void makeMove(const Move& move) final;
    int pieceCount(int side) const final;
    bool leavesKingAttacked(const Move& move, bool fullTest) final;
    void clear(bool log) final;
    bool isCheck(const Move* lastMove) final;
    char pieceCharAt(int file, int rank) const final;
    bool isAttacked(int square) const final { return G::isBoardSquare(square) && attackedBy(square, opponentSide); }
    void unmakeMove() final;
    std::string consistencyProblem() const final;
    SquareLayout layout() const final { return G::LAYOUT; }
    int squareOf(int file, int rank) const final { return G::squareAt(file, rank); }

    // Whether a man of the attacker's side attacks the board square.
    bool attackedBy(int square, int attacker) const;
    // The first occupied square along a line, -1 when the edge comes first.
    int firstManOnLine(int square, int line) const
    {
        for (typename G::Ray ray(square, line); ray.next();)
            if (squareCodes[ray.square] != 0)
                return ray.square;
        return -1;
    }
    // The evaluator's table value of a man, 0 for a king.
    int pieceSquareValue(int square, int code) const { return pieceSquare[sideOf(code)][code & 15][square]; }

    uint8_t squareCodes[G::SQUARES] = {};
    // Per column of G's numbering; only the eight columns of the files are ever non-zero.
    int pawnsPerFile[2][G::COLUMNS] = {};
    // Per-square balance of the repetition replay: +1 where the earlier
    // position has a man the current one lacks, -1 the other way.
    int8_t changeCounters[G::SQUARES] = {};
    uint8_t replayBoard[G::SQUARES] = {};
    const PieceSquareTables& tables;

protected:
    void placeMan(int file, int rank, char pieceChar) final;

private:
    // The rook's corner and its square after castling, by the king's
    // squares: the king side's when the king moves toward the h-file.
    static int castlingCorner(int kingFrom, int kingTo) { return kingTo > kingFrom ? kingFrom + 3 : kingFrom - 4; }
    static int castledRookSquare(int kingFrom, int kingTo) { return kingTo > kingFrom ? kingFrom + 1 : kingFrom - 1; }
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
    int pieceSquare[2][8][G::SQUARES] = {};
};
