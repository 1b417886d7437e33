#include "ExtendedBoardMoveGenerator.h"

#include "ExtendedBoardPosition.h"

#include <algorithm>

namespace {

using P = ExtendedBoardPosition;

} // namespace

ExtendedBoardMoveGenerator::ExtendedBoardMoveGenerator(ExtendedBoardPosition& position)
    : board(position)
{
}

Position& ExtendedBoardMoveGenerator::position()
{
    return board;
}

void ExtendedBoardMoveGenerator::generateMoves(MoveList& moves, bool onlyCaptures, bool pseudoLegal, bool scores)
{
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
    for (int row = 2; row <= 9; ++row)
        for (int square = 16 * row + 4; square <= 16 * row + 11; ++square) {
            const int code = board.squareCodes[square];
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
                for (int delta : P::bishopDeltas)
                    addSlidingMoves(square, delta);
                break;
            case P::ROOK:
                for (int delta : P::rookDeltas)
                    addSlidingMoves(square, delta);
                break;
            case P::QUEEN:
                for (int delta : P::queenDeltas)
                    addSlidingMoves(square, delta);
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
    list = nullptr;
}

void ExtendedBoardMoveGenerator::addMove(int from, int to, int captured, int promotion, MoveKind kind)
{
    if (capturesOnly && captured <= 0 && promotion <= 0)
        return;
    const int mover = board.squareCodes[from];
    int score;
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
    // Every score is kept in 8 bits, as on the ClassicBoard.
    Move& move = list->addCopy(ExtendedBoardMove(static_cast<int16_t>(from), static_cast<int16_t>(to),
        static_cast<int8_t>(captured), static_cast<int8_t>(promotion), static_cast<int8_t>(board.epFile),
        static_cast<uint8_t>(board.castlingRights), board.halfMoveClock, board.reversiblePlies, board.hashKey,
        static_cast<int8_t>(score)));
    move.kind = kind;
}

void ExtendedBoardMoveGenerator::addPromotions(int from, int to, int captured)
{
    for (int type : { P::QUEEN, P::KNIGHT, P::ROOK, P::BISHOP })
        addMove(from, to, captured, ownColour | type, MoveKind::PROMOTION);
}

void ExtendedBoardMoveGenerator::addPawnMoves(int square)
{
    const uint8_t* codes = board.squareCodes;
    const bool white = ownColour == P::WHITE;
    const int column = square & 15, row = square >> 4;
    // A pawn on a first or last rank (set-ups refuse them) has no moves: a
    // push from there would land on a guard square.
    if (row == 2 || row == 9)
        return;
    const int forward = white ? 16 : -16;
    const int lowTo = white ? square + 15 : square - 17; // toward the lower file
    const int highTo = white ? square + 17 : square - 15;
    const int promotionRow = white ? 8 : 3; // rank 7 or rank 2
    auto enemyOn = [&](int to) { return (codes[to] & 0x30) == enemyColour; };

    if (row != promotionRow) {
        if (!capturesOnly && codes[square + forward] == 0) {
            addMove(square, square + forward, 0, 0, MoveKind::ORDINARY);
            if (row == (white ? 3 : 8) && codes[square + 2 * forward] == 0)
                addMove(square, square + 2 * forward, 0, 0, MoveKind::DOUBLE_STEP);
        }
        if (column > 4 && enemyOn(lowTo))
            addMove(square, lowTo, codes[lowTo], 0, MoveKind::ORDINARY);
        if (column < 11 && enemyOn(highTo))
            addMove(square, highTo, codes[highTo], 0, MoveKind::ORDINARY);
        const int epColumn = board.epFile;
        if (row == (white ? 6 : 5) && epColumn >= 0) {
            // Only an enemy pawn beside, with the square behind it empty, is taken en passant.
            const int enemyPawn = enemyColour | P::PAWN;
            if (column == epColumn + 1 && codes[square - 1] == enemyPawn && codes[lowTo] == 0)
                addMove(square, lowTo, codes[square - 1], 0, MoveKind::EN_PASSANT);
            if (column == epColumn - 1 && codes[square + 1] == enemyPawn && codes[highTo] == 0)
                addMove(square, highTo, codes[square + 1], 0, MoveKind::EN_PASSANT);
        }
    } else {
        if (codes[square + forward] == 0)
            addPromotions(square, square + forward, 0);
        if (column > 4 && enemyOn(lowTo))
            addPromotions(square, lowTo, codes[lowTo]);
        if (column < 11 && enemyOn(highTo))
            addPromotions(square, highTo, codes[highTo]);
    }
}

void ExtendedBoardMoveGenerator::addKnightMoves(int square)
{
    for (int delta : P::knightDeltas) {
        const int to = square + delta;
        if (P::boardSquares[to] && (board.squareCodes[to] & ownColour) == 0)
            addMove(square, to, board.squareCodes[to], 0, MoveKind::ORDINARY);
    }
}

void ExtendedBoardMoveGenerator::addSlidingMoves(int square, int delta)
{
    for (int to = square + delta; P::boardSquares[to]; to += delta) {
        const int code = board.squareCodes[to];
        if (code == 0) {
            if (!capturesOnly)
                addMove(square, to, 0, 0, MoveKind::ORDINARY);
            continue;
        }
        if ((code & 0x30) == enemyColour)
            addMove(square, to, code, 0, MoveKind::ORDINARY);
        return;
    }
}

void ExtendedBoardMoveGenerator::addKingMoves(int square)
{
    for (int delta : P::kingDeltas) {
        const int to = square + delta;
        if (P::boardSquares[to] && (board.squareCodes[to] & ownColour) == 0)
            addMove(square, to, board.squareCodes[to], 0, MoveKind::ORDINARY);
    }
    // Castling starts only from the king's home square, whatever the rights say.
    if (!capturesOnly && square == (ownColour == P::WHITE ? 40 : 152))
        addCastling();
}

void ExtendedBoardMoveGenerator::addCastling()
{
    const bool white = ownColour == P::WHITE;
    const int home = white ? 40 : 152;
    const int kingSide = white ? 1 : 4;
    const int queenSide = white ? 2 : 8;
    const int rook = ownColour | P::ROOK;
    const uint8_t* codes = board.squareCodes;
    if ((board.castlingRights & (kingSide | queenSide)) == 0)
        return;
    kingAttackedKnown = false;
    // The square the king lands on is left to the legality test.
    if ((board.castlingRights & kingSide) && codes[home + 1] == 0 && codes[home + 2] == 0 && codes[home + 3] == rook
        && !isSquareAttackedCached(home) && !board.isAttacked(home + 1))
        addMove(home, home + 2, 0, 0, MoveKind::CASTLING);
    if ((board.castlingRights & queenSide) && codes[home - 1] == 0 && codes[home - 2] == 0 && codes[home - 3] == 0
        && codes[home - 4] == rook && !isSquareAttackedCached(home) && !board.isAttacked(home - 1))
        addMove(home, home - 2, 0, 0, MoveKind::CASTLING);
}

bool ExtendedBoardMoveGenerator::isSquareAttackedCached(int square)
{
    if (!kingAttackedKnown) {
        kingAttackedValue = board.isAttacked(square);
        kingAttackedKnown = true;
    }
    return kingAttackedValue;
}

void ExtendedBoardMoveGenerator::removeIllegalMoves()
{
    MoveList& moves = *list;
    int kept = 0;
    for (int i = 0; i < moves.size(); ++i) {
        const Move move = moves[i];
        board.makeMove(move);
        const bool attacked = board.leavesKingAttacked(move, true);
        board.unmakeMove();
        if (!attacked)
            moves[kept++] = move;
    }
    moves.truncate(kept);
}

int ExtendedBoardMoveGenerator::staticExchange(int square)
{
    return exchange(square, board.sideToMove);
}

int ExtendedBoardMoveGenerator::exchange(int square, int side)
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
    const int result = std::max(0, value - exchange(square, 1 - side));
    codes[from] = attacker;
    codes[square] = onSquare;
    return result;
}

int ExtendedBoardMoveGenerator::leastValuableAttacker(int square, int side, int& type) const
{
    const uint8_t* codes = board.squareCodes;
    const int column = square & 15, row = square >> 4;
    if (side == 0 && row > 3) {
        if (column > 4 && codes[square - 17] == (P::WHITE | P::PAWN)) {
            type = P::PAWN;
            return square - 17;
        }
        if (column <= 10 && codes[square - 15] == (P::WHITE | P::PAWN)) {
            type = P::PAWN;
            return square - 15;
        }
    } else if (side == 1 && row < 8) {
        if (column > 4 && codes[square + 15] == (P::BLACK | P::PAWN)) {
            type = P::PAWN;
            return square + 15;
        }
        if (column <= 10 && codes[square + 17] == (P::BLACK | P::PAWN)) {
            type = P::PAWN;
            return square + 17;
        }
    }
    const int knight = P::colourOf(side) | P::KNIGHT;
    for (int delta : P::knightDeltas)
        if (codes[square + delta] == knight) {
            type = P::KNIGHT;
            return square + delta;
        }
    // A man that has taken already is gone from its square, so those behind it join in.
    int queen = -1;
    auto scan = [&](const int(&deltas)[4], int slider) {
        for (int delta : deltas) {
            const int first = board.firstManInDirection(square, delta);
            if (first < 0 || P::sideOf(codes[first]) != side)
                continue;
            const int firstType = codes[first] & 15;
            if (firstType == slider)
                return first;
            if (firstType == P::QUEEN)
                queen = first;
        }
        return -1;
    };
    if (int from = scan(P::bishopDeltas, P::BISHOP); from >= 0) {
        type = P::BISHOP;
        return from;
    }
    if (int from = scan(P::rookDeltas, P::ROOK); from >= 0) {
        type = P::ROOK;
        return from;
    }
    if (queen >= 0)
        type = P::QUEEN;
    return queen;
}
