/*
 * Keeps a chess position on an array of square codes and updates what is derived from it move by
 * move: material, pawn counts, piece-square sums, king squares, castling and en-passant state and
 * the hash key. Making a move tests that it belongs to this position, records it and adjusts each
 * value by the difference; taking back reads the last record and reverses the steps, so moves come
 * back in reverse order. The attack tests look outward from a square and serve both check and
 * legality. Edits keep the same sums, and a recount from the bare board tells whether they still
 * agree.
 */
#include "MailboxPosition.h"

#include "ClassicBoardPosition.h"
#include "ExtendedBoardPosition.h"
#include "Main.h"
#include "PieceSquareTables.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// One bit for each colour above the four type bits, so code & 0x30 gives the colour and an empty
// square, 0, has none.
constexpr int WHITE = 0x10, BLACK = 0x20;

template<class G> constexpr std::array<uint8_t, G::SQUARES> buildCastlingMask()
{
    std::array<uint8_t, G::SQUARES> mask {};
    for (uint8_t& m : mask)
        m = 15;
    // a1 clears bit 2 and gives 13; e1 clears both white bits and gives 12. Anything that leaves
    // or reaches the square is masked, so a captured rook loses its right too.
    mask[G::squareAt(0, 0)] = 15 & ~2;
    mask[G::squareAt(4, 0)] = 15 & ~3;
    mask[G::squareAt(7, 0)] = 15 & ~1;
    mask[G::squareAt(0, 7)] = 15 & ~8;
    mask[G::squareAt(4, 7)] = 15 & ~12;
    mask[G::squareAt(7, 7)] = 15 & ~4;
    return mask;
}

constexpr const char* letters = "PNBRQKpnbrqk";

int codeOfLetter(char letter)
{
    // The position in the string gives colour and type: 'n' is at 7, so the code is 0x20 | 2 =
    // 0x22. Other characters, '.' among them, give 0 for an empty square.
    for (int i = 0; i < 12; ++i)
        if (letters[i] == letter)
            return (i < 6 ? WHITE : BLACK) | (i % 6 + 1);
    return 0;
}

char letterOfCode(int code)
{
    const int type = code & 15;
    // Codes that fit no man print as '.', so dump works on a damaged board as well.
    if (type < 1 || type > 6)
        return '.';
    if ((code & 0x30) == WHITE)
        return letters[type - 1];
    if ((code & 0x30) == BLACK)
        return letters[type + 5];
    return '.';
}

bool validCode(int code)
{
    // 0x30, both colour bits at once, is refused, and so is any bit above them.
    return code == 0
        || (((code & 0x30) == WHITE || (code & 0x30) == BLACK) && (code & ~0x3F) == 0 && (code & 15) >= 1
            && (code & 15) <= 6);
}

} // namespace

// constinit makes the compiler refuse a mask built at run time, so it is ready before any position
// is constructed, even a static one.
template<class G>
constinit const std::array<uint8_t, G::SQUARES> MailboxPosition<G>::castlingMask = buildCastlingMask<G>();

template<class G>
MailboxPosition<G>::MailboxPosition(
    const PieceSquareTables& pieceSquareTables, const ConfigFile& config, int workerCount, bool isFirstWorker)
    : Position(config, workerCount, G::FIRST_COLUMN)
    , tables(pieceSquareTables)
{
    // Checked before the copy below, which reads one entry for each square of this geometry.
    if (tables.rows != G::TABLE_ROWS || tables.cols != G::TABLE_COLUMNS)
        throw std::invalid_argument(std::string(G::NAME) + " piece-square tables are " + std::to_string(G::TABLE_ROWS)
            + " x " + std::to_string(G::TABLE_COLUMNS) + ", not " + std::to_string(tables.rows) + " x "
            + std::to_string(tables.cols));
    drawZobristKeys(G::SQUARES, G::EN_PASSANT_KEYS);
    // The king is left out. Moves still add and subtract its entries, and the recount leaves kings
    // out of the sum, so those entries have to be 0.
    for (int side = 0; side < 2; ++side)
        for (int type = PAWN; type < KING; ++type)
            for (int square = 0; square < G::SQUARES; ++square)
                pieceSquare[side][type][square] = tables.at(side, type, square);
    newGame(isFirstWorker);
}

template<class G> int MailboxPosition<G>::pieceCount(int side) const
{
    const int colour = colourOf(side);
    int count = 0;
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file)
            count += (squareCodes[G::squareAt(file, rank)] & 0x30) == colour;
    return count;
}

// --- Make and unmake -------------------------------------------------------

template<class G> void MailboxPosition<G>::removeCaptured(int code, int square, uint64_t& key)
{
    // Takes the man out of the sums but leaves its code on the square: the caller overwrites it
    // or, after en passant, clears it.
    const int side = sideOf(code), type = code & 15;
    key ^= squareKey(code, square);
    material[side] -= materialValue[type];
    pieceSquareSum[side] -= pieceSquare[side][type][square];
    if (type == PAWN) {
        --pawnCount[side];
        --pawnsPerFile[side][G::columnOf(square)];
    }
}

template<class G> void MailboxPosition<G>::restoreCaptured(int code, int square)
{
    // Mirrors removeCaptured and also writes the code back. The key is not touched here: the cases
    // of unmakeMove do no key arithmetic.
    const int side = sideOf(code), type = code & 15;
    material[side] += materialValue[type];
    pieceSquareSum[side] += pieceSquare[side][type][square];
    if (type == PAWN) {
        ++pawnCount[side];
        ++pawnsPerFile[side][G::columnOf(square)];
    }
    squareCodes[square] = static_cast<uint8_t>(code);
}

template<class G> void MailboxPosition<G>::makeMove(const Move& move)
{
    // Only a move of this structure fits this board; another's squares or
    // codes would reach outside it.
    if (move.layout != G::LAYOUT || !G::isBoardSquare(move.fromSquare) || !G::isBoardSquare(move.toSquare)
        || !fits(move)) [[unlikely]]
        throw std::invalid_argument(
            std::string("not a move of the ") + G::NAME + " structure for this position: " + move.toString());
    // fits alone cannot tell that a move was made for another state of the game; this does, in
    // builds with assertions.
    assert(move.hashBefore == hashKey && move.epFileBefore == epFile);
    const int us = sideToMove, them = opponentSide;
    const int from = move.fromSquare, to = move.toSquare;
    const int mover = squareCodes[from];
    const int target = squareCodes[to];
    const int type = mover & 15;

    // The reference stays in use: en passant writes the captured code into the record later.
    Move& record = recordMove(move);

    // The key holds the side key of the side to move, so toggling both swaps one for the other.
    uint64_t key = hashKey ^ sideKeys[0] ^ sideKeys[1];
    if (epFile >= 0) {
        // The en-passant chance lasts one move; it leaves the key here, and a double step below
        // may set a new one.
        key ^= enPassantKeys[epFile];
        epFile = -1;
    }
    // A right goes when anything leaves or reaches its king's or rook's home square.
    if (castlingRights != 0) {
        // A rook going from a1 to a8 with all rights: 15 & 13 & 7 = 5, so each side keeps only its
        // king side.
        const int rights = castlingRights & castlingMask[from] & castlingMask[to];
        if (rights != castlingRights) {
            // There is one key for each combination of rights, not one per right, so the old one
            // goes out and the new one comes in.
            key ^= castlingKeys[castlingRights] ^ castlingKeys[rights];
            castlingRights = rights;
            // Not for the king's own move; a capture resets the count anyway.
            if (type != KING)
                reversiblePlies = 0;
        }
    }
    // The mover is lifted here for every kind of move; the cases below only add what arrives.
    key ^= squareKey(mover, from);
    pieceSquareSum[us] -= pieceSquare[us][type][from];
    squareCodes[from] = 0;

    switch (move.kind) {
    case MoveKind::PROMOTION: {
        const int promoted = move.promotion;
        if (target != 0)
            removeCaptured(target, to, key);
        squareCodes[to] = static_cast<uint8_t>(promoted);
        // The 1 is the pawn's own material, which goes as the promoted man comes.
        material[us] += materialValue[promoted & 15] - 1;
        pieceSquareSum[us] += pieceSquare[us][promoted & 15][to];
        key ^= squareKey(promoted, to);
        // The pawn leaves the column it came from, which differs from the target's on a capture.
        --pawnCount[us];
        --pawnsPerFile[us][G::columnOf(from)];
        halfMoveClock = reversiblePlies = 0;
        if (insufficientMaterial())
            markDrawn(DrawReason::INSUFFICIENT_MATERIAL);
        break;
    }
    case MoveKind::DOUBLE_STEP: {
        // En passant becomes possible only with an enemy pawn beside the square reached.
        const int enemyPawn = colourOf(them) | PAWN;
        const int file = G::fileOf(to);
        if ((file > 0 && squareCodes[to - 1] == enemyPawn) || (file < 7 && squareCodes[to + 1] == enemyPawn)) {
            // Set only when an enemy pawn stands ready, so that otherwise equal positions get the
            // same key whether or not the pawn came by a double step.
            epFile = G::columnOf(to);
            key ^= enPassantKeys[epFile];
        }
        squareCodes[to] = static_cast<uint8_t>(mover);
        pieceSquareSum[us] += pieceSquare[us][PAWN][to];
        key ^= squareKey(mover, to);
        halfMoveClock = reversiblePlies = 0;
        break;
    }
    case MoveKind::EN_PASSANT: {
        const int taken = G::enPassantVictim(from, to, us);
        const int code = squareCodes[taken];
        assert(code == (colourOf(them) | PAWN));
        // fits does not compare the captured code of an en-passant move, so the record takes it
        // from the board; unmakeMove restores from there.
        record.captured = static_cast<int8_t>(code);
        removeCaptured(code, taken, key);
        squareCodes[taken] = 0;
        squareCodes[to] = static_cast<uint8_t>(mover);
        --pawnsPerFile[us][G::columnOf(from)];
        ++pawnsPerFile[us][G::columnOf(to)];
        pieceSquareSum[us] += pieceSquare[us][PAWN][to];
        key ^= squareKey(mover, to);
        halfMoveClock = reversiblePlies = 0;
        if (insufficientMaterial())
            markDrawn(DrawReason::INSUFFICIENT_MATERIAL);
        break;
    }
    case MoveKind::CASTLING: {
        // The king's rights went with the mask already.
        const int rook = colourOf(us) | ROOK;
        const int corner = castlingCorner(from, to), rookTo = castledRookSquare(from, to);
        kingSquares[us] = to;
        (us == 0 ? whiteCastled : blackCastled) = true;
        // Only the rook changes the sum; the king has no piece-square value.
        pieceSquareSum[us] += pieceSquare[us][ROOK][rookTo] - pieceSquare[us][ROOK][corner];
        key ^= squareKey(rook, corner) ^ squareKey(rook, rookTo) ^ squareKey(mover, to);
        squareCodes[corner] = 0;
        squareCodes[rookTo] = static_cast<uint8_t>(rook);
        squareCodes[to] = static_cast<uint8_t>(mover);
        // Castling counts as a move without capture or pawn move. The draw falls when the clock
        // reaches 100, fifty moves by each side.
        if (++halfMoveClock > 99)
            markDrawn(DrawReason::FIFTY_MOVES);
        reversiblePlies = 0;
        break;
    }
    case MoveKind::ORDINARY:
        pieceSquareSum[us] += pieceSquare[us][type][to];
        key ^= squareKey(mover, to);
        if (type == KING)
            kingSquares[us] = to;
        if (target == 0) {
            if (type == PAWN) {
                halfMoveClock = reversiblePlies = 0;
            } else if (halfMoveClock++ >= 99) {
                markDrawn(DrawReason::FIFTY_MOVES);
            } else {
                ++reversiblePlies;
            }
        } else {
            removeCaptured(target, to, key);
            if (type == PAWN) {
                --pawnsPerFile[us][G::columnOf(from)];
                ++pawnsPerFile[us][G::columnOf(to)];
            }
            halfMoveClock = reversiblePlies = 0;
            if (insufficientMaterial())
                markDrawn(DrawReason::INSUFFICIENT_MATERIAL);
        }
        squareCodes[to] = static_cast<uint8_t>(mover);
        break;
    }

    hashKey = key;
    sideToMove = them;
    opponentSide = us;
    countRepetition(key);
    // A third occurrence needs at least two returns of four plies each, hence 8. The count goes by
    // the key, and two positions can share one, so the draw is given only after a replay on the
    // board.
    if (move.kind == MoveKind::ORDINARY && target == 0 && !drawn && reversiblePlies >= 8 && repetitionCount(key) >= 3)
        replayRepetition();
    assert(!isRecountDue() || consistencyProblem().empty());
}

template<class G> void MailboxPosition<G>::replayRepetition()
{
    // Takes the reversible moves back on a copy of the board only: none of
    // them captured, promoted, castled or took en passant, so every counter
    // stays within -1..1 and differing counts the squares whose occupancy
    // differs from the current board's.
    std::memset(changeCounters, 0, sizeof changeCounters);
    std::memcpy(replayBoard, squareCodes, sizeof replayBoard);
    int side = sideToMove;
    int differing = 0;
    int matches = 0;
    const int plies = std::min(reversiblePlies, historySize());
    for (int i = 1; i <= plies; ++i) {
        const Move& earlier = history[history.size() - i];
        const int from = earlier.fromSquare, to = earlier.toSquare;
        // A counter going from -1 back to 0 ends a difference, otherwise one starts. Take a
        // knight's g1-f3 and f3-g1, undone in reverse: the later move makes f3 and g1 differ, 2 in
        // all, and the earlier one brings both counters back to 0.
        differing += changeCounters[from]++ == -1 ? -1 : 1;
        differing += changeCounters[to]-- == 1 ? -1 : 1;
        replayBoard[from] = replayBoard[to];
        replayBoard[to] = 0;
        side = 1 - side;
        // The cheap tests come first. differing only speaks of occupied squares, so the whole
        // boards are compared before a match counts. epFileBefore belongs to the replayed board,
        // the one before the move just undone. Two matches and the present position make three.
        if (differing == 0 && side == sideToMove && earlier.epFileBefore == epFile
            && std::memcmp(replayBoard, squareCodes, sizeof replayBoard) == 0 && ++matches == 2) {
            markDrawn(DrawReason::REPETITION);
            return;
        }
    }
}

template<class G> void MailboxPosition<G>::unmakeMove()
{
    if (history.empty()) [[unlikely]]
        throw std::logic_error("no move to take back");
    // A reference into the history, so the record may only be dropped after its last use.
    const Move& move = history.back();
    // Read before the state is restored: the side that made the move is the one not to move now.
    const int us = opponentSide;
    const int from = move.fromSquare, to = move.toSquare;
    const int captured = move.captured;
    restoreStateBefore(move, us);

    const int moved = squareCodes[to];
    switch (move.kind) {
    case MoveKind::PROMOTION: {
        const int pawn = colourOf(us) | PAWN;
        pieceSquareSum[us] += pieceSquare[us][PAWN][from] - pieceSquare[us][moved & 15][to];
        material[us] += 1 - materialValue[moved & 15];
        ++pawnCount[us];
        ++pawnsPerFile[us][G::columnOf(from)];
        // Cleared first, for a promotion without capture; a captured man is then written over the
        // 0.
        squareCodes[to] = 0;
        if (captured != 0)
            restoreCaptured(captured, to);
        squareCodes[from] = static_cast<uint8_t>(pawn);
        break;
    }
    case MoveKind::EN_PASSANT: {
        restoreCaptured(captured, G::enPassantVictim(from, to, us));
        squareCodes[to] = 0;
        squareCodes[from] = static_cast<uint8_t>(moved);
        pieceSquareSum[us] += pieceSquare[us][PAWN][from] - pieceSquare[us][PAWN][to];
        --pawnsPerFile[us][G::columnOf(to)];
        ++pawnsPerFile[us][G::columnOf(from)];
        break;
    }
    case MoveKind::CASTLING: {
        const int rook = colourOf(us) | ROOK;
        const int corner = castlingCorner(from, to), rookTo = castledRookSquare(from, to);
        kingSquares[us] = from;
        (us == 0 ? whiteCastled : blackCastled) = false;
        pieceSquareSum[us] -= pieceSquare[us][ROOK][rookTo] - pieceSquare[us][ROOK][corner];
        squareCodes[to] = 0;
        squareCodes[rookTo] = 0;
        squareCodes[from] = static_cast<uint8_t>(moved);
        squareCodes[corner] = static_cast<uint8_t>(rook);
        break;
    }
    case MoveKind::ORDINARY:
    case MoveKind::DOUBLE_STEP: {
        const int type = moved & 15;
        pieceSquareSum[us] += pieceSquare[us][type][from] - pieceSquare[us][type][to];
        if (type == KING)
            kingSquares[us] = from;
        squareCodes[from] = static_cast<uint8_t>(moved);
        squareCodes[to] = 0;
        if (captured != 0) {
            restoreCaptured(captured, to);
            if (type == PAWN) {
                --pawnsPerFile[us][G::columnOf(to)];
                ++pawnsPerFile[us][G::columnOf(from)];
            }
        }
        break;
    }
    }
    history.pop_back();
    assert(!isRecountDue() || consistencyProblem().empty());
}

template<class G> bool MailboxPosition<G>::fits(const Move& move) const
{
    // Tests that mover, target and kind agree with the board, not that the man may move that way.
    const int from = move.fromSquare, to = move.toSquare;
    const int mover = squareCodes[from], target = squareCodes[to];
    const int type = mover & 15;
    if (mover == 0 || sideOf(mover) != sideToMove || (target != 0 && sideOf(target) == sideToMove))
        return false;
    // Distances are differences of square indexes: two rank steps are a double step, and 2 for a
    // king means castling.
    const int distance = to > from ? to - from : from - to;
    const bool sideways = G::columnOf(from) != G::columnOf(to);
    switch (move.kind) {
    case MoveKind::PROMOTION: {
        const int promoted = move.promotion;
        // Only knight to queen may be chosen, in the mover's own colour. The last test also
        // refuses a negative promotion, whose high bits are set.
        return type == PAWN && G::rankOf(to) == (sideToMove == 0 ? 7 : 0) && move.captured == target
            && (promoted & 0x30) == colourOf(sideToMove) && (promoted & 15) >= KNIGHT && (promoted & 15) <= QUEEN
            && (promoted & ~0x3F) == 0;
    }
    case MoveKind::DOUBLE_STEP:
        return type == PAWN && distance == 2 * G::RANK_STEP && target == 0 && move.promotion == 0;
    case MoveKind::EN_PASSANT:
        return type == PAWN && target == 0 && sideways && move.promotion == 0
            && squareCodes[G::enPassantVictim(from, to, sideToMove)] == (colourOf(opponentSide) | PAWN);
    case MoveKind::CASTLING: {
        const int home = G::squareAt(4, sideToMove == 0 ? 0 : 7);
        // makeMove moves the rook without looking, so its presence in the corner is tested here.
        return type == KING && from == home && distance == 2 && target == 0 && move.promotion == 0
            && squareCodes[castlingCorner(from, to)] == (colourOf(sideToMove) | ROOK);
    }
    case MoveKind::ORDINARY:
        // What the generator would have marked otherwise.
        return move.promotion == 0 && move.captured == target && !(type == KING && distance == 2)
            && !(type == PAWN && (distance == 2 * G::RANK_STEP || (target == 0 && sideways)));
    }
    return false;
}

// --- Attack, check and legality tests --------------------------------------

template<class G> bool MailboxPosition<G>::lineAttacked(int king, int line, int attacker) const
{
    if (line < 0)
        return false;
    const int first = firstManOnLine(king, line);
    if (first < 0)
        return false;
    const int code = squareCodes[first];
    if ((code & 0x30) != colourOf(attacker))
        return false;
    const int type = code & 15;
    // Lines below 4 are the diagonals, the others run along ranks and files; a queen attacks on
    // both.
    return type == QUEEN || type == (line < 4 ? BISHOP : ROOK);
}

template<class G> bool MailboxPosition<G>::leaperOrPawnAttacks(int square, int attacker) const
{
    const int knight = colourOf(attacker) | KNIGHT;
    const uint8_t* codes = squareCodes;
    if (G::knightStepHolding(codes, square, knight) >= 0)
        return true;
    // Pawns are looked for where they would attack from: a white one on the rank below the square,
    // a black one above.
    if (attacker == 0) {
        if (G::codeAt(codes, square, -1, -1) == (WHITE | PAWN) || G::codeAt(codes, square, 1, -1) == (WHITE | PAWN))
            return true;
    } else {
        if (G::codeAt(codes, square, -1, 1) == (BLACK | PAWN) || G::codeAt(codes, square, 1, 1) == (BLACK | PAWN))
            return true;
    }
    // The king is compared by its stored square. The square it stands on itself does not count as
    // attacked by it.
    const int king = kingSquares[attacker];
    if (king < 0 || king == square)
        return false;
    const int df = G::fileOf(king) - G::fileOf(square), dr = G::rankOf(king) - G::rankOf(square);
    return df >= -1 && df <= 1 && dr >= -1 && dr <= 1;
}

template<class G> bool MailboxPosition<G>::attackedBy(int square, int attacker) const
{
    for (int line : rookLines)
        if (lineAttacked(square, line, attacker))
            return true;
    for (int line : bishopLines)
        if (lineAttacked(square, line, attacker))
            return true;
    return leaperOrPawnAttacks(square, attacker);
}

template<class G> bool MailboxPosition<G>::isCheck(const Move* lastMove)
{
    const int king = kingSquares[sideToMove];
    if (king < 0)
        return false;
    if (lastMove == nullptr)
        return attackedBy(king, opponentSide);
    const int from = lastMove->fromSquare, to = lastMove->toSquare;
    const int moved = squareCodes[to];
    const bool castled = (moved & 15) == KING && (from - to == 2 || to - from == 2);
    // En passant empties a second square, castling moves a second man.
    if (castled || lastMove->kind == MoveKind::EN_PASSANT)
        return attackedBy(king, opponentSide);
    // A discovered check shows on the from-square's line, a direct one on the to-square's.
    const int fromLine = G::lineOf(king, from), toLine = G::lineOf(king, to);
    // Enough only if this king was not attacked before the last move: then just the lines through
    // that move's two squares can have changed. Knights and pawns follow below.
    if (lineAttacked(king, fromLine, opponentSide) || (toLine != fromLine && lineAttacked(king, toLine, opponentSide)))
        return true;
    return leaperOrPawnAttacks(king, opponentSide);
}

template<class G> bool MailboxPosition<G>::leavesKingAttacked(const Move& move, bool fullTest)
{
    // pinFree spares the look only in the quick test; the full test ignores the mark.
    if (!fullTest && move.pinFree)
        return false;
    // Called after makeMove, when the sides have changed: the mover is now the opponent, and its
    // king must not be attacked.
    const int mover = opponentSide;
    const int king = kingSquares[mover];
    if (king < 0)
        return false;
    // The look along the vacated line is exact when the king was not in
    // check, did not move, and no second man left a line: en passant does.
    if (!fullTest && king != move.toSquare && move.kind != MoveKind::EN_PASSANT)
        return lineAttacked(king, G::lineOf(king, move.fromSquare), sideToMove);
    return attackedBy(king, sideToMove);
}

// --- Edits and queries -----------------------------------------------------

template<class G> void MailboxPosition<G>::placeMan(int file, int rank, char pieceChar)
{
    const int square = G::squareAt(file, rank);
    const int column = G::columnOf(square);
    // Any letter that names no man empties the square. Castling rights and en passant are not
    // adjusted here.
    const int code = codeOfLetter(pieceChar);
    const int old = squareCodes[square];

    if ((old & 15) == PAWN)
        --pawnsPerFile[sideOf(old)][column];
    if ((code & 15) == PAWN)
        ++pawnsPerFile[sideOf(code)][column];
    // The old man is taken out fully before the new one goes in, so replacing a man by the same
    // one leaves all sums as they were.
    if (old != 0) {
        const int side = sideOf(old), type = old & 15;
        hashKey ^= squareKey(old, square);
        material[side] -= materialValue[type];
        pieceSquareSum[side] -= pieceSquare[side][type][square];
        if (type == PAWN)
            --pawnCount[side];
    }
    // Written before the king search below, which would otherwise find the king that has just been
    // removed.
    squareCodes[square] = static_cast<uint8_t>(code);
    if (code != 0) {
        const int side = sideOf(code), type = code & 15;
        hashKey ^= squareKey(code, square);
        material[side] += materialValue[type];
        pieceSquareSum[side] += pieceSquare[side][type][square];
        if (type == PAWN)
            ++pawnCount[side];
    }
    if ((old & 15) == KING && kingSquares[sideOf(old)] == square) {
        // The king's square goes with it, to another king of the side if there is one.
        const uint8_t* other = std::find(squareCodes, squareCodes + G::SQUARES, old);
        kingSquares[sideOf(old)] = other == squareCodes + G::SQUARES ? -1 : static_cast<int>(other - squareCodes);
    }
    // With several kings of one side the last one placed is the one kept.
    if ((code & 15) == KING)
        kingSquares[sideOf(code)] = square;
}

template<class G> void MailboxPosition<G>::clear(bool log)
{
    Position::clear(log);
    std::memset(squareCodes, 0, sizeof squareCodes);
    std::memset(pawnsPerFile, 0, sizeof pawnsPerFile);
}

template<class G> char MailboxPosition<G>::pieceCharAt(int file, int rank) const
{
    assert(file >= 0 && file < 8 && rank >= 0 && rank < 8);
    // In builds without assertions a square off the board reads as empty instead of reaching
    // outside the array.
    if (file < 0 || file > 7 || rank < 0 || rank > 7)
        return '.';
    return letterOfCode(squareCodes[G::squareAt(file, rank)]);
}

template<class G> void MailboxPosition<G>::dump()
{
    // The board is printed as it is: no consistency checks here.
    for (int rank = 7; rank >= 0; --rank) {
        std::string line = std::string(1, static_cast<char>('1' + rank)) + " ";
        for (int file = 0; file < 8; ++file)
            line += std::string(1, letterOfCode(squareCodes[G::squareAt(file, rank)])) + " ";
        Main::print(line + "\n");
    }
    Main::showMessage("  a b c d e f g h", false);
    Main::showMessage(std::string("p") + (sideToMove == 0 ? "W" : "B") + " e" + std::to_string(enPassantFile() + 1)
            + " cf" + std::to_string(castlingRights) + " w" + std::to_string(material[0]) + " b"
            + std::to_string(material[1]),
        false);
    Main::showMessage("50m" + std::to_string(halfMoveClock) + " 3r" + std::to_string(reversiblePlies) + " h"
            + std::to_string(historySize()),
        false);
    Main::showMessage("hashCode " + std::to_string(static_cast<int64_t>(hashKey)), false);
    if (drawn)
        Main::showMessage("DRAW", false);
}

// --- Consistency -----------------------------------------------------------

template<class G> std::string MailboxPosition<G>::consistencyProblem() const
{
    // Columns are files on a board without guard columns.
    constexpr bool columnsAreFiles = G::FIRST_COLUMN == 0;
    auto columnName = [](int column) {
        return columnsAreFiles ? "on file " + std::string(1, static_cast<char>('a' + column))
                               : "in column " + std::to_string(column);
    };
    const std::string epName = columnsAreFiles ? "the en-passant file " : "the en-passant column ";
    // Tested first, because the side indexes the key table below.
    if (opponentSide != 1 - sideToMove || (sideToMove != 0 && sideToMove != 1))
        return "the side to move and its opponent disagree";
    int materialCount[2] = { 0, 0 }, pawns[2] = { 0, 0 }, sums[2] = { 0, 0 }, columns[2][G::COLUMNS] = {};
    bool kingFound[2] = { false, false };
    // The masked rights and the range test on epFile keep the table reads inside their bounds; bad
    // values are reported further down.
    uint64_t key = sideKeys[sideToMove] ^ castlingKeys[castlingRights & 15];
    if (epFile >= G::FIRST_COLUMN && epFile < G::FIRST_COLUMN + 8)
        key ^= enPassantKeys[epFile];
    for (int square = 0; square < G::SQUARES; ++square) {
        const int code = squareCodes[square];
        if (!G::isBoardSquare(square) && code != 0)
            return "the guard square " + std::to_string(square) + " holds the code " + std::to_string(code);
        // Comes before side and type are taken from the code and used as indexes.
        if (!validCode(code))
            return "square " + std::to_string(square) + " holds the code " + std::to_string(code);
        if (code == 0)
            continue;
        const int side = sideOf(code), type = code & 15;
        materialCount[side] += materialValue[type];
        if (type == PAWN) {
            ++pawns[side];
            ++columns[side][G::columnOf(square)];
        }
        // Kings add nothing to the sum. The other men are looked up in the tables themselves, not
        // in the copy the moves use.
        if (type == KING)
            kingFound[side] = true;
        else
            sums[side] += tables.at(side, type, square);
        key ^= pieceKeys[side][type - 1][square];
    }
    for (int side = 0; side < 2; ++side) {
        const std::string name = side == 0 ? "White" : "Black";
        if (material[side] != materialCount[side])
            return name + "'s material is " + std::to_string(material[side]) + ", the board holds "
                + std::to_string(materialCount[side]);
        if (pawnCount[side] != pawns[side])
            return name + "'s pawn count disagrees with the board";
        if (pieceSquareSum[side] != sums[side])
            return name + "'s piece-square sum is " + std::to_string(pieceSquareSum[side]) + ", the board gives "
                + std::to_string(sums[side]);
        for (int column = 0; column < G::COLUMNS; ++column)
            if (pawnsPerFile[side][column] != columns[side][column])
                return name + "'s pawns " + columnName(column) + " disagree with the board";
        const int king = kingSquares[side];
        // Several kings pass as long as the stored square holds one of them; without a king the
        // square must be -1.
        const bool kingSquareFits = kingFound[side]
            ? king >= 0 && king < G::SQUARES && squareCodes[king] == (colourOf(side) | KING)
            : king == -1;
        if (!kingSquareFits)
            return name + "'s king square " + std::to_string(king) + " disagrees with the board";
    }
    if (castlingRights < 0 || castlingRights > 15)
        return "the castling bits are " + std::to_string(castlingRights);
    auto holds = [this](int file, int rank, int code) { return squareCodes[G::squareAt(file, rank)] == code; };
    int supported = 0;
    if (holds(4, 0, WHITE | KING))
        supported |= (holds(7, 0, WHITE | ROOK) ? 1 : 0) | (holds(0, 0, WHITE | ROOK) ? 2 : 0);
    if (holds(4, 7, BLACK | KING))
        supported |= (holds(7, 7, BLACK | ROOK) ? 4 : 0) | (holds(0, 7, BLACK | ROOK) ? 8 : 0);
    // Rights 3 with the white king on e1 and a rook only on h1: supported is 1, and 3 & ~1 = 2 is
    // a problem.
    if ((castlingRights & ~supported) != 0)
        return "castling bits " + std::to_string(castlingRights) + " without king and rook at home";
    if (epFile != -1 && (epFile < G::FIRST_COLUMN || epFile >= G::FIRST_COLUMN + 8))
        return epName + "is " + std::to_string(epFile);
    if (epFile >= 0) {
        // Back from column to file, since squareAt takes a file.
        const int file = epFile - G::FIRST_COLUMN;
        // The enemy pawn that made the double step, the square it passed and the one it left.
        if (!holds(file, sideToMove == 0 ? 4 : 3, colourOf(opponentSide) | PAWN)
            || !holds(file, sideToMove == 0 ? 5 : 2, 0) || !holds(file, sideToMove == 0 ? 6 : 1, 0))
            return epName + std::to_string(epFile) + " does not fit the board";
    }
    if (drawn && (drawReason < DrawReason::INSUFFICIENT_MATERIAL || drawReason > DrawReason::REPETITION))
        return "drawn without a reason";
    // Compared last, so that a more exact message about men, rights or en passant wins when both
    // are wrong.
    if (hashKey != key)
        return "the key differs from the one the board gives";
    return {};
}

// Both instantiations carry the static castling mask along with the methods.
template class MailboxPosition<ClassicBoardGeometry>;
template class MailboxPosition<ExtendedBoardGeometry>;
