#pragma once

#include <string>

class Position;

// A board of piece letters ("P" .. "k", "." empty), independent of any board
// structure: the checks that a set-up or a FEN is one the structures can play.
class LetterBoard final {
public:
    LetterBoard();
    explicit LetterBoard(const Position& position);

    char at(int file, int rank) const { return squares[rank][file]; }
    void set(int file, int rank, char letter) { squares[rank][file] = letter; }
    int count(char letter) const;

    // Empty when each side has one king, no pawn stands on the first or last
    // rank and the side not to move is not in check; else the first problem.
    std::string playabilityProblem(int sideToMove) const;
    // Whether a man of the given side attacks the square.
    bool attackedBy(int file, int rank, int side) const;
    // Castling bits whose king and rook stand on their home squares.
    int supportedCastlingRights() const;
    // Empty when an enemy pawn of the side to move may just have passed the
    // file's en-passant square: it stands in front of it, and the square and
    // the one behind are empty.
    std::string enPassantProblem(int file, int sideToMove) const;

    static std::string squareName(int file, int rank);

private:
    char squares[8][8];
};
