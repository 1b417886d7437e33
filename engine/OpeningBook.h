#pragma once

#include "ConfigFile.h"

#include <optional>
#include <random>
#include <string>
#include <vector>

struct Move;

// One opening line: move texts in coordinate notation, ply by ply.
class BookLine {
public:
    explicit BookLine(std::vector<std::string> lineMoves)
        : moves(std::move(lineMoves))
    {
    }

    // Move texts compared pairwise by character codes; a prefix sorts first.
    int compareTo(const BookLine& other) const;
    // Every move text followed by one space.
    std::string text() const;

    std::vector<std::string> moves;
};

// The sorted opening lines of "Morvain.book" and the random choice among the
// lines that begin with the moves played.
class OpeningBook {
public:
    explicit OpeningBook(const ConfigFile& config);
    OpeningBook(const OpeningBook&) = delete;
    OpeningBook& operator=(const OpeningBook&) = delete;

    // Replaces the lines by those of the file; a file that cannot be read
    // leaves a book without moves and says so, and why on the next line.
    void loadBook(const std::string& fileName);

    // A continuation of the played moves drawn from the book, or nothing.
    std::optional<std::string> bookMove(const std::vector<Move>& history);
    std::optional<std::string> bookMove(const std::vector<std::string>& playedTexts);

    // Builder. Replays every game of a PGN file (SAN moves) on a private
    // bit-board set and writes them all (full), or only those that end
    // balanced, as "Morvain.book"; the new lines replace those in memory. A
    // failure, an unreadable move included, or a build that keeps no game is
    // reported and leaves both the file and the lines in memory as they were.
    void createBook(const std::string& pgnFile, bool full);
    // Keeps the lines of "Morvain.book" that begin some line of the filter
    // file, whose lines must be in plain text order; when none does, the
    // file stays as it was. The lines in memory stay.
    static void bookProduct(const std::string& fileName);
    // An index in lo..hi of a line of sortedLines that begins with key, or -1.
    static int findPrefixLine(const std::vector<std::string>& sortedLines, const std::string& key, int lo, int hi);

    size_t lineCount() const { return lines ? lines->size() : 0; }
    int maxPlies() const { return maxPliesSeen; }
    const ConfigFile& configFile() const { return config; }

private:
    int firstMatchingLine(int hi, int lo, int ply, const std::string& text) const;
    int lastMatchingLine(int hi, int lo, int ply, const std::string& text) const;

    std::optional<std::vector<BookLine>> lines;
    int maxPliesSeen = 0;
    ConfigFile config; // the book builder's evaluator reads it
    std::mt19937_64 random;
};
