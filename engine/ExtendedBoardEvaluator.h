#pragma once

#include "MailboxEvaluator.h"

struct ExtendedBoardGeometry;

extern template class MailboxEvaluator<ExtendedBoardGeometry>;

// The evaluator of the ExtendedBoard structure: the ClassicBoard evaluation
// on the 192-square numbering, its tables 12 x 16 with a zero margin.
class ExtendedBoardEvaluator final : public MailboxEvaluator<ExtendedBoardGeometry> {
public:
    using MailboxEvaluator::MailboxEvaluator;
};
