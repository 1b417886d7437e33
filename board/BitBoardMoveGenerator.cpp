/*
 * Fills a move list for the side to move from the position's bitboards, and works out what a run
 * of captures on one square wins. Generation first yields pseudo-legal moves: a loop over single
 * men handles pieces, castling and the pawns' special moves, then whole-board shifts add the plain
 * pawn moves. When legal moves are wanted, each move is then played on the shared board, tested
 * and taken back. The exchange code never plays a move; it carries a set of men already used up,
 * and the same recursion serves both move scores and the query for a single square.
 */
#include "BitBoardMoveGenerator.h"

#include "BitBoardPosition.h"

#include <algorithm>

namespace {

using P = BitBoardPosition;

constexpr uint64_t bit(int square)
{
    return uint64_t(1) << square;
}

constexpr uint64_t rank(int r)
{
    return uint64_t(0xFF) << (8 * r);
}

// The ranks where a pawn has something of its own to do: the double step,
// en passant and promotion.
constexpr uint64_t pawnDutyRanks[2] = { rank(1) | rank(4) | rank(6), rank(6) | rank(3) | rank(1) };

} // namespace

BitBoardMoveGenerator::BitBoardMoveGenerator(BitBoardPosition& position)
    : board(position)
{
}

Position& BitBoardMoveGenerator::position()
{
    return board;
}

// Whatever the list held is dropped. With pseudoLegal set, moves that leave the own king attacked
// stay in the list, so the caller has to test them itself. Without it the board is changed and
// restored for each move, so nothing else may use the position meanwhile.
void BitBoardMoveGenerator::generateMoves(MoveList& list, bool capturesOnly, bool pseudoLegal, bool withScores)
{
    list.clear();
    // The lists the user sees and the search starts from come from here; the
    // search's own inner lists are pseudo-legal and skip the check.
    if (!pseudoLegal)
        board.requirePlayable();
    // Side and scoring become template arguments here, so the loops below need no run-time test
    // for either.
    if (withScores) {
        if (board.sideToMove == 0)
            generate<0, true>(list, capturesOnly);
        else
            generate<1, true>(list, capturesOnly);
    } else {
        if (board.sideToMove == 0)
            generate<0, false>(list, capturesOnly);
        else
            generate<1, false>(list, capturesOnly);
    }
    if (!pseudoLegal)
        removeIllegalMoves(list);
}

// Appends pseudo-legal moves for side Us (0 White, 1 Black). WithScores selects the ordering
// score: an exchange recursion for each move, or a cheap lookup in the position's capture and
// promotion tables. With capturesOnly, en passant and all promotions are still given, while double
// steps, castling and plain pushes are left out.
template<int Us, bool WithScores> void BitBoardMoveGenerator::generate(MoveList& list, bool capturesOnly)
{
    constexpr int them = 1 - Us;
    constexpr int pawnCode = Us * 8 + P::PAWN;
    constexpr int enemyPawn = them * 8 + P::PAWN;
    const BitBoardPosition& p = board;
    const uint64_t own = p.bitboards[Us == 0 ? P::WHITE_MEN : P::BLACK_MEN];
    const uint64_t enemy = p.bitboards[Us == 0 ? P::BLACK_MEN : P::WHITE_MEN];
    const uint64_t all = p.bitboards[0];
    // The complement of the own men covers both empty squares and enemy men, so quiet moves and
    // captures come out of one mask.
    const uint64_t targets = capturesOnly ? enemy : ~own;
    const auto epFile = static_cast<int8_t>(p.epFile);
    // A move of any other man than these and the king keeps the king safe
    // unless it stands in check.
    const uint64_t pinned = p.pinnedMen(Us);
    // What every move of the list shares; each move copies it and adds its own squares, men and score.
    const BitBoardMove shared(
        0, 0, 0, 0, epFile, static_cast<uint8_t>(p.castlingRights), p.halfMoveClock, p.reversiblePlies, p.hashKey, 0);

    // An ordinary move: the shared copy has no promotion and the ordinary kind already.
    auto emit = [&](int from, int to, int captured, int16_t score, bool pinFree) -> Move& {
        Move& move = list.addCopy(shared);
        move.fromSquare = static_cast<int16_t>(from);
        move.toSquare = static_cast<int16_t>(to);
        move.captured = static_cast<int8_t>(captured);
        move.orderingScore = score;
        move.pinFree = pinFree;
        return move;
    };
    // The exchange score of a move: what it takes and promotes to, less what the opponent wins back.
    auto exchangeScore = [&](int from, int to, int mover, int captured, int promotion) {
        // With illustrative values of 5 for a rook and 1 for a pawn, a rook taking a pawn that
        // another pawn guards scores 1 - 5 = -4; unguarded, it scores 1. The mover's square goes
        // in as removed, so a slider behind it can join the exchange.
        return Position::exchangeValue[captured & 7] + Position::promotionGain[promotion & 7]
            - exchange(to, them, bit(from), Position::exchangeValue[mover & 7]);
    };
    // The moves built one by one: double steps, en passant, promotions. A
    // capture that promotes adds two configured values, which the 16-bit
    // score keeps whole (Position reads them within -1000..1000).
    auto add = [&](int from, int to, int captured, int promotion, MoveKind kind) {
        const int mover = p.squareCodes[from];
        const int score = WithScores ? exchangeScore(from, to, mover, captured, promotion)
                                     : p.captureOrdering[mover & 7][captured & 7] + p.promotionOrdering[promotion & 7];
        // Taking en passant empties two squares at once, so it can open a line to the king even
        // when the capturing pawn is not pinned. That is why such a move is never marked pinFree.
        Move& move = emit(
            from, to, captured, static_cast<int16_t>(score), kind != MoveKind::EN_PASSANT && !(pinned & bit(from)));
        move.promotion = static_cast<int8_t>(promotion);
        move.kind = kind;
    };
    // A man has at most 27 targets, all pawns together at most 8 of one kind;
    // the list's end is kept here meanwhile.
    auto addTargets = [&](int from, int mover, uint64_t squares) {
        const int* row = p.captureOrdering[mover & 7];
        // A king's move changes the square that has to be tested for attack, so it never counts as
        // pinFree.
        const bool pinFree = (mover & 7) != P::KING_TYPE && !(pinned & bit(from));
        Move* out = list.endWithRoom(27);
        while (squares) {
            const int to = __builtin_ctzll(squares);
            // Clears the lowest set bit, the target just read, so the loop ends once each target
            // has been used.
            squares &= squares - 1;
            const int captured = p.squareCodes[to];
            const int score = WithScores ? exchangeScore(from, to, mover, captured, 0) : row[captured & 7];
            Move& move = *out++;
            move = shared;
            move.fromSquare = static_cast<int16_t>(from);
            move.toSquare = static_cast<int16_t>(to);
            move.captured = static_cast<int8_t>(captured);
            move.orderingScore = static_cast<int16_t>(score);
            move.pinFree = pinFree;
        }
        list.setEnd(out);
    };
    // Takes target squares, not origins; all of them were reached by the same shift, so the origin
    // is the target minus delta. For example, target 19 with delta 7 came from square 12.
    auto addPawnMoves = [&](uint64_t squares, int delta) {
        const int* row = p.captureOrdering[P::PAWN];
        Move* out = list.endWithRoom(8);
        while (squares) {
            const int to = __builtin_ctzll(squares);
            squares &= squares - 1;
            const int from = to - delta;
            const int captured = p.squareCodes[to];
            const int score = WithScores ? exchangeScore(from, to, pawnCode, captured, 0) : row[captured & 7];
            Move& move = *out++;
            move = shared;
            move.fromSquare = static_cast<int16_t>(from);
            move.toSquare = static_cast<int16_t>(to);
            move.captured = static_cast<int8_t>(captured);
            move.orderingScore = static_cast<int16_t>(score);
            move.pinFree = !(pinned & bit(from));
        }
        list.setEnd(out);
    };
    auto addPromotions = [&](int from, int to) {
        const int captured = p.squareCodes[to];
        for (int type : { P::QUEEN, P::KNIGHT_TYPE, P::ROOK, P::BISHOP })
            add(from, to, captured, Us * 8 + type, MoveKind::PROMOTION);
    };

    const uint64_t pawns = p.bitboards[pawnCode];
    // Pawns on other ranks are left out of the loop because the shifts at the end cover everything
    // they can do. Pawns on the duty ranks take part in both, the loop adding just their special
    // moves.
    uint64_t men = (own & ~pawns) | (pawns & pawnDutyRanks[Us]);
    constexpr int forward = Us == 0 ? 8 : -8;
    while (men) {
        const int from = __builtin_ctzll(men);
        men &= men - 1;
        const int file = from & 7;
        const int mover = p.squareCodes[from];
        switch (mover & 7) {
        case P::PAWN: {
            // Counts ranks from the pawn's own side, so both colours share the branches: square 12
            // for White and 52 for Black both give 1. The duty mask lets in only 1, 4 and 6, which
            // makes the last branch the promotion rank.
            const int pawnRank = Us == 0 ? from >> 3 : 7 - (from >> 3);
            if (pawnRank == 1) {
                if (!capturesOnly && !(all & bit(from + forward)) && !(all & bit(from + 2 * forward)))
                    add(from, from + 2 * forward, 0, 0, MoveKind::DOUBLE_STEP);
            } else if (pawnRank == 4) {
                // Only an enemy pawn beside, with the square behind it empty, is taken en passant.
                if (epFile >= 0 && file == epFile + 1 && p.squareCodes[from - 1] == enemyPawn
                    && !(all & bit(from + forward - 1)))
                    add(from, from + forward - 1, enemyPawn, 0, MoveKind::EN_PASSANT);
                // With epFile 3, a White pawn on 34 (file 2) and a Black pawn on 35, the move goes
                // to 34 + 8 + 1 = 43. The captured man is passed explicitly because the target
                // square itself is empty.
                if (epFile >= 0 && file == epFile - 1 && p.squareCodes[from + 1] == enemyPawn
                    && !(all & bit(from + forward + 1)))
                    add(from, from + forward + 1, enemyPawn, 0, MoveKind::EN_PASSANT);
            } else {
                // There is no capturesOnly test here: a promotion by a plain push changes the
                // material too.
                if (!(all & bit(from + forward)))
                    addPromotions(from, from + forward);
                if (file != 0 && (enemy & bit(from + forward - 1)))
                    addPromotions(from, from + forward - 1);
                if (file != 7 && (enemy & bit(from + forward + 1)))
                    addPromotions(from, from + forward + 1);
            }
            break;
        }
        case P::KNIGHT_TYPE:
            addTargets(from, mover, P::attackTable[P::KNIGHT][from] & targets);
            break;
        case P::BISHOP:
            addTargets(from, mover, P::bishopAttacks(from, all) & targets);
            break;
        case P::ROOK:
            addTargets(from, mover, P::rookAttacks(from, all) & targets);
            break;
        case P::QUEEN:
            addTargets(from, mover, (P::rookAttacks(from, all) | P::bishopAttacks(from, all)) & targets);
            break;
        case P::KING_TYPE:
            addTargets(from, mover, P::attackTable[P::KING][from] & targets);
            if (!capturesOnly && from == (Us == 0 ? 4 : 60))
                addCastling<Us>(list, WithScores);
            break;
        default:
            break;
        }
    }

    // The plain pushes and captures of all pawns at once; the masks hold no
    // last rank and no wrapped file.
    if constexpr (Us == 0) {
        if (!capturesOnly)
            addPawnMoves((pawns << 8) & P::pawnPushMask[0] & ~all, 8);
        // A shift by 7 lowers the file by one: 12 goes to 19. From file 0 it would wrap, 8 to 15,
        // and the mask drops that square.
        addPawnMoves((pawns << 7) & P::pawnCaptureLowMask[0] & enemy, 7);
        addPawnMoves((pawns << 9) & P::pawnCaptureHighMask[0] & enemy, 9);
    } else {
        if (!capturesOnly)
            addPawnMoves((pawns >> 8) & P::pawnPushMask[1] & ~all, -8);
        addPawnMoves((pawns >> 9) & P::pawnCaptureLowMask[1] & enemy, -9);
        addPawnMoves((pawns >> 7) & P::pawnCaptureHighMask[1] & enemy, -7);
    }
}

// Called with the king on its home square. Rights alone are not enough: the squares between must
// be empty, the rook must stand in its corner, and neither the king's square nor the one it
// crosses may be attacked.
template<int Us> void BitBoardMoveGenerator::addCastling(MoveList& list, bool withScores)
{
    constexpr int them = 1 - Us;
    constexpr int home = Us == 0 ? 4 : 60;
    constexpr int kingSide = Us == 0 ? 1 : 4;
    constexpr int queenSide = Us == 0 ? 2 : 8;
    constexpr int rook = Us * 8 + P::ROOK;
    const BitBoardPosition& p = board;
    const uint64_t all = p.bitboards[0];
    if ((p.castlingRights & (kingSide | queenSide)) == 0)
        return;
    // The cached answer belongs to an earlier position, so it must be forgotten before the tests
    // below.
    kingAttackedKnown = false;

    auto add = [&](int to) {
        int score = 0;
        // Castling takes nothing, so the score is zero or, when the opponent can capture on the
        // landing square, negative.
        if (withScores)
            score = -exchange(to, them, bit(home), Position::exchangeValue[P::KING_TYPE]);
        else
            score = p.captureOrdering[P::KING_TYPE][0] + p.promotionOrdering[0];
        Move& move = list.addCopy(BitBoardMove(home, static_cast<int8_t>(to), 0, 0, static_cast<int8_t>(p.epFile),
            static_cast<uint8_t>(p.castlingRights), p.halfMoveClock, p.reversiblePlies, p.hashKey,
            static_cast<int16_t>(score)));
        move.kind = MoveKind::CASTLING;
    };
    // The square the king lands on is left to the legality test.
    if ((p.castlingRights & kingSide) && !(all & (bit(home + 1) | bit(home + 2))) && p.squareCodes[home + 3] == rook
        && !isSquareAttackedCached(home) && !p.attackedBy(home + 1, them))
        add(home + 2);
    // Three squares must be empty on this side, but the one next to the rook may be attacked,
    // since the king does not cross it.
    if ((p.castlingRights & queenSide) && !(all & (bit(home - 1) | bit(home - 2) | bit(home - 3)))
        && p.squareCodes[home - 4] == rook && !isSquareAttackedCached(home) && !p.attackedBy(home - 1, them))
        add(home - 2);
}

// The cache does not record which square it was filled for. It is right only because both castling
// tests ask about the same home square after the reset.
bool BitBoardMoveGenerator::isSquareAttackedCached(int square)
{
    if (!kingAttackedKnown) {
        kingAttackedValue = board.isAttacked(square);
        kingAttackedKnown = true;
    }
    return kingAttackedValue;
}

// Compacts the list in place: kept never passes i, so no unread move is overwritten and the order
// survives.
void BitBoardMoveGenerator::removeIllegalMoves(MoveList& list)
{
    int kept = 0;
    for (int i = 0; i < list.size(); ++i) {
        const Move move = list[i];
        board.makeMove(move);
        const bool attacked = board.leavesKingAttacked(move, true);
        board.unmakeMove();
        if (!attacked)
            list[kept++] = move;
    }
    list.truncate(kept);
}

// What the side to move can win by starting captures on the square, zero when it has no attacker
// or would only lose.
int BitBoardMoveGenerator::staticExchange(int square) const
{
    return exchange(square, board.sideToMove, 0, Position::exchangeValue[board.squareCodes[square] & 7]);
}

// Each level captures with the cheapest attacker, which then becomes the man at stake for the
// other side. Every level adds one man to removed, so the recursion must end. Pins are not
// considered.
int BitBoardMoveGenerator::exchange(int square, int side, uint64_t removed, int valueOnSquare) const
{
    int type = 0;
    const int from = leastValuableAttacker(square, side, removed, type);
    if (from < 0)
        return 0;
    // The floor of zero lets a side decline to capture. With a knight at 3 and pawns at 1, a pawn
    // takes a knight guarded by a pawn: the reply is worth 1, so the result is 3 - 1 = 2.
    return std::max(0, valueOnSquare - exchange(square, 1 - side, removed | bit(from), Position::exchangeValue[type]));
}

// Searches in the fixed order pawn, knight, bishop, rook, queen, whatever the configured values;
// kings are not looked for. Returns -1 when nothing is found and then leaves type untouched, so
// callers must check the square first.
int BitBoardMoveGenerator::leastValuableAttacker(int square, int side, uint64_t removed, int& type) const
{
    const BitBoardPosition& p = board;
    const int file = square & 7, squareRank = square >> 3;
    auto pawnOn = [&](int from, int code) { return !(removed & bit(from)) && p.squareCodes[from] == code; };
    // White pawns attack upwards, so they are sought one rank below: for square 27 on 18 and 20.
    // The rank limits skip ranks where no pawn can stand, and -1 marks a neighbour off the board's
    // edge.
    if (side == 0 && squareRank >= 2) {
        for (int from : { file != 0 ? square - 9 : -1, file != 7 ? square - 7 : -1 })
            if (from >= 0 && pawnOn(from, P::PAWN)) {
                type = P::PAWN;
                return from;
            }
    } else if (side == 1 && squareRank <= 5) {
        for (int from : { file != 0 ? square + 7 : -1, file != 7 ? square + 9 : -1 })
            if (from >= 0 && pawnOn(from, 8 + P::PAWN)) {
                type = P::PAWN;
                return from;
            }
    }
    const uint64_t knights = p.bitboards[side * 8 + P::KNIGHT_TYPE] & ~removed & P::attackTable[P::KNIGHT][square];
    if (knights) {
        type = P::KNIGHT_TYPE;
        return __builtin_ctzll(knights);
    }
    // Men that have taken already are gone from the sets, so those behind them join in.
    const uint64_t occupied = p.bitboards[0] & ~removed;
    const uint64_t mine = p.bitboards[side == 0 ? P::WHITE_MEN : P::BLACK_MEN] & ~removed;
    int queen = -1;
    auto scan = [&](const int(&directions)[4], int slider) {
        for (int direction : directions) {
            const uint64_t ray = P::attackTable[direction][square];
            if (!(ray & mine))
                continue;
            const uint64_t men = ray & occupied;
            // The ray holds at least one own man, so men is not zero, which the bit-counting
            // builtins require. On a rising ray the nearest man is the lowest bit, otherwise the
            // highest.
            const int nearest = P::risingDirection(direction) ? __builtin_ctzll(men) : 63 - __builtin_clzll(men);
            if (!(mine & bit(nearest)))
                continue;
            const int nearestType = p.squareCodes[nearest] & 7;
            if (nearestType == slider)
                return nearest;
            // A queen is only remembered, because a bishop or rook on another line must be
            // preferred.
            if (nearestType == P::QUEEN)
                queen = nearest;
        }
        return -1;
    };
    if (int from = scan(P::bishopDirections, P::BISHOP); from >= 0) {
        type = P::BISHOP;
        return from;
    }
    if (int from = scan(P::rookDirections, P::ROOK); from >= 0) {
        type = P::ROOK;
        return from;
    }
    if (queen >= 0)
        type = P::QUEEN;
    return queen;
}
