#pragma once

#include "MailboxMoveGenerator.h"

struct ExtendedBoardGeometry;
class ExtendedBoardPosition;

extern template class MailboxMoveGenerator<ExtendedBoardGeometry>;

// The move generator of the "ExtendedBoard" structure: the ClassicBoard's
// lists on the guarded 192-square numbering, where a step has left the board
// when it reaches a guard square.
class ExtendedBoardMoveGenerator final : public MailboxMoveGenerator<ExtendedBoardGeometry> {
public:
    explicit ExtendedBoardMoveGenerator(ExtendedBoardPosition& position);
};
