/*
 * Holds a chess board as plain letters and answers whether a set-up is one that can be played,
 * without using any board structure's own data. A board is filled square by square or copied once
 * from a Position, and later changes to that position do not show here. The checks return a
 * sentence for the user, or an empty string when nothing is wrong, and stop at the first problem.
 */
#include "LetterBoard.h"

#include "Position.h"

#include <cctype>

namespace {

bool onBoard(int file, int rank)
{
    return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

char sideLetter(char whiteLetter, int side)
{
    // Side 0 is White, whose men are the capitals. The cast matters because tolower is undefined
    // for a negative char.
    return side == 0 ? whiteLetter : static_cast<char>(std::tolower(static_cast<unsigned char>(whiteLetter)));
}

const char* sideName(int side)
{
    return side == 0 ? "White" : "Black";
}

} // namespace

LetterBoard::LetterBoard()
{
    for (auto& rank : squares)
        for (char& square : rank)
            square = '.';
}

LetterBoard::LetterBoard(const Position& position)
{
    // The array is indexed rank first, while pieceCharAt takes the file first.
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file)
            squares[rank][file] = position.pieceCharAt(file, rank);
}

int LetterBoard::count(char letter) const
{
    int n = 0;
    for (const auto& rank : squares)
        for (char square : rank)
            n += square == letter;
    return n;
}

std::string LetterBoard::squareName(int file, int rank)
{
    return std::string { static_cast<char>('a' + file), static_cast<char>('1' + rank) };
}

std::string LetterBoard::playabilityProblem(int sideToMove) const
{
    // Kings are counted first, so the check test below finds exactly one king of the waiting side.
    for (int side = 0; side < 2; ++side) {
        int kings = count(sideLetter('K', side));
        if (kings != 1)
            return std::string(sideName(side)) + " has " + std::to_string(kings) + " kings, not one";
    }
    for (int rank : { 0, 7 })
        for (int file = 0; file < 8; ++file)
            if (squares[rank][file] == 'P' || squares[rank][file] == 'p')
                return "a pawn stands on " + squareName(file, rank);
    int waiting = 1 - sideToMove;
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file)
            if (squares[rank][file] == sideLetter('K', waiting) && attackedBy(file, rank, sideToMove))
                return std::string(sideName(waiting)) + " is in check but not to move";
    return {};
}

bool LetterBoard::attackedBy(int file, int rank, int side) const
{
    // Answers false off the board, so the step tests below need no edge checks of their own.
    auto holds = [&](int f, int r, char whiteLetter) {
        return onBoard(f, r) && squares[r][f] == sideLetter(whiteLetter, side);
    };
    // A White pawn attacks from the rank below, a Black one from the rank above.
    int pawnRank = side == 0 ? rank - 1 : rank + 1;
    if (holds(file - 1, pawnRank, 'P') || holds(file + 1, pawnRank, 'P'))
        return true;
    static constexpr int knightSteps[8][2]
        = { { 1, 2 }, { 2, 1 }, { 2, -1 }, { 1, -2 }, { -1, -2 }, { -2, -1 }, { -2, 1 }, { -1, 2 } };
    for (const auto& step : knightSteps)
        if (holds(file + step[0], rank + step[1], 'N'))
            return true;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df != 0 || dr != 0) && holds(file + df, rank + dr, 'K'))
                return true;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0)
                continue;
            char slider = df != 0 && dr != 0 ? 'B' : 'R';
            int f = file + df, r = rank + dr;
            // Walks over empty squares to the first man or the edge; only that man can attack
            // along this line.
            while (onBoard(f, r) && squares[r][f] == '.') {
                f += df;
                r += dr;
            }
            if (holds(f, r, slider) || holds(f, r, 'Q'))
                return true;
        }
    return false;
}

int LetterBoard::supportedCastlingRights() const
{
    int bits = 0;
    // Bits 1 and 2 are White's king and queen side, 4 and 8 Black's. With the king on e1 and one
    // rook on a1 White gets 2.
    if (squares[0][4] == 'K') {
        bits |= squares[0][7] == 'R' ? 1 : 0;
        bits |= squares[0][0] == 'R' ? 2 : 0;
    }
    if (squares[7][4] == 'k') {
        bits |= squares[7][7] == 'r' ? 4 : 0;
        bits |= squares[7][0] == 'r' ? 8 : 0;
    }
    return bits;
}

std::string LetterBoard::enPassantProblem(int file, int sideToMove) const
{
    // The square passed over, the pawn in front of it and the square it came from.
    int passed = sideToMove == 0 ? 5 : 2;
    // Ranks count from 0: with White to move and file 4 the black pawn must be on e5 (rank 4),
    // with e6 and e7 empty.
    int pawnRank = sideToMove == 0 ? 4 : 3;
    int origin = sideToMove == 0 ? 6 : 1;
    char pawn = sideToMove == 0 ? 'p' : 'P';
    std::string square = squareName(file, passed);
    if (squares[pawnRank][file] != pawn)
        return "no " + std::string(sideName(1 - sideToMove)) + " pawn stands on " + squareName(file, pawnRank)
            + " for the en-passant square " + square;
    if (squares[passed][file] != '.' || squares[origin][file] != '.')
        return "the en-passant square " + square + " or the square behind it is not empty";
    return {};
}
