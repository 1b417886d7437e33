#include "ClassicBoardMoveGenerator.h"

#include "ClassicBoardPosition.h"

#include <algorithm>

namespace {

using P = ClassicBoardPosition;

} // namespace

ClassicBoardMoveGenerator::ClassicBoardMoveGenerator(ClassicBoardPosition& position)
    : board(position)
{
}

Position& ClassicBoardMoveGenerator::position()
{
    return board;
}

void ClassicBoardMoveGenerator::generateMoves(MoveList& moves, bool onlyCaptures, bool pseudoLegal, bool scores)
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
    for (int square = 0; square < 64; ++square) {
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
    list = nullptr;
}

void ClassicBoardMoveGenerator::addMove(int from, int to, int captured, int promotion, MoveKind kind)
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
    // Every score of this structure is kept in 8 bits, wrapping as it always has.
    Move& move = list->addCopy(ClassicBoardMove(static_cast<int8_t>(from), static_cast<int8_t>(to),
        static_cast<int8_t>(captured), static_cast<int8_t>(promotion), static_cast<int8_t>(board.epFile),
        static_cast<uint8_t>(board.castlingRights), board.halfMoveClock, board.reversiblePlies, board.hashKey,
        static_cast<int8_t>(score)));
    move.kind = kind;
}

void ClassicBoardMoveGenerator::addPromotions(int from, int to, int captured)
{
    for (int type : { P::QUEEN, P::KNIGHT, P::ROOK, P::BISHOP })
        addMove(from, to, captured, ownColour | type, MoveKind::PROMOTION);
}

void ClassicBoardMoveGenerator::addPawnMoves(int square)
{
    const uint8_t* codes = board.squareCodes;
    const bool white = ownColour == P::WHITE;
    const int file = square & 7;
    const int rank = white ? square >> 3 : 7 - (square >> 3); // from the side's own first rank
    // A pawn on a first or last rank (set-ups refuse them) has no moves and
    // never reaches off the board.
    if ((square >> 3) == 0 || (square >> 3) == 7)
        return;
    const int forward = white ? 8 : -8;
    const int lowTo = white ? square + 7 : square - 9; // toward the lower file
    const int highTo = white ? square + 9 : square - 7;
    auto enemyOn = [&](int to) { return (codes[to] & 0x30) == enemyColour; };

    if (rank != 6) {
        if (!capturesOnly && codes[square + forward] == 0) {
            addMove(square, square + forward, 0, 0, MoveKind::ORDINARY);
            if (rank == 1 && codes[square + 2 * forward] == 0)
                addMove(square, square + 2 * forward, 0, 0, MoveKind::DOUBLE_STEP);
        }
        if (file != 0 && enemyOn(lowTo))
            addMove(square, lowTo, codes[lowTo], 0, MoveKind::ORDINARY);
        if (file != 7 && enemyOn(highTo))
            addMove(square, highTo, codes[highTo], 0, MoveKind::ORDINARY);
        const int epFile = board.epFile;
        if (rank == 4 && epFile >= 0) {
            // Only an enemy pawn beside, with the square behind it empty, is taken en passant.
            const int enemyPawn = enemyColour | P::PAWN;
            if (file == epFile + 1 && codes[square - 1] == enemyPawn && codes[lowTo] == 0)
                addMove(square, lowTo, codes[square - 1], 0, MoveKind::EN_PASSANT);
            if (file == epFile - 1 && codes[square + 1] == enemyPawn && codes[highTo] == 0)
                addMove(square, highTo, codes[square + 1], 0, MoveKind::EN_PASSANT);
        }
    } else {
        if (codes[square + forward] == 0)
            addPromotions(square, square + forward, 0);
        if (file != 0 && enemyOn(lowTo))
            addPromotions(square, lowTo, codes[lowTo]);
        if (file != 7 && enemyOn(highTo))
            addPromotions(square, highTo, codes[highTo]);
    }
}

void ClassicBoardMoveGenerator::addKnightMoves(int square)
{
    for (int to : P::knightTargets[square])
        if (to >= 0 && (board.squareCodes[to] & ownColour) == 0)
            addMove(square, to, board.squareCodes[to], 0, MoveKind::ORDINARY);
}

void ClassicBoardMoveGenerator::addSlidingMoves(int square, int line)
{
    const int delta = P::lineDelta[line];
    int to = square;
    for (int n = P::lineLength[line][square]; n > 0; --n) {
        to += delta;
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

void ClassicBoardMoveGenerator::addKingMoves(int square)
{
    for (int to : P::kingTargets[square])
        if (to >= 0 && (board.squareCodes[to] & ownColour) == 0)
            addMove(square, to, board.squareCodes[to], 0, MoveKind::ORDINARY);
    // Castling starts only from the king's home square, whatever the rights say.
    if (!capturesOnly && square == (ownColour == P::WHITE ? 4 : 60))
        addCastling();
}

void ClassicBoardMoveGenerator::addCastling()
{
    const bool white = ownColour == P::WHITE;
    const int home = white ? 4 : 60;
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

bool ClassicBoardMoveGenerator::isSquareAttackedCached(int square)
{
    if (!kingAttackedKnown) {
        kingAttackedValue = board.isAttacked(square);
        kingAttackedKnown = true;
    }
    return kingAttackedValue;
}

void ClassicBoardMoveGenerator::removeIllegalMoves()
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

int ClassicBoardMoveGenerator::staticExchange(int square)
{
    return exchange(square, board.sideToMove);
}

int ClassicBoardMoveGenerator::exchange(int square, int side)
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

int ClassicBoardMoveGenerator::leastValuableAttacker(int square, int side, int& type) const
{
    const uint8_t* codes = board.squareCodes;
    const int file = square & 7, rank = square >> 3;
    if (side == 0 && rank >= 2) {
        if (file != 0 && codes[square - 9] == (P::WHITE | P::PAWN)) {
            type = P::PAWN;
            return square - 9;
        }
        if (file != 7 && codes[square - 7] == (P::WHITE | P::PAWN)) {
            type = P::PAWN;
            return square - 7;
        }
    } else if (side == 1 && rank <= 5) {
        if (file != 0 && codes[square + 7] == (P::BLACK | P::PAWN)) {
            type = P::PAWN;
            return square + 7;
        }
        if (file != 7 && codes[square + 9] == (P::BLACK | P::PAWN)) {
            type = P::PAWN;
            return square + 9;
        }
    }
    const int knight = P::colourOf(side) | P::KNIGHT;
    for (int from : P::knightTargets[square])
        if (from >= 0 && codes[from] == knight) {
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
