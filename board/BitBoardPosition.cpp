/*
 * Keeps one chess board in two forms, a piece code per square and a set of squares per piece code,
 * together with a hash key, material, piece-square sums and pawn counts that are updated move by
 * move instead of being recounted. The attack tables are built at compile time and serve the check
 * tests. Special moves change all of this state in one method and are undone by its mirror image,
 * so a change to one needs the matching change in the other. The consistency check recounts
 * everything from the squares and names the first disagreement.
 */
#include "BitBoardPosition.h"

#include "Main.h"
#include "PieceSquareTables.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace {

using SquareSets = BitBoardPosition::SquareSets;

constexpr uint64_t bit(int square)
{
    return uint64_t(1) << square;
}

// Rank and file are tested separately because a bare square number would wrap: one step right of 7
// is 8, which lies on the next rank.
constexpr void addStep(SquareSets& table, int rank, int file, int direction, int square)
{
    if (rank >= 0 && rank < 8 && file >= 0 && file < 8)
        table[direction][square] |= bit(file + 8 * rank);
}

// The ray leaves out its own starting square and runs to the edge as if the board were empty;
// blocking men are the reader's concern.
constexpr void addRay(SquareSets& table, int rankStep, int fileStep, int direction, int rank, int file, int square)
{
    for (int r = rank + rankStep, f = file + fileStep; r >= 0 && r < 8 && f >= 0 && f < 8; r += rankStep, f += fileStep)
        table[direction][square] |= bit(f + 8 * r);
}

// The first index is the kind of step or the ray's direction, the second the starting square.
constexpr SquareSets buildAttackTable()
{
    using P = BitBoardPosition;
    SquareSets table {};
    for (int square = 0; square < 64; ++square) {
        int r = square >> 3, f = square & 7;
        // Each pair is the rank step followed by the file step.
        const int kingSteps[8][2]
            = { { 1, -1 }, { 1, 0 }, { 1, 1 }, { -1, -1 }, { -1, 0 }, { -1, 1 }, { 0, -1 }, { 0, 1 } };
        for (const auto& s : kingSteps)
            addStep(table, r + s[0], f + s[1], P::KING, square);
        const int knightSteps[8][2]
            = { { 2, -1 }, { 2, 1 }, { -2, -1 }, { -2, 1 }, { -1, -2 }, { 1, -2 }, { -1, 2 }, { 1, 2 } };
        for (const auto& s : knightSteps)
            addStep(table, r + s[0], f + s[1], P::KNIGHT, square);
        addRay(table, 0, -1, P::LINE_LEFT, r, f, square);
        addRay(table, 0, 1, P::LINE_RIGHT, r, f, square);
        addRay(table, 1, 0, P::LINE_UP, r, f, square);
        addRay(table, -1, 0, P::LINE_DOWN, r, f, square);
        addRay(table, 1, -1, P::LINE_UP_LEFT, r, f, square);
        addRay(table, 1, 1, P::LINE_UP_RIGHT, r, f, square);
        addRay(table, -1, -1, P::LINE_DOWN_LEFT, r, f, square);
        addRay(table, -1, 1, P::LINE_DOWN_RIGHT, r, f, square);
    }
    return table;
}

// Holds the squares a pawn of the side attacks from each square. The table is filled for ranks
// where no pawn can stand too, because it is also read backwards from a king's square: the black
// entry for 62 gives 53 and 55, from where white pawns attack it.
constexpr std::array<std::array<uint64_t, 64>, 2> buildPawnAttacks()
{
    std::array<std::array<uint64_t, 64>, 2> table {};
    for (int square = 0; square < 64; ++square) {
        int r = square >> 3, f = square & 7;
        for (int side = 0; side < 2; ++side) {
            int ahead = side == 0 ? r + 1 : r - 1;
            // A pawn has nothing ahead of it on its last rank, so that entry stays empty.
            if (ahead < 0 || ahead > 7)
                continue;
            if (f > 0)
                table[side][square] |= bit(f - 1 + 8 * ahead);
            if (f < 7)
                table[side][square] |= bit(f + 1 + 8 * ahead);
        }
    }
    return table;
}

// Gives the direction that leads from one square to another, or -1 when they share no line or are
// the same square. The eight rays of a square do not overlap, so at most one direction matches.
constexpr std::array<std::array<int8_t, 64>, 64> buildLineDirections(const SquareSets& table)
{
    std::array<std::array<int8_t, 64>, 64> directions {};
    for (int from = 0; from < 64; ++from)
        for (int to = 0; to < 64; ++to) {
            directions[from][to] = -1;
            for (int d : BitBoardPosition::queenDirections)
                if (table[d][from] & bit(to))
                    directions[from][to] = static_cast<int8_t>(d);
        }
    return directions;
}

// Index 0 joins the rook lines of a square, index 1 its bishop lines. Blocking men are ignored, so
// an empty overlap with a set of sliders rules out an attack, while a non-empty one proves
// nothing.
constexpr std::array<std::array<uint64_t, 64>, 2> buildLineMasks(const SquareSets& table)
{
    std::array<std::array<uint64_t, 64>, 2> masks {};
    for (int square = 0; square < 64; ++square) {
        for (int d : BitBoardPosition::rookDirections)
            masks[0][square] |= table[d][square];
        for (int d : BitBoardPosition::bishopDirections)
            masks[1][square] |= table[d][square];
    }
    return masks;
}

// Gives the castling rights that survive for each square. Bits 1 and 2 are White's king side and
// queen side, 4 and 8 are Black's. Square 0 keeps 13, losing White's queen side; square 4 keeps
// 12, losing both of White's; squares other than the six listed keep all 15.
constexpr std::array<uint8_t, 64> buildCastlingMask()
{
    std::array<uint8_t, 64> mask {};
    for (uint8_t& m : mask)
        m = 15;
    mask[0] = 15 & ~2;
    mask[4] = 15 & ~3;
    mask[7] = 15 & ~1;
    mask[56] = 15 & ~8;
    mask[60] = 15 & ~12;
    mask[63] = 15 & ~4;
    return mask;
}

// A code is side * 8 + type, with types 1 to 6. So 1 to 6 are White's men, 9 to 14 Black's, 0 is
// an empty square, and 7, 8 and 15 stand for nothing.
constexpr char letterOfCode[16] = { '.', 'P', 'N', 'B', 'R', 'Q', 'K', '.', '.', 'p', 'n', 'b', 'r', 'q', 'k', '.' };

int codeOfLetter(char letter)
{
    // The dot must be refused explicitly, because the unused codes 7 and 8 carry it too and would
    // otherwise be returned. Any letter that names no man gives 0, an empty square.
    for (int code = 1; code < 15; ++code)
        if (letterOfCode[code] == letter && letter != '.')
            return code;
    return 0;
}

constexpr int pawnCode(int side)
{
    return side * 8 + 1;
}

} // namespace

// constinit makes the compiler refuse a start-up initialiser, so these tables are ready before any
// constructor of a global object runs.
constinit const BitBoardPosition::SquareSets BitBoardPosition::attackTable = buildAttackTable();
constinit const std::array<std::array<uint64_t, 64>, 2> BitBoardPosition::pawnAttackTable = buildPawnAttacks();
// The ray table is built again here, because attackTable is not constexpr and so cannot be read
// while compiling.
constinit const std::array<std::array<int8_t, 64>, 64> BitBoardPosition::lineDirection
    = buildLineDirections(buildAttackTable());
constinit const std::array<uint8_t, 64> BitBoardPosition::castlingMask = buildCastlingMask();
constinit const std::array<std::array<uint64_t, 64>, 2> BitBoardPosition::lineMask = buildLineMasks(buildAttackTable());

BitBoardPosition::BitBoardPosition(
    const PieceSquareTables& pieceSquareTables, const ConfigFile& config, int workerCount, bool isFirstWorker)
    : Position(config, workerCount)
    , tables(pieceSquareTables)
{
    // Squares are numbered 0 to 63 throughout, so tables of another shape would be read at the
    // wrong places.
    if (tables.rows != 8 || tables.cols != 8)
        throw std::invalid_argument("bit-board piece-square tables are 8 x 8, not " + std::to_string(tables.rows)
            + " x " + std::to_string(tables.cols));
    // The keys must be drawn before they are combined and copied below.
    drawZobristKeys(64, 8);
    // One XOR with this value takes out the key of one side to move and puts in the other's,
    // whichever side it was.
    bothSideKeys = sideKeys[0] ^ sideKeys[1];
    for (int code = 1; code < 15; ++code) {
        int type = code & 7;
        if (type == 0 || type == 7)
            continue;
        for (int square = 0; square < 64; ++square) {
            // Spreads the keys out by piece code, so that a single index replaces side and type.
            // pieceKeys counts types from 0, hence type - 1.
            squareKeys[code][square] = pieceKeys[code >> 3][type - 1][square];
            // Kings count as zero in the running sums, and recountProblem leaves them out in the
            // same way.
            pieceSquare[code][square] = type == KING_TYPE ? 0 : tables.at(code >> 3, type, square);
        }
    }
    // Comes last, after the keys and values that placeMan reads have been filled in.
    newGame(isFirstWorker);
}

// Returns the type, without colour, of the first man met on the ray, or 0 when there is none of
// interest. candidates only allows an early exit: the man returned need not be one of them.
// forward must be true just for directions in which square numbers rise, otherwise the farthest
// man would be picked.
int BitBoardPosition::nearestOnRay(
    bool forward, int direction, int square, uint64_t candidates, uint64_t excluded) const
{
    uint64_t ray = attackTable[direction][square];
    if ((ray & candidates) == 0)
        return 0;
    uint64_t men = ray & bitboards[0];
    if (men == 0)
        return 0;
    // The lowest bit is nearest on a rising ray, the highest on a falling one; men is not zero
    // here, as both builtins require.
    int nearest = forward ? __builtin_ctzll(men) : 63 - __builtin_clzll(men);
    if (excluded & bit(nearest))
        return 0;
    return squareCodes[nearest] & 7;
}

// --- Make and unmake -------------------------------------------------------

void BitBoardPosition::makeMove(const Move& move)
{
    // Only a move of this structure fits this board; another's squares lie outside it.
    if (move.layout != SquareLayout::EIGHT_BY_EIGHT || move.fromSquare < 0 || move.fromSquare > 63 || move.toSquare < 0
        || move.toSquare > 63) [[unlikely]]
        throw std::invalid_argument("not a move of the bit-board structure: " + move.toString());
    // A move carries the key and en-passant file of the position it was generated for, so debug
    // builds catch one that is played on any other position.
    assert(move.hashBefore == hashKey && move.epFileBefore == epFile);
    if (sideToMove == 0)
        makeMoveFor<0>(move);
    else
        makeMoveFor<1>(move);
}

void BitBoardPosition::unmakeMove()
{
    if (history.empty()) [[unlikely]]
        throw std::logic_error("no move to take back");
    // sideToMove names the side that plays next, so with Black to move the move to take back is
    // White's.
    if (sideToMove == 1)
        unmakeMoveFor<0>();
    else
        unmakeMoveFor<1>();
}

// Promotions, double steps, en passant and castling. The key has lost the
// en-passant and castling keys already and holds the side switch.
template<int Us> void BitBoardPosition::playSpecialMove(Move& record)
{
    constexpr int them = 1 - Us;
    const int from = record.fromSquare, to = record.toSquare;
    const int mover = squareCodes[from];
    const int target = squareCodes[to];
    // The key is built up in a local. All four kinds take the mover off its from-square here, and
    // each branch adds what appears on the to-square.
    uint64_t key = hashKey ^ squareKeys[mover][from];
    pieceSquareSum[Us] -= pieceSquare[mover][from];

    if (record.kind == MoveKind::PROMOTION) {
        const int promoted = record.promotion;
        if (target != 0) {
            key ^= squareKeys[target][to];
            // The captured man leaves the counts before its square is overwritten.
            material[them] -= materialValue[target & 7];
            pieceSquareSum[them] -= pieceSquare[target][to];
            if ((target & 7) == PAWN) {
                --pawnCount[them];
                --pawnsPerFile[them][to & 7];
            }
            // An occupied square needs replacePiece, which also has to take the old man out of its
            // sets; an empty one needs only placePiece.
            replacePiece(promoted, to);
        } else {
            placePiece(to, promoted);
        }
        removePiece(from);
        // A pawn counts 1 in material, so a man worth 9 raises the total by 8.
        material[Us] += materialValue[promoted & 7] - 1;
        pieceSquareSum[Us] += pieceSquare[promoted][to];
        key ^= squareKeys[promoted][to];
        --pawnCount[Us];
        --pawnsPerFile[Us][from & 7];
        // A pawn move cannot be reversed, so no earlier position can come back and both counters
        // start again.
        halfMoveClock = reversiblePlies = 0;
        // Asked only after the sets and counts are up to date, as a promotion can use up the last
        // pawn.
        if (insufficientMaterial())
            markDrawn(DrawReason::INSUFFICIENT_MATERIAL);
    } else if (record.kind == MoveKind::DOUBLE_STEP) {
        // En passant becomes possible only with an enemy pawn beside the square reached.
        constexpr int enemyPawn = them * 8 + PAWN;
        const int file = to & 7;
        if ((file > 0 && squareCodes[to - 1] == enemyPawn) || (file < 7 && squareCodes[to + 1] == enemyPawn)) {
            epFile = file;
            // With the file set only when a pawn stands ready, the same placement of men does not
            // get a second key just because a double step led to it.
            key ^= enPassantKeys[file];
        }
        pieceSquareSum[Us] += pieceSquare[mover][to];
        placePiece(to, mover);
        removePiece(from);
        key ^= squareKeys[mover][to];
        halfMoveClock = reversiblePlies = 0;
    } else if (record.kind == MoveKind::EN_PASSANT) {
        // En passant: the pawn taken stands on the to-file and the from-rank.
        const int taken = (to & 7) | (from & 56);
        // For a pawn going from 36 to 43, the file is 43 & 7 = 3 and the rank part 36 & 56 = 32,
        // so the man taken stands on 35.
        const int code = squareCodes[taken];
        assert(code == them * 8 + PAWN);
        // Stored in the record because taking the move back puts this very code on the board
        // again.
        record.captured = static_cast<int8_t>(code);
        material[them] -= 1;
        pieceSquareSum[them] -= pieceSquare[code][taken];
        pieceSquareSum[Us] += pieceSquare[mover][to];
        key ^= squareKeys[code][taken];
        --pawnCount[them];
        // One enemy pawn vanishes from the to-file, while the mover's pawn changes files, so its
        // side's pawnCount stays as it is.
        --pawnsPerFile[them][to & 7];
        --pawnsPerFile[Us][from & 7];
        ++pawnsPerFile[Us][to & 7];
        removePiece(taken);
        placePiece(to, mover);
        removePiece(from);
        key ^= squareKeys[mover][to];
        halfMoveClock = reversiblePlies = 0;
        if (insufficientMaterial())
            markDrawn(DrawReason::INSUFFICIENT_MATERIAL);
    } else {
        // Castling: the king's right went with the mask already.
        constexpr int rook = Us * 8 + ROOK;
        // From 4 to 6 the rook goes from corner 7 to 5; from 4 to 2 it goes from corner 0 to 3.
        const bool kingSide = to > from;
        const int corner = kingSide ? from + 3 : from - 4;
        const int rookTo = kingSide ? from + 1 : from - 1;
        kingSquares[Us] = to;
        (Us == 0 ? whiteCastled : blackCastled) = true;
        pieceSquareSum[Us] += pieceSquare[mover][to] - pieceSquare[rook][corner] + pieceSquare[rook][rookTo];
        key ^= squareKeys[rook][corner] ^ squareKeys[rook][rookTo] ^ squareKeys[mover][to];
        removePiece(from);
        removePiece(corner);
        placePiece(rookTo, rook);
        placePiece(to, mover);
        // Castling is neither a pawn move nor a capture, so the clock runs on, and the hundredth
        // half-move makes the draw. It cannot be reversed, though, so the count for repetitions
        // restarts below.
        if (++halfMoveClock > 99)
            markDrawn(DrawReason::FIFTY_MOVES);
        reversiblePlies = 0;
    }
    // Key and side are stored before the repetition count, which must see the finished position.
    hashKey = key;
    sideToMove = them;
    opponentSide = Us;
    countRepetition(key);
}

// The template bodies stand in a source file, so both colours are instantiated here for other
// translation units to link against.
template void BitBoardPosition::playSpecialMove<0>(Move&);
template void BitBoardPosition::playSpecialMove<1>(Move&);

void BitBoardPosition::replayRepetition()
{
    // Takes the reversible moves back on a copy of the board only: none of
    // them captured, promoted, castled or took en passant.
    uint64_t occupied = bitboards[0];
    // The work is done on a copy of the squares, which leaves the real board and its sets
    // untouched.
    std::memcpy(replayBoard, squareCodes, sizeof replayBoard);
    int side = sideToMove;
    int matches = 0;
    // The counter may exceed the moves on record, for instance when a position was set up with its
    // counters, so the smaller number keeps the index below within the history.
    const int plies = std::min(reversiblePlies, historySize());
    for (int i = 1; i <= plies; ++i) {
        const Move& earlier = history[history.size() - i];
        occupied &= ~bit(earlier.toSquare);
        occupied |= bit(earlier.fromSquare);
        // The man is copied back before its to-square is cleared; the other order would lose it.
        replayBoard[earlier.fromSquare] = replayBoard[earlier.toSquare];
        replayBoard[earlier.toSquare] = 0;
        side = 1 - side;
        // The cheap comparisons come first and the full one last. Two earlier matches plus the
        // present position make three: if both sides move a knight out and back twice, the matches
        // fall at i = 4 and i = 8. epFileBefore belongs to the position just rebuilt, as it was
        // stored before that move.
        if (occupied == bitboards[0] && side == sideToMove && earlier.epFileBefore == epFile
            && std::memcmp(replayBoard, squareCodes, sizeof replayBoard) == 0 && ++matches == 2) {
            markDrawn(DrawReason::REPETITION);
            return;
        }
    }
}

template<int Us> void BitBoardPosition::takeBackSpecialMove(const Move& move)
{
    // Restores squares, sets, material, sums, pawn counts and king square. The key, the clocks,
    // the side to move and the en-passant file are not touched here.
    constexpr int them = 1 - Us;
    const int from = move.fromSquare, to = move.toSquare;
    const int captured = move.captured;
    if (move.kind == MoveKind::PROMOTION) {
        const int promoted = move.promotion;
        // The to-square holds the promoted man by now, so the pawn's code is rebuilt from the
        // side.
        const int pawn = Us * 8 + PAWN;
        pieceSquareSum[Us] += pieceSquare[pawn][from] - pieceSquare[promoted][to];
        if (captured != 0) {
            material[them] += materialValue[captured & 7];
            pieceSquareSum[them] += pieceSquare[captured][to];
            if ((captured & 7) == PAWN) {
                ++pawnCount[them];
                ++pawnsPerFile[them][to & 7];
            }
            // A captured man goes back into the square the promoted one occupies; without a
            // capture that square simply becomes empty.
            replacePiece(captured, to);
        } else {
            removePiece(to);
        }
        placePiece(from, pawn);
        // The exact reverse of the amount the promotion added.
        material[Us] += 1 - materialValue[promoted & 7];
        ++pawnCount[Us];
        ++pawnsPerFile[Us][from & 7];
        return;
    }
    // Except in a promotion, the man on the to-square is still the one that left the from-square.
    const int mover = squareCodes[to];
    if (move.kind == MoveKind::EN_PASSANT) {
        // The same calculation as when the move was played, since the pawn taken did not stand on
        // the to-square.
        const int taken = (to & 7) | (from & 56);
        placePiece(taken, captured);
        placePiece(from, mover);
        removePiece(to);
        material[them] += 1;
        pieceSquareSum[them] += pieceSquare[captured][taken];
        pieceSquareSum[Us] += pieceSquare[mover][from] - pieceSquare[mover][to];
        ++pawnCount[them];
        ++pawnsPerFile[them][to & 7];
        // The pawn returns to its old file; the total for its side did not change and is left
        // alone.
        --pawnsPerFile[Us][to & 7];
        ++pawnsPerFile[Us][from & 7];
        return;
    }
    constexpr int rook = Us * 8 + ROOK;
    const bool kingSide = to > from;
    const int corner = kingSide ? from + 3 : from - 4;
    const int rookTo = kingSide ? from + 1 : from - 1;
    // A side castles at most once in a game, so clearing the flag below restores what it was
    // before.
    kingSquares[Us] = from;
    (Us == 0 ? whiteCastled : blackCastled) = false;
    // Subtracts as one bracket exactly what playing the move added for king and rook.
    pieceSquareSum[Us]
        -= pieceSquare[mover][to] - pieceSquare[mover][from] - pieceSquare[rook][corner] + pieceSquare[rook][rookTo];
    placePiece(from, mover);
    removePiece(rookTo);
    removePiece(to);
    placePiece(corner, rook);
}

template void BitBoardPosition::takeBackSpecialMove<0>(const Move&);
template void BitBoardPosition::takeBackSpecialMove<1>(const Move&);

// --- Attack, check and legality tests --------------------------------------

MoveKind BitBoardPosition::kindOf(const Move& move) const
{
    // The mover is read from its from-square, so the question must be put before the move is made.
    const int from = move.fromSquare, to = move.toSquare;
    const int type = squareCodes[from] & 7;
    if (move.promotion != 0)
        return MoveKind::PROMOTION;
    // Sixteen is two ranks of eight, a distance only a double step covers.
    if (type == PAWN && (to - from == 16 || from - to == 16))
        return MoveKind::DOUBLE_STEP;
    // A pawn that changes files onto an empty square can only be taking en passant. From 36 to 43
    // the low three bits differ, while for a push they are equal.
    if (type == PAWN && squareCodes[to] == 0 && ((from ^ to) & 7) != 0)
        return MoveKind::EN_PASSANT;
    // A king otherwise moves one square, so two to the side means castling.
    if (type == KING_TYPE && (to - from == 2 || from - to == 2))
        return MoveKind::CASTLING;
    return MoveKind::ORDINARY;
}

bool BitBoardPosition::leaperOrPawnAttacks(int square, int attacker) const
{
    // Looks outward from the square attacked instead of from each attacker. The pawn table is read
    // for the opposite colour: the squares a pawn here would attack are those from which the
    // attacker's pawns hit it. Sliders are not covered.
    const int base = attacker * 8;
    return (attackTable[KNIGHT][square] & bitboards[base + KNIGHT_TYPE])
        || (pawnAttackTable[1 - attacker][square] & bitboards[base + PAWN])
        || (attackTable[KING][square] & bitboards[base + KING_TYPE]);
}

// Tells whether the side to move stands in check. When given, lastMove must be the move just made,
// so that its to-square holds the man that moved.
bool BitBoardPosition::isCheck(const Move* lastMove)
{
    const int king = kingSquares[sideToMove];
    // A side without a king has -1 here, which must not be used as an index.
    if (king < 0)
        return false;
    if (lastMove == nullptr)
        return attackedBy(king, opponentSide);
    const int from = lastMove->fromSquare, to = lastMove->toSquare;
    const int moved = squareCodes[to];
    const bool castled = (moved & 7) == KING_TYPE && (from - to == 2 || to - from == 2);
    // Both moves alter squares beyond from and to: castling brings the rook to a third square, and
    // en passant empties one. The two-line test below would miss a check arising there.
    if (castled || lastMove->kind == MoveKind::EN_PASSANT)
        return attackedBy(king, opponentSide);
    // A discovered check shows on the from-square's line, a direct one on the to-square's.
    const int fromLine = lineDirection[king][from], toLine = lineDirection[king][to];
    // The side now to move could not have been left in check by its own last move, so a new slider
    // attack must use a line this move changed. When both squares lie on one line, it is looked at
    // once.
    if (lineAttacked(king, fromLine, opponentSide) || (toLine != fromLine && lineAttacked(king, toLine, opponentSide)))
        return true;
    return leaperOrPawnAttacks(king, opponentSide);
}

// --- Edits and queries -----------------------------------------------------

void BitBoardPosition::placeMan(int file, int rank, char pieceChar)
{
    // File and rank are not checked here; both must lie in 0 to 7.
    const int square = file + 8 * rank;
    const int code = codeOfLetter(pieceChar);
    const int old = squareCodes[square];

    if ((old & 7) == PAWN)
        --pawnsPerFile[old >> 3][file];
    if ((code & 7) == PAWN)
        ++pawnsPerFile[code >> 3][file];
    // The old man's share is taken out completely before the new one's goes in, so putting the
    // same man on its own square leaves key, material and sums unchanged.
    if (old != 0) {
        hashKey ^= squareKeys[old][square];
        material[old >> 3] -= materialValue[old & 7];
        pieceSquareSum[old >> 3] -= pieceSquare[old][square];
        if ((old & 7) == PAWN)
            --pawnCount[old >> 3];
    }
    if (code != 0) {
        hashKey ^= squareKeys[code][square];
        // The square must be occupied for replacePiece and empty for placePiece, so the old code
        // decides.
        if (old != 0)
            replacePiece(code, square);
        else
            placePiece(square, code);
        material[code >> 3] += materialValue[code & 7];
        pieceSquareSum[code >> 3] += pieceSquare[code][square];
        if ((code & 7) == PAWN)
            ++pawnCount[code >> 3];
    } else {
        removePiece(square);
    }
    if ((old & 7) == KING_TYPE && kingSquares[old >> 3] == square) {
        // The king's square goes with it, to another king of the side if there is one.
        uint64_t kings = bitboards[old];
        // The set is read after the board has changed, so the king just removed is no longer in
        // it. If several remain, the one on the lowest square is chosen.
        kingSquares[old >> 3] = kings ? __builtin_ctzll(kings) : -1;
    }
    // With more than one king of a side on the board, the one placed last becomes the king that is
    // tracked.
    if ((code & 7) == KING_TYPE)
        kingSquares[code >> 3] = square;
}

void BitBoardPosition::clear(bool log)
{
    Position::clear(log);
    // Zero is the code of an empty square. Codes and sets must be emptied together, because
    // placeMan relies on the codes to know what it has to remove.
    std::memset(squareCodes, 0, sizeof squareCodes);
    std::memset(pawnsPerFile, 0, sizeof pawnsPerFile);
    std::memset(bitboards, 0, sizeof bitboards);
}

// Debug builds stop on a square off the board; otherwise it reads as '.', the same as an empty
// square.
char BitBoardPosition::pieceCharAt(int file, int rank) const
{
    assert(file >= 0 && file < 8 && rank >= 0 && rank < 8);
    if (file < 0 || file > 7 || rank < 0 || rank > 7)
        return '.';
    return letterOfCode[squareCodes[file + 8 * rank]];
}

void BitBoardPosition::dump()
{
    auto report = [](const char* text) {
        Main::log(text, true, true);
        if (Main::interfaceMode() != InterfaceMode::GRAPHIC)
            Main::log("", true, false);
        else
            Main::log("", false, false);
    };
    // The last rank is printed first, so White's side is at the bottom.
    for (int rank = 7; rank >= 0; --rank) {
        Main::print(std::string(1, static_cast<char>('1' + rank)) + " ");
        for (int file = 0; file < 8; ++file) {
            const int square = file + 8 * rank;
            const int code = squareCodes[square];
            const bool occupied = (bitboards[0] & bit(square)) != 0;
            const bool black = (code & 8) != 0;
            // A code without its bit in the all-men set, or a bit without a code, is reported
            // first, as the colour tests below mean little for such a square. The report takes the
            // place of the letter.
            if (occupied != (code != 0)) {
                report("Internal Error Occupied vs Board");
            } else if (code != 0 && black != ((bitboards[BLACK_MEN] & bit(square)) != 0)) {
                report("Internal Error Blacks vs Board");
            } else if (code != 0 && black == ((bitboards[WHITE_MEN] & bit(square)) != 0)) {
                report("Internal Error Whites vs Board");
            } else {
                Main::print(std::string(1, letterOfCode[code]) + " ");
            }
        }
        Main::print("\n");
    }
    Main::showMessage("  a b c d e f g h", false);
    // The en-passant file is printed counting from 1, so 0 means there is none.
    Main::showMessage(std::string("p") + (sideToMove == 0 ? "W" : "B") + " e" + std::to_string(epFile + 1) + " cf"
            + std::to_string(castlingRights) + " w" + std::to_string(material[0]) + " b" + std::to_string(material[1]),
        false);
    Main::showMessage("50m" + std::to_string(halfMoveClock) + " 3r" + std::to_string(reversiblePlies) + " h"
            + std::to_string(historySize()),
        false);
    // Shown as a signed number, so a key with its top bit set appears negative.
    Main::showMessage("hashCode " + std::to_string(static_cast<int64_t>(hashKey)), false);
    if (drawn)
        Main::showMessage("DRAW", false);
}

// --- Consistency -----------------------------------------------------------

std::string BitBoardPosition::consistencyProblem() const
{
    // Debug builds run this after makes and unmakes, so the squares are read
    // in one pass and a bad code is looked for only when the pass saw one.
    uint64_t expected[16] = {};
    int outside = 0;
    for (int square = 0; square < 64; ++square) {
        const int code = squareCodes[square];
        // Gathers the bits above 15 from all squares, so one test after the loop tells whether any
        // code was out of range.
        outside |= code & ~15;
        // The mask keeps the index inside the array even for a bad code, which is reported further
        // down.
        expected[code & 15] |= bit(square);
    }
    if (outside != 0 || expected[7] != 0 || expected[8] != 0 || expected[15] != 0) {
        for (int square = 0; square < 64; ++square) {
            const int code = squareCodes[square];
            // A lower part of 0 is right only for code 0, which catches 8; a lower part of 7
            // catches 7 and 15.
            if (code > 15 || ((code & 7) == 0 ? code != 0 : (code & 7) == 7))
                return "square " + std::to_string(square) + " holds the code " + std::to_string(code);
        }
    }
    uint64_t white = 0, black = 0;
    for (int code = 1; code < 15; ++code) {
        if ((code & 7) == 7 || code == 8)
            continue;
        // The sets per piece are compared first, so a disagreement names the exact code before the
        // broader sets are looked at.
        if (bitboards[code] != expected[code])
            return "the set of piece code " + std::to_string(code) + " disagrees with the board";
        (code < 8 ? white : black) |= expected[code];
    }
    if (bitboards[8] != 0)
        return "the unused set 8 holds men";
    if (bitboards[WHITE_MEN] != white || bitboards[BLACK_MEN] != black)
        return "a colour set disagrees with the board";
    if (bitboards[0] != (white | black))
        return "the all-men set disagrees with the board";
    if (opponentSide != 1 - sideToMove || (sideToMove != 0 && sideToMove != 1))
        return "the side to move and its opponent disagree";
    // Comes last because the recount uses the codes as indexes and walks the all-men set, both of
    // which have been checked by now.
    return recountProblem();
}

std::string BitBoardPosition::recountProblem() const
{
    int materialCount[2] = { 0, 0 }, pawns[2] = { 0, 0 }, sums[2] = { 0, 0 }, files[2][8] = {};
    // The rights are masked to stay within the key table, since their range is not checked until
    // later.
    uint64_t key = sideKeys[sideToMove] ^ castlingKeys[castlingRights & 15];
    if (epFile >= 0)
        key ^= enPassantKeys[epFile];
    // The all-men set agrees with the squares by now.
    for (uint64_t men = bitboards[0]; men != 0; men &= men - 1) {
        const int square = std::countr_zero(men);
        const int code = squareCodes[square];
        const int side = code >> 3, type = code & 7;
        materialCount[side] += materialValue[type];
        if (type == PAWN) {
            ++pawns[side];
            ++files[side][square & 7];
        }
        // The values come from tables and the keys from pieceKeys, not from the copies indexed by
        // piece code, so a mistake in those copies shows up here as well.
        if (type != KING_TYPE)
            sums[side] += tables.at(side, type, square);
        key ^= pieceKeys[side][type - 1][square];
    }
    for (int side = 0; side < 2; ++side) {
        std::string name = side == 0 ? "White" : "Black";
        if (material[side] != materialCount[side])
            return name + "'s material is " + std::to_string(material[side]) + ", the board holds "
                + std::to_string(materialCount[side]);
        if (pawnCount[side] != pawns[side])
            return name + "'s pawn count disagrees with the board";
        if (pieceSquareSum[side] != sums[side])
            return name + "'s piece-square sum is " + std::to_string(pieceSquareSum[side]) + ", the board gives "
                + std::to_string(sums[side]);
        for (int file = 0; file < 8; ++file)
            if (pawnsPerFile[side][file] != files[side][file])
                return name + "'s pawns on file " + std::string(1, static_cast<char>('a' + file))
                    + " disagree with the board";
        uint64_t kings = bitboards[side * 8 + KING_TYPE];
        // Without a king the square must be -1; with several, any one of them will do.
        bool kingSquareFits = kings == 0
            ? kingSquares[side] == -1
            : kingSquares[side] >= 0 && kingSquares[side] < 64 && (kings & bit(kingSquares[side])) != 0;
        if (!kingSquareFits)
            return name + "'s king square " + std::to_string(kingSquares[side]) + " disagrees with the board";
    }
    if (castlingRights < 0 || castlingRights > 15)
        return "the castling bits are " + std::to_string(castlingRights);
    // Collects the rights that the men at home allow. With White's king on 4 and a rook on 7 only,
    // this gives 1, so rights of 3 leave bit 2 over and are reported.
    int supported = 0;
    if (squareCodes[4] == KING_TYPE)
        supported |= (squareCodes[7] == ROOK ? 1 : 0) | (squareCodes[0] == ROOK ? 2 : 0);
    if (squareCodes[60] == 8 + KING_TYPE)
        supported |= (squareCodes[63] == 8 + ROOK ? 4 : 0) | (squareCodes[56] == 8 + ROOK ? 8 : 0);
    if ((castlingRights & ~supported) != 0)
        return "castling bits " + std::to_string(castlingRights) + " without king and rook at home";
    if (epFile < -1 || epFile > 7)
        return "the en-passant file is " + std::to_string(epFile);
    if (epFile >= 0) {
        // The pawn that may be taken belongs to the side that just moved. With White to move and
        // file 4 it stands on 36, having passed 44 from 52, and both of those must be empty.
        int pawnSquare = epFile + (sideToMove == 0 ? 32 : 24);
        int passed = epFile + (sideToMove == 0 ? 40 : 16);
        int origin = epFile + (sideToMove == 0 ? 48 : 8);
        if (squareCodes[pawnSquare] != pawnCode(opponentSide) || squareCodes[passed] != 0 || squareCodes[origin] != 0)
            return "the en-passant file " + std::to_string(epFile) + " does not fit the board";
    }
    // The comparison relies on the real reasons standing next to each other in the enumeration,
    // from INSUFFICIENT_MATERIAL to REPETITION.
    if (drawn && (drawReason < DrawReason::INSUFFICIENT_MATERIAL || drawReason > DrawReason::REPETITION))
        return "drawn without a reason";
    // Tested last, so that a wrong count, king square or right is named before the less telling
    // key.
    if (hashKey != key)
        return "the key differs from the one the board gives";
    // An empty string means that no disagreement was found.
    return {};
}
