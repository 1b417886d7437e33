/*
 * Binds the shared mailbox move generator to one ClassicBoard position.
 */
#include "ClassicBoardMoveGenerator.h"

#include "ClassicBoardPosition.h"

ClassicBoardMoveGenerator::ClassicBoardMoveGenerator(ClassicBoardPosition& position)
    : MailboxMoveGenerator(position)
{
}
