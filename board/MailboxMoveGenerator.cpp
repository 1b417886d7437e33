/*
 * Builds the move list of the side to move by scanning the 64 squares through the geometry G, and
 * works out what a series of captures on one square wins. generateMoves sets the list pointer, the
 * two colours and the flags that the add methods read, so those methods work only within such a
 * call. The candidates they find go through addMove, which filters, scores and stores them. Unless
 * pseudo-legal moves are asked for, each stored move is then played and taken back on the board to
 * drop those that leave the king attacked. Scoring and exchanges also write to the board's square
 * codes for a moment and put them back before returning.
 */
#include "MailboxMoveGenerator.h"

#include "ClassicBoardPosition.h"
#include "ExtendedBoardPosition.h"

#include <algorithm>

template<class G>
MailboxMoveGenerator<G>::MailboxMoveGenerator(MailboxPosition<G>& position)
    : board(position)
{
}

template<class G> Position& MailboxMoveGenerator<G>::position()
{
    return board;
}

template<class G>
void MailboxMoveGenerator<G>::generateMoves(MoveList& moves, bool onlyCaptures, bool pseudoLegal, bool scores)
{
    using P = MailboxPosition<G>;
    // Cleared ahead of the playability check, so that moves of an earlier call are gone even if
    // that check throws.
    moves.clear();
    // The lists the user sees and the search starts from come from here; the
    // search's own inner lists are pseudo-legal and skip the check.
    if (!pseudoLegal)
        board.requirePlayable();
    list = &moves;
    capturesOnly = onlyCaptures;
    withScores = scores;
    ownColour = P::colourOf(board.sideToMove);
    enemyColour = P::colourOf(board.opponentSide);
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            const int square = G::squareAt(file, rank);
            const int code = board.squareCodes[square];
            // A colour is a bit mask above the type in the low four bits, so this one test passes
            // over empty squares and enemy men alike.
            if ((code & ownColour) == 0)
                continue;
            switch (code & 15) {
            case P::PAWN:
                addPawnMoves(square);
                break;
            case P::KNIGHT:
                addKnightMoves(square);
                break;
            case P::BISHOP:
                for (int line : P::bishopLines)
                    addSlidingMoves(square, line);
                break;
            case P::ROOK:
                for (int line : P::rookLines)
                    addSlidingMoves(square, line);
                break;
            case P::QUEEN:
                for (int line : P::queenLines)
                    addSlidingMoves(square, line);
                break;
            case P::KING:
                addKingMoves(square);
                break;
            default:
                break;
            }
        }
    if (!pseudoLegal)
        removeIllegalMoves();
    // The list belongs to the caller, so the pointer to it is not kept beyond the call.
    list = nullptr;
}

template<class G> void MailboxMoveGenerator<G>::addMove(int from, int to, int captured, int promotion, MoveKind kind)
{
    // A promotion stays in a captures-only list even when it takes nothing. En passant stays too,
    // because its caller passes the taken pawn's code although the to-square is empty.
    if (capturesOnly && captured <= 0 && promotion <= 0)
        return;
    const int mover = board.squareCodes[from];
    int score;
    // Score by exchange: what is taken, plus the promotion gain, less what the opponent wins by
    // recapturing. If a pawn counted 100 and a knight 300, a pawn taking a knight guarded by one
    // man would score 300 - 100 = 200, and 300 if the knight were unguarded.
    if (withScores) {
        // A temporary move on the codes alone: what the opponent then wins back on the square.
        const int saved = board.squareCodes[to];
        board.squareCodes[to] = static_cast<uint8_t>(mover);
        board.squareCodes[from] = 0;
        const int gain = exchange(to, board.opponentSide);
        board.squareCodes[from] = static_cast<uint8_t>(mover);
        board.squareCodes[to] = static_cast<uint8_t>(saved);
        score = Position::exchangeValue[captured & 15] + Position::promotionGain[promotion & 15] - gain;
    } else {
        score = board.captureOrdering[mover & 15][captured & 15] + board.promotionOrdering[promotion & 15];
    }
    // The 16-bit score keeps any sum of two configured values whole
    // (Position reads them within -1000..1000).
    using Square = typename G::SquareIndex;
    // The en-passant file, castling rights, counters and hash key stored here are those before the
    // move, so the board must not have changed when this runs.
    Move& move = list->addCopy(typename G::BoardMove(static_cast<Square>(from), static_cast<Square>(to),
        static_cast<int8_t>(captured), static_cast<int8_t>(promotion), static_cast<int8_t>(board.epFile),
        static_cast<uint8_t>(board.castlingRights), board.halfMoveClock, board.reversiblePlies, board.hashKey,
        static_cast<int16_t>(score)));
    // Set on the stored copy, since the constructor is not given the kind.
    move.kind = kind;
}

template<class G> void MailboxMoveGenerator<G>::addPromotions(int from, int to, int captured)
{
    using P = MailboxPosition<G>;
    for (int type : { P::QUEEN, P::KNIGHT, P::ROOK, P::BISHOP })
        addMove(from, to, captured, ownColour | type, MoveKind::PROMOTION);
}

template<class G> void MailboxMoveGenerator<G>::addPawnMoves(int square)
{
    using P = MailboxPosition<G>;
    const uint8_t* codes = board.squareCodes;
    const bool white = ownColour == P::WHITE;
    const int file = G::fileOf(square);
    // Mirroring the rank for Black lets both sides share the numbers below: a black pawn on its
    // home rank has index 6 and becomes 7 - 6 = 1.
    const int rank = white ? G::rankOf(square) : 7 - G::rankOf(square); // from the side's own first rank
    // A pawn on a first or last rank (set-ups refuse them) has no moves and
    // never reaches off the board.
    if (rank == 0 || rank == 7)
        return;
    const int forward = white ? G::RANK_STEP : -G::RANK_STEP;
    const int lowTo = square + forward - 1; // toward the lower file
    const int highTo = square + forward + 1;
    // An empty square gives 0 under the mask and so never equals the enemy colour.
    auto enemyOn = [&](int to) { return (codes[to] & 0x30) == enemyColour; };

    if (rank != 6) {
        if (!capturesOnly && codes[square + forward] == 0) {
            addMove(square, square + forward, 0, 0, MoveKind::ORDINARY);
            // Nested in the test of the first square, so a double step needs both squares empty.
            if (rank == 1 && codes[square + 2 * forward] == 0)
                addMove(square, square + 2 * forward, 0, 0, MoveKind::DOUBLE_STEP);
        }
        // The file tests keep the diagonal on the board. Without guard columns, one step below
        // file a would land on file h of another row.
        if (file != 0 && enemyOn(lowTo))
            addMove(square, lowTo, codes[lowTo], 0, MoveKind::ORDINARY);
        if (file != 7 && enemyOn(highTo))
            addMove(square, highTo, codes[highTo], 0, MoveKind::ORDINARY);
        const int epColumn = board.epFile;
        if (rank == 4 && epColumn >= 0) {
            // Only an enemy pawn beside, with the square behind it empty, is taken en passant.
            const int enemyPawn = enemyColour | P::PAWN;
            // The en-passant file is compared as a column of G, which on the ExtendedBoard is file
            // + 4. A white pawn on e5 (square 104, column 8) with column 7 recorded looks for the
            // enemy pawn on d5 (103) and moves to d6 (104 + 16 - 1 = 119).
            const int column = G::columnOf(square);
            if (column == epColumn + 1 && codes[square - 1] == enemyPawn && codes[lowTo] == 0)
                addMove(square, lowTo, codes[square - 1], 0, MoveKind::EN_PASSANT);
            if (column == epColumn - 1 && codes[square + 1] == enemyPawn && codes[highTo] == 0)
                addMove(square, highTo, codes[square + 1], 0, MoveKind::EN_PASSANT);
        }
    } else {
        // Not held back by capturesOnly, unlike the quiet steps above, because a promotion counts
        // as a forcing move.
        if (codes[square + forward] == 0)
            addPromotions(square, square + forward, 0);
        if (file != 0 && enemyOn(lowTo))
            addPromotions(square, lowTo, codes[lowTo]);
        if (file != 7 && enemyOn(highTo))
            addPromotions(square, highTo, codes[highTo]);
    }
}

template<class G> void MailboxMoveGenerator<G>::addKnightMoves(int square)
{
    G::forEachKnightTarget(square, [&](int to) {
        // Empty squares pass here as well; addMove drops them when only captures are wanted.
        if ((board.squareCodes[to] & ownColour) == 0)
            addMove(square, to, board.squareCodes[to], 0, MoveKind::ORDINARY);
    });
}

template<class G> void MailboxMoveGenerator<G>::addSlidingMoves(int square, int line)
{
    for (typename G::Ray ray(square, line); ray.next();) {
        const int to = ray.square;
        const int code = board.squareCodes[to];
        if (code == 0) {
            if (!capturesOnly)
                addMove(square, to, 0, 0, MoveKind::ORDINARY);
            // Empty squares let the ray run on; the first man met ends it, whether it can be taken
            // or not.
            continue;
        }
        if ((code & 0x30) == enemyColour)
            addMove(square, to, code, 0, MoveKind::ORDINARY);
        return;
    }
}

template<class G> void MailboxMoveGenerator<G>::addKingMoves(int square)
{
    G::forEachKingTarget(square, [&](int to) {
        if ((board.squareCodes[to] & ownColour) == 0)
            addMove(square, to, board.squareCodes[to], 0, MoveKind::ORDINARY);
    });
    // Castling starts only from the king's home square, whatever the rights say.
    if (!capturesOnly && square == G::squareAt(4, ownColour == MailboxPosition<G>::WHITE ? 0 : 7))
        addCastling();
}

template<class G> void MailboxMoveGenerator<G>::addCastling()
{
    using P = MailboxPosition<G>;
    const bool white = ownColour == P::WHITE;
    const int home = G::squareAt(4, white ? 0 : 7);
    const int kingSide = white ? 1 : 4;
    const int queenSide = white ? 2 : 8;
    const int rook = ownColour | P::ROOK;
    const uint8_t* codes = board.squareCodes;
    if ((board.castlingRights & (kingSide | queenSide)) == 0)
        return;
    // The cached answer holds for one position only, so it is forgotten before each use. Both
    // wings then share a single attack test of the king's home square.
    kingAttackedKnown = false;
    // The square the king lands on is left to the legality test.
    if ((board.castlingRights & kingSide) && codes[home + 1] == 0 && codes[home + 2] == 0 && codes[home + 3] == rook
        && !isSquareAttackedCached(home) && !board.isAttacked(home + 1))
        addMove(home, home + 2, 0, 0, MoveKind::CASTLING);
    // Three squares must be empty, but the one beside the rook is not tested for attack because
    // the king does not cross it.
    if ((board.castlingRights & queenSide) && codes[home - 1] == 0 && codes[home - 2] == 0 && codes[home - 3] == 0
        && codes[home - 4] == rook && !isSquareAttackedCached(home) && !board.isAttacked(home - 1))
        addMove(home, home - 2, 0, 0, MoveKind::CASTLING);
}

template<class G> bool MailboxMoveGenerator<G>::isSquareAttackedCached(int square)
{
    // Once the answer is known the square argument is ignored, so between two resets callers must
    // ask about the same square.
    if (!kingAttackedKnown) {
        kingAttackedValue = board.isAttacked(square);
        kingAttackedKnown = true;
    }
    return kingAttackedValue;
}

template<class G> void MailboxMoveGenerator<G>::removeIllegalMoves()
{
    MoveList& moves = *list;
    int kept = 0;
    for (int i = 0; i < moves.size(); ++i) {
        // A copy, because the slots are rewritten as the loop goes. kept never exceeds i, so no
        // unread move is overwritten and the order is preserved: if the second of three moves is
        // illegal, the third goes to slot 1 and the list is cut to 2.
        const Move move = moves[i];
        board.makeMove(move);
        // Asked while the move is on the board; the unmakeMove that follows must run whatever the
        // answer, or the next move would be tried on the wrong position.
        const bool attacked = board.leavesKingAttacked(move, true);
        board.unmakeMove();
        if (!attacked)
            moves[kept++] = move;
    }
    moves.truncate(kept);
}

template<class G> int MailboxMoveGenerator<G>::staticExchange(int square)
{
    return exchange(square, board.sideToMove);
}

// Returns what the side wins on the square by capturing with its cheapest man first, with the
// other side replying in the same way. Each capture empties a square, so the recursion ends when
// no attacker is left.
template<class G> int MailboxMoveGenerator<G>::exchange(int square, int side)
{
    int type = 0;
    const int from = leastValuableAttacker(square, side, type);
    if (from < 0)
        return 0;
    uint8_t* codes = board.squareCodes;
    const int value = Position::exchangeValue[codes[square] & 15];
    const uint8_t onSquare = codes[square], attacker = codes[from];
    codes[square] = attacker;
    codes[from] = 0;
    // The floor of 0 stands for declining to capture. If a rook counted 500 and a knight 300, a
    // rook taking a knight guarded by a pawn would give 300 - 500, so the result is 0.
    const int result = std::max(0, value - exchange(square, 1 - side));
    codes[from] = attacker;
    codes[square] = onSquare;
    return result;
}

// Searches from cheap to dear and returns the first square found, or -1, leaving type unset in
// that case. Kings are not looked for, and no attacker is tested for being pinned.
template<class G> int MailboxMoveGenerator<G>::leastValuableAttacker(int square, int side, int& type) const
{
    using P = MailboxPosition<G>;
    const uint8_t* codes = board.squareCodes;
    const int file = G::fileOf(square), rank = G::rankOf(square);
    // Pawns are sought backwards from their target: a white pawn attacking e5 (104) stands on d4
    // (104 - 16 - 1 = 87) or f4 (89).
    const int down = side == 0 ? -G::RANK_STEP : G::RANK_STEP; // toward the side's pawns
    const int pawn = P::colourOf(side) | P::PAWN;
    // A pawn on its own first rank (edited positions only) takes no part.
    if (side == 0 ? rank >= 2 : rank <= 5) {
        if (file != 0 && codes[square + down - 1] == pawn) {
            type = P::PAWN;
            return square + down - 1;
        }
        if (file != 7 && codes[square + down + 1] == pawn) {
            type = P::PAWN;
            return square + down + 1;
        }
    }
    const int knight = P::colourOf(side) | P::KNIGHT;
    if (const int from = G::knightStepHolding(codes, square, knight); from >= 0) {
        type = P::KNIGHT;
        return from;
    }
    // A man that has taken already is gone from its square, so those behind it join in.
    int queen = -1;
    auto scan = [&](const int(&lines)[4], int slider) {
        for (int line : lines) {
            const int first = board.firstManOnLine(square, line);
            if (first < 0 || P::sideOf(codes[first]) != side)
                continue;
            const int firstType = codes[first] & 15;
            if (firstType == slider)
                return first;
            // A queen is only remembered, since a cheaper bishop or rook may still turn up on
            // another line. It is returned after both scans have failed.
            if (firstType == P::QUEEN)
                queen = first;
        }
        return -1;
    };
    if (int from = scan(P::bishopLines, P::BISHOP); from >= 0) {
        type = P::BISHOP;
        return from;
    }
    if (int from = scan(P::rookLines, P::ROOK); from >= 0) {
        type = P::ROOK;
        return from;
    }
    if (queen >= 0)
        type = P::QUEEN;
    return queen;
}

// The member bodies are visible only in this file, so each geometry in use has to be instantiated
// here, or users of its generator would not link.
template class MailboxMoveGenerator<ClassicBoardGeometry>;
template class MailboxMoveGenerator<ExtendedBoardGeometry>;
