// Edit board: every change reaches all worker positions through the Game.
#include "GameController.h"

#include "Game.h"
#include "Position.h"

void GameController::setStartPosition()
{
    mainGame->newGame();
    refreshBoardCopy();
}

void GameController::clearBoard()
{
    mainGame->clear();
    refreshBoardCopy();
}

void GameController::setSideToMove(int side)
{
    sideToMoveValue = side;
    mainGame->setSideToMove(side);
}

void GameController::putPiece(int file, int rank, char letter)
{
    mainGame->setField(file, rank, letter);
    refreshBoardCopy();
}

void GameController::movePiece(int fromFile, int fromRank, int toFile, int toRank)
{
    if (fromFile == toFile && fromRank == toRank)
        return;
    char letter = mainGame->getPosition(0).pieceCharAt(fromFile, fromRank);
    mainGame->setField(toFile, toRank, letter);
    mainGame->setField(fromFile, fromRank, '.');
    refreshBoardCopy();
}

void GameController::clearSquare(int file, int rank)
{
    mainGame->setField(file, rank, '.');
    refreshBoardCopy();
}

void GameController::prepareBoardsForPlay()
{
    for (int i = 0; i < mainGame->workerCount(); ++i)
        mainGame->workerPosition(i).setHalfMoveClock(0);
}
