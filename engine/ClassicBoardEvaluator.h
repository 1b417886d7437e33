#pragma once

#include "MailboxEvaluator.h"

struct ClassicBoardGeometry;

extern template class MailboxEvaluator<ClassicBoardGeometry>;

// The evaluator of the ClassicBoard structure, its tables 8 x 8.
class ClassicBoardEvaluator final : public MailboxEvaluator<ClassicBoardGeometry> {
public:
    using MailboxEvaluator::MailboxEvaluator;
};
