#pragma once

#include "Position.h"

#include <array>
#include <cstdint>

// The "BitBoard" structure: the board kept twice, as 64 piece codes and as
// sixteen 64-bit sets, with attack questions answered from tables of the
// squares reached from each square in each direction. Square s = file + 8 x
// rank is bit s. Piece codes: 0 empty, White pawn 1 .. king 6, Black the
// White code + 8.
class BitBoardPosition final : public Position {
public:
    enum AttackDirection : int {
        KING,
        KNIGHT,
        LINE_LEFT,
        LINE_RIGHT,
        LINE_UP,
        LINE_DOWN,
        LINE_UP_LEFT,
        LINE_UP_RIGHT,
        LINE_DOWN_LEFT,
        LINE_DOWN_RIGHT,
        COUNT
    };
    using SquareSets = std::array<std::array<uint64_t, 64>, COUNT>;

    // [direction][square]: the squares reached on an empty board, the square itself never.
    static const SquareSets attackTable;
    // Even positions lead to falling square numbers, odd ones to rising.
    static constexpr int rookDirections[4] = { LINE_LEFT, LINE_RIGHT, LINE_DOWN, LINE_UP };
    static constexpr int bishopDirections[4] = { LINE_DOWN_LEFT, LINE_UP_LEFT, LINE_DOWN_RIGHT, LINE_UP_RIGHT };
    static constexpr int queenDirections[8]
        = { LINE_LEFT, LINE_RIGHT, LINE_DOWN, LINE_UP, LINE_DOWN_LEFT, LINE_UP_LEFT, LINE_DOWN_RIGHT, LINE_UP_RIGHT };
    // Square step of each line direction.
    static constexpr int directionStep[COUNT] = { 0, 0, -1, 1, 8, -8, 7, 9, -9, -7 };
    static constexpr bool risingDirection(int direction)
    {
        return direction == LINE_RIGHT || direction == LINE_UP || direction == LINE_UP_LEFT
            || direction == LINE_UP_RIGHT;
    }

    // Targets of a single pawn step that does not promote, and of captures
    // toward the lower (files a-g) and the higher file (files b-h), per side.
    static constexpr uint64_t pawnPushMask[2] = { 0x00FFFFFFFFFF0000ULL, 0x0000FFFFFFFFFF00ULL };
    static constexpr uint64_t pawnCaptureLowMask[2] = { 0x007F7F7F7F7F0000ULL, 0x00007F7F7F7F7F00ULL };
    static constexpr uint64_t pawnCaptureHighMask[2] = { 0x00FEFEFEFEFE0000ULL, 0x0000FEFEFEFEFE00ULL };

    // The set of each square alone: a load is cheaper than a shift by a variable.
    static constexpr std::array<uint64_t, 64> squareBit = [] {
        std::array<uint64_t, 64> bits {};
        for (int square = 0; square < 64; ++square)
            bits[square] = uint64_t(1) << square;
        return bits;
    }();
    // The home squares of kings and rooks: a1, e1, h1, a8, e8, h8.
    static constexpr uint64_t castlingSquares = 0x9100000000000091ULL;

    static constexpr int PAWN = 1, KNIGHT_TYPE = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING_TYPE = 6;
    static constexpr int WHITE_MEN = 7, BLACK_MEN = 15;

    BitBoardPosition(const PieceSquareTables& tables, const ConfigFile& config, int workerCount, bool isFirstWorker);

    void dump() override;
    void makeMove(const Move& move) override;
    int pieceCount(int side) const override
    {
        return __builtin_popcountll(bitboards[side == 0 ? WHITE_MEN : BLACK_MEN]);
    }
    bool leavesKingAttacked(const Move& move, bool fullTest) override
    {
        return opponentSide == 0 ? leavesKingAttackedFor<0>(move, fullTest) : leavesKingAttackedFor<1>(move, fullTest);
    }
    // The same for a caller that knows the mover.
    template<int Mover> bool leavesKingAttackedFor(const Move& move, bool fullTest) const
    {
        if (!fullTest && move.pinFree)
            return false;
        const int king = kingSquares[Mover];
        if (king < 0) [[unlikely]]
            return false;
        // The short look along the vacated line is exact when the king was not
        // in check, did not move, and no second man left a line: en passant does.
        if (!fullTest && king != move.toSquare && move.kind != MoveKind::EN_PASSANT)
            return lineAttacked(king, lineDirection[king][move.fromSquare], 1 - Mover);
        return attackedBySide<1 - Mover>(king);
    }
    void clear(bool log) override;
    bool isCheck(const Move* lastMove) override;
    char pieceCharAt(int file, int rank) const override;
    bool isAttacked(int square) const override
    {
        return square >= 0 && square < 64 && attackedBy(square, opponentSide);
    }
    void unmakeMove() override;
    // makeMove and unmakeMove for a caller that knows the side to move (Us,
    // and Us is the side that made the move to take back); inline, for the
    // search and the perft.
    template<int Us> void makeMoveFor(const Move& move);
    template<int Us> void unmakeMoveFor();
    std::string consistencyProblem() const override;
    SquareLayout layout() const override { return SquareLayout::EIGHT_BY_EIGHT; }
    int squareOf(int file, int rank) const override { return file + 8 * rank; }

    // Board keeping; none of them touches the key or the counters.
    void removePiece(int square)
    {
        int code = squareCodes[square];
        uint64_t bit = squareBit[square];
        squareCodes[square] = 0;
        bitboards[code] &= ~bit;
        bitboards[0] &= ~bit;
        bitboards[(code & 8) | 7] &= ~bit;
    }
    void placePiece(int square, int code)
    {
        uint64_t bit = squareBit[square];
        squareCodes[square] = static_cast<uint8_t>(code);
        bitboards[code] |= bit;
        bitboards[0] |= bit;
        bitboards[(code & 8) | 7] |= bit;
    }
    // Over an occupied square; the all-men set stays as it is.
    void replacePiece(int code, int square)
    {
        int old = squareCodes[square];
        uint64_t bit = squareBit[square];
        bitboards[old] &= ~bit;
        bitboards[(old & 8) | 7] &= ~bit;
        squareCodes[square] = static_cast<uint8_t>(code);
        bitboards[code] |= bit;
        bitboards[(code & 8) | 7] |= bit;
    }
    // The evaluator's table value of a man, 0 for a king.
    int pieceSquareValue(int square, int code, int side) const
    {
        (void)side; // the code carries the colour
        return pieceSquare[code][square];
    }
    // The type of the nearest man on a ray when it is one of the candidates
    // and not excluded, else 0.
    int nearestOnRay(bool forward, int direction, int square, uint64_t candidates, uint64_t excluded) const;

    // Attack sets on a board of the given occupancy.
    template<int Direction> static uint64_t rayAttacks(int square, uint64_t occupied)
    {
        // A sentinel blocker on the far corner, whose own ray is empty, saves a branch.
        uint64_t ray = attackTable[Direction][square];
        if constexpr (risingDirection(Direction))
            return ray ^ attackTable[Direction][__builtin_ctzll((ray & occupied) | (uint64_t(1) << 63))];
        else
            return ray ^ attackTable[Direction][63 - __builtin_clzll((ray & occupied) | 1)];
    }
    static uint64_t rookAttacks(int square, uint64_t occupied)
    {
        return rayAttacks<LINE_LEFT>(square, occupied) | rayAttacks<LINE_RIGHT>(square, occupied)
            | rayAttacks<LINE_DOWN>(square, occupied) | rayAttacks<LINE_UP>(square, occupied);
    }
    static uint64_t bishopAttacks(int square, uint64_t occupied)
    {
        return rayAttacks<LINE_DOWN_LEFT>(square, occupied) | rayAttacks<LINE_UP_LEFT>(square, occupied)
            | rayAttacks<LINE_DOWN_RIGHT>(square, occupied) | rayAttacks<LINE_UP_RIGHT>(square, occupied);
    }
    // [side][square]: the squares a pawn of the side attacks from the square.
    static const std::array<std::array<uint64_t, 64>, 2> pawnAttackTable;
    // [from][to]: the line direction from one square to the other, -1 when on none.
    static const std::array<std::array<int8_t, 64>, 64> lineDirection;
    // [0][square]: the squares on the rank and file through a square, [1]: on its diagonals.
    static const std::array<std::array<uint64_t, 64>, 2> lineMask;
    // The rights left after a move from or to each square.
    static const std::array<uint8_t, 64> castlingMask;

    // The squares strictly between two squares on one line, none when on no line.
    static uint64_t betweenSquares(int from, int to)
    {
        const int direction = lineDirection[from][to];
        if (direction < 0)
            return 0;
        return attackTable[direction][from] ^ attackTable[direction][to] ^ squareBit[to];
    }
    // The side's men that alone stand between its king and an enemy slider.
    uint64_t pinnedMen(int side) const
    {
        const int king = kingSquares[side];
        if (king < 0)
            return 0;
        const int enemyBase = (1 - side) * 8;
        const uint64_t own = bitboards[side == 0 ? WHITE_MEN : BLACK_MEN];
        const uint64_t enemy = bitboards[side == 0 ? BLACK_MEN : WHITE_MEN];
        const uint64_t queens = bitboards[enemyBase + QUEEN];
        // Looking through the own men finds the enemy sliders that could pin one.
        const uint64_t straight = (bitboards[enemyBase + ROOK] | queens) & lineMask[0][king];
        const uint64_t diagonal = (bitboards[enemyBase + BISHOP] | queens) & lineMask[1][king];
        uint64_t snipers = (straight ? rookAttacks(king, enemy) & straight : 0)
            | (diagonal ? bishopAttacks(king, enemy) & diagonal : 0);
        uint64_t pinned = 0;
        while (snipers) {
            const uint64_t between = betweenSquares(king, __builtin_ctzll(snipers)) & bitboards[0];
            snipers &= snipers - 1;
            if (between != 0 && (between & (between - 1)) == 0 && (between & own))
                pinned |= between;
        }
        return pinned;
    }

    // Whether a man of the attacker's side attacks the square (0..63).
    bool attackedBy(int square, int attacker) const
    {
        return attacker == 0 ? attackedBySide<0>(square) : attackedBySide<1>(square);
    }
    template<int Attacker> bool attackedBySide(int square) const
    {
        constexpr int base = Attacker * 8;
        const uint64_t occupied = bitboards[0];
        if ((attackTable[KNIGHT][square] & bitboards[base + KNIGHT_TYPE])
            || (pawnAttackTable[1 - Attacker][square] & bitboards[base + PAWN])
            || (attackTable[KING][square] & bitboards[base + KING_TYPE]))
            return true;
        // Rays are looked along only when a slider stands on one of the square's lines.
        const uint64_t straight = (bitboards[base + ROOK] | bitboards[base + QUEEN]) & lineMask[0][square];
        if (straight && (rookAttacks(square, occupied) & straight))
            return true;
        const uint64_t diagonal = (bitboards[base + BISHOP] | bitboards[base + QUEEN]) & lineMask[1][square];
        return diagonal && (bishopAttacks(square, occupied) & diagonal);
    }

    // [0] all men; [1]..[6] White pawn .. king; [7] White men; [8] never a man;
    // [9]..[14] Black pawn .. king; [15] Black men.
    uint64_t bitboards[16] = {};
    uint8_t squareCodes[64] = {};
    int pawnsPerFile[2][8] = {};
    uint8_t replayBoard[64] = {};
    const PieceSquareTables& tables;

protected:
    void placeMan(int file, int rank, char pieceChar) override;

private:
    template<int Us> void playSpecialMove(Move& record);
    template<int Us> void takeBackSpecialMove(const Move& move);
    void replayRepetition();
    // Whether the nearest man from the king in the direction (-1: none) is an
    // attacker's slider that moves along it.
    bool lineAttacked(int king, int direction, int attacker) const
    {
        if (direction < 0)
            return false;
        const uint64_t men = attackTable[direction][king] & bitboards[0];
        if (men == 0)
            return false;
        const int nearest = risingDirection(direction) ? __builtin_ctzll(men) : 63 - __builtin_clzll(men);
        const int code = squareCodes[nearest];
        if ((code >> 3) != attacker)
            return false;
        const int type = code & 7;
        return type == QUEEN || type == (direction >= LINE_UP_LEFT ? BISHOP : ROOK);
    }
    bool leaperOrPawnAttacks(int square, int attacker) const;
    // The kind of a move for this position, from the board (a check of the generator's mark).
    MoveKind kindOf(const Move& move) const;
    std::string recountProblem() const;

    // The tables' values by piece code, 0 for kings and empty squares.
    int pieceSquare[16][64] = {};
    // pieceKeys by piece code.
    uint64_t squareKeys[16][64] = {};
    // What a change of the side to move does to the key.
    uint64_t bothSideKeys = 0;
};

// --- The common path of make and unmake; the rare kinds of move are out of line.

template<int Us> inline void BitBoardPosition::makeMoveFor(const Move& move)
{
    constexpr int them = 1 - Us;
    constexpr int ownMen = Us == 0 ? WHITE_MEN : BLACK_MEN;
    const int from = move.fromSquare, to = move.toSquare;
    const int mover = squareCodes[from];
    const int target = squareCodes[to];
    const int type = mover & 7;
    assert(mover != 0 && (mover >> 3) == Us);

    Move& record = recordMove(move);
    // The generator took the captured man from this board; en passant sets its own.
    assert(move.captured == target || move.kind == MoveKind::EN_PASSANT);

    // The side switch is folded into the key at once.
    uint64_t key = hashKey ^ bothSideKeys;
    if (epFile >= 0) [[unlikely]] {
        key ^= enPassantKeys[epFile];
        epFile = -1;
    }
    // A right goes when anything leaves or reaches its king's or rook's home square.
    const uint64_t fromTo = squareBit[from] | squareBit[to];
    if ((fromTo & castlingSquares) && castlingRights != 0) {
        const int rights = castlingRights & castlingMask[from] & castlingMask[to];
        if (rights != castlingRights) {
            key ^= castlingKeys[castlingRights] ^ castlingKeys[rights];
            castlingRights = rights;
            // Not for the king's own move; a capture resets the count anyway.
            if (type != KING_TYPE)
                reversiblePlies = 0;
        }
    }

    assert(move.kind == kindOf(move));
    if (move.kind != MoveKind::ORDINARY) [[unlikely]] {
        hashKey = key;
        playSpecialMove<Us>(record);
        assert(!isRecountDue() || consistencyProblem().empty());
        return;
    }

    pieceSquareSum[Us] += pieceSquare[mover][to] - pieceSquare[mover][from];
    key ^= squareKeys[mover][from] ^ squareKeys[mover][to];
    bitboards[mover] ^= fromTo;
    bitboards[ownMen] ^= fromTo;
    squareCodes[from] = 0;
    squareCodes[to] = static_cast<uint8_t>(mover);
    if (type == KING_TYPE)
        kingSquares[Us] = to;
    if (target == 0) {
        bitboards[0] ^= fromTo;
        if (type == PAWN) {
            halfMoveClock = reversiblePlies = 0;
        } else if (halfMoveClock++ >= 99) [[unlikely]] {
            markDrawn(DrawReason::FIFTY_MOVES);
        } else {
            ++reversiblePlies;
        }
    } else {
        key ^= squareKeys[target][to];
        bitboards[target] ^= squareBit[to];
        bitboards[(target & 8) | 7] ^= squareBit[to];
        bitboards[0] ^= squareBit[from];
        material[them] -= materialValue[target & 7];
        pieceSquareSum[them] -= pieceSquare[target][to];
        if ((target & 7) == PAWN) {
            --pawnCount[them];
            --pawnsPerFile[them][to & 7];
        }
        if (type == PAWN) {
            --pawnsPerFile[Us][from & 7];
            ++pawnsPerFile[Us][to & 7];
        }
        halfMoveClock = reversiblePlies = 0;
        if (insufficientMaterial())
            markDrawn(DrawReason::INSUFFICIENT_MATERIAL);
    }
    hashKey = key;
    sideToMove = them;
    opponentSide = Us;
    countRepetition(key);
    if (target == 0 && reversiblePlies >= 8 && !drawn && repetitionCount(key) >= 3) [[unlikely]]
        replayRepetition();
    // Debug builds recount the redundant records of a sample of the positions.
    assert(!isRecountDue() || consistencyProblem().empty());
}

template<int Us> inline void BitBoardPosition::unmakeMoveFor()
{
    constexpr int them = 1 - Us;
    constexpr int ownMen = Us == 0 ? WHITE_MEN : BLACK_MEN;
    const Move& move = history.back();
    const int from = move.fromSquare, to = move.toSquare;
    const int captured = move.captured;
    restoreStateBefore(move, Us);

    // A double step goes back as any pawn step does.
    if (move.kind > MoveKind::DOUBLE_STEP) [[unlikely]] {
        takeBackSpecialMove<Us>(move);
        history.pop_back();
        assert(!isRecountDue() || consistencyProblem().empty());
        return;
    }
    history.pop_back();

    const int mover = squareCodes[to];
    const int type = mover & 7;
    const uint64_t fromTo = squareBit[from] | squareBit[to];
    bitboards[mover] ^= fromTo;
    bitboards[ownMen] ^= fromTo;
    pieceSquareSum[Us] += pieceSquare[mover][from] - pieceSquare[mover][to];
    if (type == KING_TYPE)
        kingSquares[Us] = from;
    squareCodes[from] = static_cast<uint8_t>(mover);
    squareCodes[to] = static_cast<uint8_t>(captured);
    if (captured == 0) {
        bitboards[0] ^= fromTo;
        assert(!isRecountDue() || consistencyProblem().empty());
        return;
    }
    bitboards[captured] ^= squareBit[to];
    bitboards[(captured & 8) | 7] ^= squareBit[to];
    bitboards[0] ^= squareBit[from];
    material[them] += materialValue[captured & 7];
    pieceSquareSum[them] += pieceSquare[captured][to];
    if ((captured & 7) == PAWN) {
        ++pawnCount[them];
        ++pawnsPerFile[them][to & 7];
    }
    if (type == PAWN) {
        --pawnsPerFile[Us][to & 7];
        ++pawnsPerFile[Us][from & 7];
    }
    assert(!isRecountDue() || consistencyProblem().empty());
}
