#pragma once

#include "Evaluator.h"

class ConfigFile;
template<class G> class MailboxPosition;

// The evaluator of the two mailbox structures: the bit-board evaluation up
// to and including the pawn structure, with the king shelter counted square
// by square, and without the terms drawn from attack sets. Its tables are
// in the geometry's numbering: 8 x 8, or 12 x 16 with a zero margin.
template<class G> class MailboxEvaluator : public Evaluator {
public:
    explicit MailboxEvaluator(const ConfigFile& config);

    void setPosition(MailboxPosition<G>& attached) { position = &attached; }

    int evaluate(int alpha, int beta) final;

    // The free-pawn award of one file of a side.
    int passedPawnAward(int side, int file) const;

private:
    void addKingShelter(int side);
    PawnView pawnView() const;

    MailboxPosition<G>* position = nullptr;
};
