/*
 * Hands the ExtendedBoardPosition straight to the shared mailbox generator, adding no state.
 */
#include "ExtendedBoardMoveGenerator.h"

#include "ExtendedBoardPosition.h"

ExtendedBoardMoveGenerator::ExtendedBoardMoveGenerator(ExtendedBoardPosition& position)
    : MailboxMoveGenerator(position)
{
}
