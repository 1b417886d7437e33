#pragma once

#include "Move.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ConfigFile;
class MoveGenerator;
class PieceSquareTables;

// Why a position is drawn by rule; kept in Position::drawReason while drawn is set.
namespace DrawReason {
inline constexpr int NONE = 0;
inline constexpr int INSUFFICIENT_MATERIAL = 1;
inline constexpr int FIFTY_MOVES = 2;
inline constexpr int REPETITION = 3;
} // namespace DrawReason

// The chess position shared by the three board structures: everything that
// does not depend on how the board itself is stored. One exists per worker
// set; the Game applies every change to all of them in worker order.
class Position {
public:
    virtual ~Position() = default;
    Position(const Position&) = delete;
    Position& operator=(const Position&) = delete;

    // Material units and exchange values by piece type (0 none, 1 pawn .. 6 king).
    static constexpr int materialValue[7] = { 0, 1, 3, 3, 5, 9, 0 };
    static constexpr int exchangeValue[7] = { 0, 1, 3, 3, 5, 9, 120 };
    static constexpr int promotionGain[7] = { 0, 0, 2, 2, 4, 8, 120 };

    static constexpr uint64_t ZOBRIST_SEED = 0x123456789ABCDEF1ULL;
    static constexpr int MAX_SQUARES = 192;

    // The operations every structure implements.
    virtual void dump() = 0; // board and status lines
    virtual void makeMove(const Move& move) = 0;
    virtual int pieceCount(int side) const = 0; // kings and pawns included
    virtual bool leavesKingAttacked(const Move& move, bool fullTest) = 0; // right after makeMove
    virtual void clear(bool log); // the shared part runs first
    virtual bool isCheck(const Move* lastMove) = 0; // right after makeMove, or none
    virtual char pieceCharAt(int file, int rank) const = 0; // piece letter or '.'
    virtual bool isAttacked(int square) const = 0; // by a man of opponentSide; false for -1
    virtual void unmakeMove() = 0;

    // Empty when every redundant record (sets, counts, sums, key) agrees with
    // the board, else a description of the first disagreement.
    virtual std::string consistencyProblem() const = 0;
    // Debug builds assert consistencyProblem after make and unmake on the
    // positions whose key has its low three bits clear: one in eight, the same
    // ones every run. Every worker's board repeats each move of the game and
    // of the perft tree, and a recount after all of them made the sanitizer
    // tests several times slower.
    bool isRecountDue() const { return (hashKey & 7) == 0; }
    virtual SquareLayout layout() const = 0;
    virtual int squareOf(int file, int rank) const = 0;

    // Shared operations.
    void newGame(bool log);
    // Any other character than a piece letter empties the square; the log
    // line goes to the log file.
    void setField(int file, int rank, char pieceChar, bool log);
    void setEnPassantFile(int file); // -1 none; refuses a file the board does not fit
    int enPassantFile() const { return epFile >= 0 ? epFile - epFileOffset : -1; } // 0..7 or -1
    void setSideToMove(int side); // 0 or 1
    void setCastlingFlags(int bits); // 0..15; rights the board does not support are dropped
    // The null move: key and side only.
    void switchSide()
    {
        hashKey ^= sideKeys[sideToMove] ^ sideKeys[opponentSide];
        std::swap(sideToMove, opponentSide);
    }
    // Drawn when neither side has a pawn and both have at most 3 material units.
    void checkInsufficientMaterial()
    {
        if (insufficientMaterial()) {
            drawReason = DrawReason::INSUFFICIENT_MATERIAL;
            drawn = true;
        }
    }
    bool insufficientMaterial() const
    {
        return pawnCount[0] == 0 && pawnCount[1] == 0 && material[0] <= 3 && material[1] <= 3;
    }
    bool isInCheck() const { return isAttacked(kingSquares[sideToMove]); }
    const Move* lastMove() const { return history.empty() ? nullptr : &history.back(); }
    int historySize() const { return static_cast<int>(history.size()); }
    std::vector<Move> historyCopy() const { return history; }
    int getPlyBase() const { return plyBase; }
    int getCastlingRights() const { return castlingRights; }
    int getSideToMove() const { return sideToMove; }
    int getDrawReason() const { return drawReason; }
    int getMaterial(int side) const { return material[side]; }
    bool isDrawn() const { return drawn; }
    void setHalfMoveClock(int value) { halfMoveClock = value; }
    void clearDrawn() { drawn = false; }

    // FEN.
    std::string toFen() const;
    // Refuses a malformed text with std::invalid_argument and leaves the position as it was.
    void setBoardFromFen(const std::string& fen);
    // Empty when the text is a FEN this program accepts, else why not.
    static std::string fenProblem(const std::string& fen);

    // Game file, bench file.
    // Writes a temporary file and renames it over the old one, which stays as
    // it was when the save fails. Throws std::runtime_error with the system's
    // reason: "cannot create NAME: ...", "cannot write NAME: ...", "cannot
    // replace NAME: ...". Unless logged is false, the save and its move
    // lines go to the log as well.
    void writeGame(const std::string& fileName, bool whiteIsEngine, bool blackIsEngine,
        const std::vector<std::string>* comments, bool logged = true);
    // The same, with a failure reported instead of thrown.
    void saveGame(
        const std::string& fileName, bool whiteIsEngine, bool blackIsEngine, const std::vector<std::string>* comments);
    std::vector<std::string> loadGame(const std::string& fileName, MoveGenerator& generator);
    void loadBoard(const std::string& fileName, int index);

    // Play needs exactly one king per side, no pawn on the first or last rank
    // and the side not to move out of check: empty when so, else why not.
    std::string playabilityProblem() const;
    // Throws std::runtime_error with the problem.
    void requirePlayable() const;

    // Repetition counters, indexed by the key's low 32 bits masked with (length - 1).
    void countRepetition(uint64_t key) // adds one
    {
        counted[countedSize] = static_cast<uint32_t>(key) & repetitionMask;
        if (++countedSize == countedLimit) [[unlikely]]
            commitOrGrow();
    }
    void uncountRepetition(uint64_t key) // takes back the latest count, which must be of this key
    {
        assert(countedSize > 0 && counted[countedSize - 1] == (static_cast<uint32_t>(key) & repetitionMask));
        (void)key;
        if (--countedSize < committedCount) [[unlikely]]
            uncommit();
    }
    int repetitionCount(uint64_t key) const; // how often the key's counter was counted
    void resetRepetitions(); // zero, then count the current key once
    size_t repetitionTableLength() const { return repetitionLength; }

    // Common state; read directly by the generators, evaluators and the engine.
    int sideToMove = 0;
    uint64_t hashKey = 0;
    int opponentSide = 1;
    int castlingRights = 15;
    int epFile = -1;
    int kingSquares[2] = { -1, -1 };
    int captureOrdering[8][8] = {};
    int promotionOrdering[8] = {};
    int material[2] = { 0, 0 };
    int pawnCount[2] = { 0, 0 };
    int pieceSquareSum[2] = { 0, 0 };
    std::vector<Move> history;
    int plyBase = 0;
    std::optional<std::string> setupFen;
    int halfMoveClock = 0;
    int reversiblePlies = 0;
    int drawReason = DrawReason::NONE;
    bool whiteCastled = false;
    bool blackCastled = false;
    bool fromStartPosition = true;
    bool drawn = false;

    uint64_t pieceKeys[2][6][MAX_SQUARES] = {};
    uint64_t sideKeys[2] = {};
    uint64_t castlingKeys[16] = {};
    uint64_t enPassantKeys[16] = {};

protected:
    // Reads the ordering tables and sizes the repetition table for the given
    // number of worker sets. epFile is to hold the en-passant file plus
    // epFileColumn: the column of file a in the structure's numbering.
    Position(const ConfigFile& config, int workerCount, int epFileColumn = 0);

    // setField's change of the board and its books, inside the edit.
    virtual void placeMan(int file, int rank, char pieceChar) = 0;

    // Draws the Zobrist keys for a structure of the given squares and en-passant entries.
    void drawZobristKeys(int squares, int enPassantEntries);

    // Set-up operations (setField, setEnPassantFile and the shared ones) run
    // between beginEdit and endEdit. Nested ones form one set-up: when the
    // outermost ends, castling rights and an en-passant file the board no
    // longer supports are dropped and a new record starts (the history's
    // length moves into plyBase, setupFen is the position's FEN, the
    // repetition counters hold the current key only).
    void beginEdit() { ++editDepth; }
    void endEdit();

    // Empty when an en-passant file (0..7, or -1) fits the board and the side
    // to move: an enemy pawn that may just have made its double step, the
    // squares it passed empty.
    std::string enPassantProblem(int file) const;
    // Castling bits the board supports: king on its home square, rook on the corner.
    int supportedCastlingRights() const;
    // The castling bits with the key, nothing else.
    void changeCastlingRights(int bits)
    {
        hashKey ^= castlingKeys[castlingRights] ^ castlingKeys[bits];
        castlingRights = bits;
    }
    // The draw state as kept in a history entry. A structure's makeMove keeps
    // it in the new entry when the position is drawn already and sets a draw
    // through markDrawn; its unmakeMove restores it when the position is drawn.
    uint8_t drawState() const { return static_cast<uint8_t>(drawReason | (drawn ? 4 : 0)); }
    void restoreDrawState(uint8_t state)
    {
        drawReason = state & 3;
        drawn = (state & 4) != 0;
    }
    // makeMove's first step in every structure: the move's history entry.
    Move& recordMove(const Move& move)
    {
        Move& record = history.emplace_back(move);
        // The draw state before is kept only when unmaking will look at it:
        // when the position is drawn afterwards (markDrawn keeps it otherwise).
        if (drawn) [[unlikely]]
            record.drawStateBefore = drawState();
        return record;
    }
    // unmakeMove's first step in every structure: the shared state back from
    // the move's history entry, the mover to move again. The board and its
    // books, and the entry, are left to the structure.
    void restoreStateBefore(const Move& move, int mover)
    {
        uncountRepetition(hashKey);
        sideToMove = mover;
        opponentSide = 1 - mover;
        hashKey = move.hashBefore;
        epFile = move.epFileBefore;
        castlingRights = move.castlingRightsBefore;
        halfMoveClock = move.halfMoveClockBefore;
        reversiblePlies = move.reversiblePliesBefore;
        // Neither draw field changed unless the position is drawn now.
        if (drawn) [[unlikely]]
            restoreDrawState(move.drawStateBefore);
    }
    // Sets the draw of the move being made, keeping the state before in its history entry.
    void markDrawn(int reason)
    {
        if (!drawn)
            history.back().drawStateBefore = static_cast<uint8_t>(drawReason);
        drawReason = reason;
        drawn = true;
    }

private:
    void clearRepetitions();

    struct FreeDeleter {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    // Zero-filled by calloc, so that a large table costs nothing until used.
    std::unique_ptr<uint8_t[], FreeDeleter> repetitionCounts;
    size_t repetitionLength = 0;
    uint32_t repetitionMask = 0;
    // Every index counted since the last clearing, latest last, so that
    // clearing costs what was counted and not the table's length. Only the
    // oldest, up to committedCount, are in the table: a search makes and
    // unmakes its moves far above them and never waits for the table's
    // memory. A counter's value is its table entry plus its pending ones.
    static constexpr size_t PENDING_COUNTS = 128;
    void commitOrGrow();
    void uncommit();
    std::unique_ptr<uint32_t[]> counted;
    size_t countedCapacity = 0;
    size_t countedSize = 0;
    size_t committedCount = 0;
    // The size at which the next count commits one or needs more room.
    size_t countedLimit = 0;
    int editDepth = 0;
    const int epFileOffset;
};
