// Edit board: every change reaches all worker positions through the Game,
// once the controller's gate has found them free. The castling rights and
// the en-passant file the Edit menu shows are kept here while the pieces are
// moved about; the positions hold as much of them as the board supports at
// each moment.
#include "GameController.h"

#include "Game.h"
#include "Position.h"

#include <stdexcept>

void GameController::setStartPosition()
{
    if (refuseWhileBusy())
        return;
    mainGame->newGame();
    refreshBoardCopy();
    // The start position holds them already, and stays marked as such.
    takeEditRightsFromBoard();
}

void GameController::clearBoard()
{
    if (refuseWhileBusy())
        return;
    mainGame->clear();
    refreshBoardCopy();
    takeEditRightsFromBoard();
}

void GameController::setSideToMove(int side)
{
    if (refuseWhileBusy())
        return;
    sideToMove = side;
    mainGame->setSideToMove(side);
    applyEditRights();
    refreshBoardCopy();
}

void GameController::putPiece(int file, int rank, char letter)
{
    if (refuseWhileBusy())
        return;
    mainGame->setField(file, rank, letter);
    applyEditRights();
    refreshBoardCopy();
}

void GameController::movePiece(int fromFile, int fromRank, int toFile, int toRank)
{
    if ((fromFile == toFile && fromRank == toRank) || refuseWhileBusy())
        return;
    char letter = mainGame->getPosition(0).pieceCharAt(fromFile, fromRank);
    mainGame->setField(toFile, toRank, letter);
    mainGame->setField(fromFile, fromRank, '.');
    applyEditRights();
    refreshBoardCopy();
}

void GameController::clearSquare(int file, int rank)
{
    if (refuseWhileBusy())
        return;
    mainGame->setField(file, rank, '.');
    applyEditRights();
    refreshBoardCopy();
}

void GameController::prepareBoardsForPlay()
{
    if (refuseWhileBusy())
        return;
    for (int i = 0; i < mainGame->workerCount(); ++i)
        mainGame->workerPosition(i).setHalfMoveClock(0);
}

void GameController::takeEditRightsFromBoard()
{
    const Position& position = mainGame->getPosition(0);
    editCastling = position.getCastlingRights();
    editEnPassant = position.enPassantFile();
}

void GameController::setEditRights(int castlingBits, int enPassantFile)
{
    if (refuseWhileBusy())
        return;
    editCastling = castlingBits;
    editEnPassant = enPassantFile;
    applyEditRights();
}

void GameController::applyEditRights()
{
    // The positions drop the rights and the file their board does not support.
    mainGame->setCastlingFlags(editCastling);
    try {
        mainGame->setEnPassantFile(editEnPassant);
    } catch (const std::invalid_argument&) {
        mainGame->setEnPassantFile(-1);
    }
}

GameController::EditRights GameController::droppedEditRights() const
{
    const Position& position = mainGame->getPosition(0);
    EditRights dropped;
    dropped.castlingBits = editCastling & ~position.getCastlingRights();
    if (editEnPassant >= 0 && position.enPassantFile() != editEnPassant)
        dropped.enPassantFile = editEnPassant;
    return dropped;
}
