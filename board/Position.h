#pragma once

#include "Move.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ConfigFile;
class MoveGenerator;
class PieceSquareTables;

// The chess position shared by the three board structures: everything that
// does not depend on how the board itself is stored. One exists per worker
// set; the Game applies every change to all of them in worker order.
class Position {
public:
    virtual ~Position() = default;
    Position(const Position&) = delete;
    Position& operator=(const Position&) = delete;

    // Material units and exchange values by piece type (0 none, 1 pawn .. 6 king).
    static constexpr int materialValue[7] = {0, 1, 3, 3, 5, 9, 0};
    static constexpr int exchangeValue[7] = {0, 1, 3, 3, 5, 9, 120};
    static constexpr int promotionGain[7] = {0, 0, 2, 2, 4, 8, 120};

    static constexpr uint64_t ZOBRIST_SEED = 0x123456789ABCDEF1ULL;
    static constexpr int MAX_SQUARES = 192;

    // The twelve operations every structure implements.
    virtual void setEnPassantFile(int file) = 0;                 // -1 none
    virtual void dump() = 0;                                     // board and status lines
    virtual void makeMove(const Move& move) = 0;
    virtual int pieceCount(int side) const = 0;                  // kings and pawns included
    virtual int enPassantFile() const = 0;                       // 0..7 or -1
    virtual bool leavesKingAttacked(const Move& move, bool fullTest) = 0;  // right after makeMove
    virtual void clear(bool log);                                // the shared part runs first
    virtual bool isCheck(const Move* lastMove) = 0;             // right after makeMove, or none
    virtual void setField(int file, int rank, char pieceChar, bool log) = 0;
    virtual char pieceCharAt(int file, int rank) const = 0;      // piece letter or '.'
    virtual bool isAttacked(int square) const = 0;               // by a man of opponentSide
    virtual void unmakeMove() = 0;

    // Empty when every redundant record (sets, counts, sums, key) agrees with
    // the board, else a description of the first disagreement.
    virtual std::string consistencyProblem() const = 0;
    virtual SquareLayout layout() const = 0;
    virtual int squareOf(int file, int rank) const = 0;

    // Shared operations.
    void newGame(bool log);
    void setSideToMove(int side);
    void setCastlingFlags(int bits);   // 0..15
    void switchSide();                 // the null move: key and side only
    void checkInsufficientMaterial();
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
    void saveGame(const std::string& fileName, bool whiteIsEngine, bool blackIsEngine,
                  const std::vector<std::string>* comments);
    std::vector<std::string> loadGame(const std::string& fileName, MoveGenerator& generator);
    void loadBoard(const std::string& fileName, int index);

    // Play needs exactly one king per side and no pawn on the first or last
    // rank: empty when so, else why not.
    std::string playabilityProblem() const;
    // Throws std::runtime_error with the problem.
    void requirePlayable() const;

    // Repetition counters, indexed by the key's low 32 bits masked with (length - 1).
    int countRepetition(uint64_t key);    // adds one, returns the new count
    void uncountRepetition(uint64_t key);
    void resetRepetitions();              // zero, then count the current key once
    size_t repetitionTableLength() const { return repetitionCounts.size(); }

    // Common state; read directly by the generators, evaluators and the engine.
    int sideToMove = 0;
    uint64_t hashKey = 0;
    int opponentSide = 1;
    int castlingRights = 15;
    int epFile = -1;
    int kingSquares[2] = {-1, -1};
    int captureOrdering[8][8] = {};
    int promotionOrdering[8] = {};
    int material[2] = {0, 0};
    int pawnCount[2] = {0, 0};
    int pieceSquareSum[2] = {0, 0};
    std::vector<Move> history;
    int plyBase = 0;
    std::optional<std::string> setupFen;
    int halfMoveClock = 0;
    int reversiblePlies = 0;
    int drawReason = 0;      // 1 insufficient material, 2 fifty moves, 3 repetition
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
    // number of worker sets.
    Position(const ConfigFile& config, int workerCount);

    // Draws the Zobrist keys for a structure of the given squares and en-passant entries.
    void drawZobristKeys(int squares, int enPassantEntries);

private:
    std::vector<uint8_t> repetitionCounts;
    uint64_t repetitionMask = 0;
    // Indices counted since the last clearing, so that clearing costs what was counted.
    std::vector<uint32_t> countedIndices;
    bool countedOverflow = false;
};
