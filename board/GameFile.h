#pragma once

#include <string>
#include <vector>

class MoveGenerator;
class Position;

// A game file read whole and checked for shape before any position changes,
// so that one reading can be applied to every worker position alike. A
// damaged file keeps what comes before the line at fault, and the problem.
class GameRecord {
public:
    // Throws std::runtime_error only when the file cannot be read. A line of
    // a bad shape (a FEN tag too short or not a FEN, a move line with no move)
    // ends the record there. A result ("1-0", "0-1", "1/2-1/2", "*") where a
    // move or a move line would be ends it too, without a problem.
    static GameRecord read(const std::string& fileName);

    const std::string& fileName() const { return name; }
    // Why the record ends before its file does: the file, the line and the
    // word at fault, and that the moves before it were loaded. Empty when the
    // whole file was read.
    std::string problem() const;
    // Why nothing of the record can be taken: it sets nothing up and plays no
    // move, because its first set-up or move line is at fault, or because it
    // has not one line of a game file. Empty when it holds a game, if only
    // the tags and comments of one without moves.
    std::string refusal() const;

    // Sets the position up and plays the record on it as far as it goes: a
    // move that is not legal there ends it, also within a line. comments
    // receives the comment lines before that point. Returns the part that was
    // applied, with the problem that ended it; applied to a position like
    // this one, that part plays whole.
    GameRecord applyTo(Position& position, MoveGenerator& generator, std::vector<std::string>& comments) const;

private:
    enum class Kind { FEN, COMMENT, MOVES };
    struct Entry {
        Kind kind;
        std::string text; // the FEN or the comment
        std::vector<std::string> moves; // one or two move texts
        int lineNumber;
    };

    void damage(int lineNumber, const std::string& what, const std::string& word);

    std::string name;
    std::vector<Entry> entries;
    bool headerLines = false; // a "[...]" tag or a "{...}" comment was read
    // The file, the line and what is wrong there; empty when nothing is.
    std::string fault;
    bool algebraicWord = false; // the word at fault reads as algebraic notation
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
