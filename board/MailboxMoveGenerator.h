#pragma once

#include "MoveGenerator.h"

template<class G> class MailboxPosition;

// The move generator of the two mailbox structures, bound for life to one
// position. Lists the moves square by square from a1 to h8, every pawn move
// at its pawn's square, with the bit board's scores. Both geometries give
// the same moves in the same order with the same scores.
template<class G> class MailboxMoveGenerator : public MoveGenerator {
public:
    explicit MailboxMoveGenerator(MailboxPosition<G>& position);

    void generateMoves(MoveList& list, bool capturesOnly, bool pseudoLegal, bool withScores) final;
    Position& position() final;

    // What the side to move wins, in pawn units, by capturing first on the
    // square, both sides recapturing with their least valuable man (never the
    // king) and free to stop. Pins and checks are ignored.
    int staticExchange(int square);
    // The square of the man with which the side takes first on the square in
    // the exchange, -1 for none; type receives its type. Knights are tried in
    // the order of the knight steps.
    int leastValuableAttacker(int square, int side, int& type) const;

private:
    void addMove(int from, int to, int captured, int promotion, MoveKind kind);
    void addPromotions(int from, int to, int captured);
    void addPawnMoves(int square);
    void addKnightMoves(int square);
    void addSlidingMoves(int square, int line);
    void addKingMoves(int square);
    void addCastling();
    void removeIllegalMoves();
    bool isSquareAttackedCached(int square);
    // The exchange on the square for the side, whatever stands there now.
    int exchange(int square, int side);

    MailboxPosition<G>& board;
    // The generation under way.
    MoveList* list = nullptr;
    bool capturesOnly = false;
    bool withScores = false;
    int ownColour = 0;
    int enemyColour = 0;
    // The answer for the king's home square, asked once per generation.
    bool kingAttackedKnown = false;
    bool kingAttackedValue = false;
};
