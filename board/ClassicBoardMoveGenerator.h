/*
 * Names the mailbox generator for one geometry.
 */
#pragma once

#include "MailboxMoveGenerator.h"

struct ClassicBoardGeometry;
class ClassicBoardPosition;

// Stops implicit instantiation here; the program needs one explicit instantiation.
extern template class MailboxMoveGenerator<ClassicBoardGeometry>;

// The move generator of the "ClassicBoard" structure.
class ClassicBoardMoveGenerator final : public MailboxMoveGenerator<ClassicBoardGeometry> {
public:
    explicit ClassicBoardMoveGenerator(ClassicBoardPosition& position);
};
