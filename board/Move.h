#pragma once

#include <cstdint>
#include <string>

// How a board structure numbers its squares: file + 8 x rank (BitBoard,
// ClassicBoard) or 36 + file + 16 x rank inside a guarded 16 x 12 board.
enum class SquareLayout : uint8_t { EIGHT_BY_EIGHT = 0, SIXTEEN_BY_TWELVE = 1 };

// What kind of move it is, as its generator saw it; a structure's makeMove may rely on it.
enum class MoveKind : uint8_t { ORDINARY = 0, DOUBLE_STEP, EN_PASSANT, CASTLING, PROMOTION };

// A move as a small value: made only by a move generator of one board
// structure, it carries what its position needs to take it back.
struct Move {
    uint64_t hashBefore = 0; // Zobrist key of the position before the move
    int16_t fromSquare = 0; // in the structure's own numbering
    int16_t toSquare = 0;
    int16_t orderingScore = 0; // higher is searched first
    int8_t captured = 0; // piece code taken (the pawn for en passant), 0 none
    int8_t promotion = 0; // piece code promoted to, with colour; 0 none
    int8_t epFileBefore = -1; // en-passant file before, in the structure's own form
    uint8_t castlingRightsBefore = 0;
    SquareLayout layout = SquareLayout::EIGHT_BY_EIGHT;
    // The draw state before the move (drawReason, plus 4 when drawn); written
    // by makeMove into the history entry, so that unmakeMove restores it.
    uint8_t drawStateBefore = 0;
    // Wide enough to restore any clock value exactly.
    int32_t halfMoveClockBefore = 0;
    int32_t reversiblePliesBefore = 0;
    MoveKind kind = MoveKind::ORDINARY;
    // Set by a generator that found the mover no king and not pinned, and the
    // move no en-passant capture: legal unless the mover starts in check.
    bool pinFree = false;

    int toRank() const { return rankOf(toSquare); }
    int toFile() const { return fileOf(toSquare); }
    int fromRank() const { return rankOf(fromSquare); }
    int fromFile() const { return fileOf(fromSquare); }

    // Coordinate text: e2e4, e7e8q.
    std::string toString() const;

    // 1 when other scores higher, 0 when equal, -1 otherwise.
    int compareTo(const Move& other) const
    {
        return other.orderingScore > orderingScore ? 1 : other.orderingScore == orderingScore ? 0 : -1;
    }
    bool matches(int16_t from, int16_t to, int8_t promotionCode) const
    {
        return fromSquare == from && toSquare == to && promotion == promotionCode;
    }
    bool isSameMove(const Move& other) const
    {
        return fromSquare == other.fromSquare && toSquare == other.toSquare && promotion == other.promotion;
    }

protected:
    void set(int16_t from, int16_t to, int8_t capturedCode, int8_t promotionCode, int8_t epFile, uint8_t castlingRights,
        int32_t halfMoveClock, int32_t reversiblePlies, uint64_t hash, int16_t score, SquareLayout squareLayout)
    {
        hashBefore = hash;
        fromSquare = from;
        toSquare = to;
        orderingScore = score;
        captured = capturedCode;
        promotion = promotionCode;
        epFileBefore = epFile;
        castlingRightsBefore = castlingRights;
        layout = squareLayout;
        halfMoveClockBefore = halfMoveClock;
        reversiblePliesBefore = reversiblePlies;
    }

private:
    int fileOf(int square) const { return layout == SquareLayout::EIGHT_BY_EIGHT ? (square & 7) : (square & 15) - 4; }
    int rankOf(int square) const { return layout == SquareLayout::EIGHT_BY_EIGHT ? (square >> 3) : (square >> 4) - 2; }
};

// The three structures' moves add no fields: each is built only by its own
// generator, with the arguments in the order of Move's undo contract. Inline,
// since the generators build millions of them.
struct BitBoardMove : Move {
    BitBoardMove(int8_t from, int8_t to, int8_t capturedCode, int8_t promotionCode, int8_t epFile,
        uint8_t castlingRights, int32_t halfMoveClock, int32_t reversiblePlies, uint64_t hash, int16_t score)
    {
        set(from, to, capturedCode, promotionCode, epFile, castlingRights, halfMoveClock, reversiblePlies, hash, score,
            SquareLayout::EIGHT_BY_EIGHT);
    }
};

struct ClassicBoardMove : Move {
    ClassicBoardMove(int8_t from, int8_t to, int8_t capturedCode, int8_t promotionCode, int8_t epFile,
        uint8_t castlingRights, int32_t halfMoveClock, int32_t reversiblePlies, uint64_t hash, int16_t score)
    {
        set(from, to, capturedCode, promotionCode, epFile, castlingRights, halfMoveClock, reversiblePlies, hash, score,
            SquareLayout::EIGHT_BY_EIGHT);
    }
};

struct ExtendedBoardMove : Move {
    ExtendedBoardMove(int16_t from, int16_t to, int8_t capturedCode, int8_t promotionCode, int8_t epFile,
        uint8_t castlingRights, int32_t halfMoveClock, int32_t reversiblePlies, uint64_t hash, int16_t score)
    {
        set(from, to, capturedCode, promotionCode, epFile, castlingRights, halfMoveClock, reversiblePlies, hash, score,
            SquareLayout::SIXTEEN_BY_TWELVE);
    }
};
