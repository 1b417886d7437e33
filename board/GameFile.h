#pragma once

#include <string>
#include <vector>

class MoveGenerator;
class Position;

// A game file read whole and checked for shape before any position changes,
// so that one reading can be applied to every worker position alike.
class GameRecord {
public:
    // Throws std::runtime_error when the file cannot be read, a FEN tag is
    // malformed or a move line has no move. A result ("1-0", "0-1",
    // "1/2-1/2", "*") where a move or a move line would be ends the reading.
    static GameRecord read(const std::string& fileName);

    // Sets the position up and plays the moves, matching each against the
    // generator's legal moves without regard to case; comments receives the
    // comment lines. Throws std::runtime_error for a move that is not legal
    // there; what was applied before stays.
    void applyTo(Position& position, MoveGenerator& generator, std::vector<std::string>& comments) const;

private:
    enum class Kind { FEN, COMMENT, MOVES };
    struct Entry {
        Kind kind;
        std::string text; // the FEN or the comment
        std::vector<std::string> moves; // one or two move texts
        int lineNumber;
    };
    std::vector<Entry> entries;
};

// One record of a bench file: eight board lines and a castling line.
class BenchRecord {
public:
    // Throws std::runtime_error when the file cannot be read, ends before the
    // record's castling line, has a board line shorter than fifteen characters
    // or a board that cannot be played with White to move.
    static BenchRecord read(const std::string& fileName, int index);

    void applyTo(Position& position) const;

private:
    char squares[8][8] = {}; // [rank][file], rank 0 = rank 1
    int castlingBits = 0;
};
