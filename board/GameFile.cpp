// The game file, the bench file and their readers. Files are read whole and
// checked before a position changes; a save goes to a temporary file that
// replaces the old one only when it is complete.
#include "GameFile.h"

#include "LetterBoard.h"
#include "Main.h"
#include "MoveGenerator.h"
#include "Position.h"
#include "TextFile.h"

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace {

// The file's lines, less a UTF-8 byte-order mark that files of other programs may begin with.
std::vector<std::string> readLines(const std::string& fileName)
{
    std::vector<std::string> lines = TextFile::readLines(fileName);
    if (!lines.empty() && lines[0].starts_with("\xEF\xBB\xBF"))
        lines[0].erase(0, 3);
    return lines;
}

// Cuts at every single space; empty pieces at the end are dropped.
std::vector<std::string> splitAtSpaces(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t space = text.find(' ', start);
        if (space == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, space - start));
        start = space + 1;
    }
    while (!pieces.empty() && pieces.back().empty())
        pieces.pop_back();
    return pieces;
}

// The result marks other programs end their game texts with.
bool isResult(const std::string& piece)
{
    return piece == "1-0" || piece == "0-1" || piece == "1/2-1/2" || piece == "*";
}

// A move as other programs write them: e5, exd5, Nf3, Nbd7, R1e2, Qxe7+,
// e8=Q, O-O, O-O-O#. Coordinate text such as e2e4 or e7e8q is none.
bool looksAlgebraic(std::string_view word)
{
    while (!word.empty() && std::string_view("+#!?").find(word.back()) != std::string_view::npos)
        word.remove_suffix(1);
    if (word == "O-O" || word == "O-O-O" || word == "0-0" || word == "0-0-0")
        return true;
    auto isFile = [](char c) { return c >= 'a' && c <= 'h'; };
    auto isRank = [](char c) { return c >= '1' && c <= '8'; };
    auto isPiece = [](char c) { return std::string_view("KQRBN").find(c) != std::string_view::npos; };
    // A promotion, with or without "=".
    if (word.size() >= 3 && isPiece(word.back()) && word.back() != 'K') {
        if (word[word.size() - 2] == '=')
            word.remove_suffix(2);
        else if (isRank(word[word.size() - 2]))
            word.remove_suffix(1);
    }
    if (word.size() < 2 || !isFile(word[word.size() - 2]) || !isRank(word.back()))
        return false;
    std::string_view before = word.substr(0, word.size() - 2);
    bool capture = !before.empty() && before.back() == 'x';
    if (capture)
        before.remove_suffix(1);
    if (before.empty())
        return true;
    if (isPiece(before[0])) {
        // The piece may be told from another by its file, its rank or both.
        before.remove_prefix(1);
        if (!before.empty() && isFile(before[0]))
            before.remove_prefix(1);
        if (!before.empty() && isRank(before[0]))
            before.remove_prefix(1);
        return before.empty();
    }
    // A pawn's capture names the file it leaves.
    return capture && before.size() == 1 && isFile(before[0]);
}

// A word of the file as a message shows it, in double quotes.
std::string quoted(const std::string& word)
{
    std::string text = "\"";
    text += Main::echoed(word);
    text += '"';
    return text;
}

std::string tagLine(const char* name, const std::string& value)
{
    return std::string("[") + name + " \"" + value + "\"]";
}

} // namespace

GameRecord GameRecord::read(const std::string& fileName)
{
    GameRecord record;
    record.name = fileName;
    std::vector<std::string> lines = readLines(fileName);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        int lineNumber = static_cast<int>(i) + 1;
        if (line.empty())
            continue;
        if (line.rfind("[FEN ", 0) == 0) {
            if (line.size() < 8) {
                record.damage(lineNumber, "the FEN tag is too short", "");
                break;
            }
            std::string fen = line.substr(6, line.size() - 8);
            if (std::string problem = Position::fenProblem(fen); !problem.empty()) {
                record.damage(lineNumber, "bad FEN: " + problem, "");
                break;
            }
            record.entries.push_back({ Kind::FEN, fen, {}, lineNumber });
        } else if (line[0] == '[') {
            // Other programs' tags are skipped. A line of binary that happens
            // to begin with "[" is no tag of a game.
            record.headerLines = record.headerLines || line.back() == ']';
            continue;
        } else if (line[0] == '{') {
            std::string comment = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
            record.entries.push_back({ Kind::COMMENT, comment, {}, lineNumber });
            record.headerLines = record.headerLines || line.back() == '}';
        } else {
            // A result, in a move's place or as the line's first piece, ends
            // the game text: what follows it is not read.
            std::vector<std::string> pieces = splitAtSpaces(line);
            if (!pieces.empty() && isResult(pieces[0]))
                break;
            if (pieces.size() < 2) {
                record.damage(lineNumber, "no move after the move number in " + quoted(line), line);
                break;
            }
            Entry entry { Kind::MOVES, {}, {}, lineNumber };
            bool ended = false;
            for (size_t k = 1; k < pieces.size() && k <= 2 && !ended; ++k) {
                ended = isResult(pieces[k]);
                if (!ended)
                    entry.moves.push_back(pieces[k]);
            }
            if (!entry.moves.empty())
                record.entries.push_back(std::move(entry));
            if (ended)
                break;
        }
    }
    return record;
}

void GameRecord::damage(int lineNumber, const std::string& what, const std::string& word)
{
    fault = Main::echoed(name) + " line " + std::to_string(lineNumber) + ": " + what;
    algebraicWord = looksAlgebraic(word);
}

std::string GameRecord::problem() const
{
    if (fault.empty())
        return {};
    std::string text = fault + ". The moves before it were loaded.";
    if (algebraicWord)
        text += " Moves are read in coordinate form (e2e4).";
    return text;
}

std::string GameRecord::refusal() const
{
    for (const Entry& entry : entries)
        if (entry.kind != Kind::COMMENT)
            return {};
    if (fault.empty()) {
        // A game saved before its first move has its tags and comments.
        if (headerLines)
            return {};
        return Main::echoed(name) + " holds no game.";
    }
    std::string text = fault + ". Nothing was loaded.";
    if (algebraicWord)
        text += " Moves are read in coordinate form (e2e4).";
    return text;
}

GameRecord GameRecord::applyTo(Position& position, MoveGenerator& generator, std::vector<std::string>& comments) const
{
    GameRecord applied;
    applied.name = name;
    applied.headerLines = headerLines;
    applied.fault = fault;
    applied.algebraicWord = algebraicWord;
    position.newGame(false);
    for (const Entry& entry : entries) {
        try {
            switch (entry.kind) {
            case Kind::FEN:
                position.setBoardFromFen(entry.text);
                break;
            case Kind::COMMENT:
                comments.push_back(entry.text);
                break;
            case Kind::MOVES: {
                // No move is looked for on a board that cannot be played.
                position.requirePlayable();
                Entry played { Kind::MOVES, {}, {}, entry.lineNumber };
                for (const std::string& text : entry.moves) {
                    std::optional<Move> move = generator.findMove(text);
                    if (!move) {
                        // The move before it on the same line stays played.
                        if (!played.moves.empty())
                            applied.entries.push_back(std::move(played));
                        applied.damage(entry.lineNumber, quoted(text) + " is not a legal move here", text);
                        return applied;
                    }
                    position.makeMove(*move);
                    played.moves.push_back(text);
                }
                break;
            }
            }
        } catch (const std::exception& error) {
            applied.damage(entry.lineNumber, error.what(), "");
            return applied;
        }
        applied.entries.push_back(entry);
    }
    return applied;
}

BenchRecord BenchRecord::read(const std::string& fileName, int index)
{
    if (index < 0)
        throw std::runtime_error("no bench record " + std::to_string(index));
    std::vector<std::string> lines = readLines(fileName);
    // Record n starts after 11 n + 2 lines; 64 bits, so no index overflows.
    int64_t first = 11 * static_cast<int64_t>(index) + 2;
    if (first + 9 > static_cast<int64_t>(lines.size()))
        throw std::runtime_error(Main::echoed(fileName) + " ends before bench record " + std::to_string(index));
    BenchRecord record;
    for (int row = 0; row < 8; ++row) {
        const std::string& line = lines[static_cast<size_t>(first + row)];
        if (line.size() < 15)
            throw std::runtime_error("bench board line too short: " + Main::echoed(line));
        for (int file = 0; file < 8; ++file)
            record.squares[7 - row][file] = line[static_cast<size_t>(2 * file)];
    }
    // A board no structure can play on (no king, two kings of a side, a pawn
    // on the first or last rank) is refused as a FEN of it would be.
    LetterBoard letters;
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file)
            if (std::string_view("PNBRQKpnbrqk").find(record.squares[rank][file]) != std::string_view::npos)
                letters.set(file, rank, record.squares[rank][file]);
    if (std::string problem = letters.playabilityProblem(0); !problem.empty())
        throw std::runtime_error("bench record " + std::to_string(index) + " of " + Main::echoed(fileName)
            + " cannot be played: " + problem);
    for (char c : lines[static_cast<size_t>(first + 8)]) {
        if (c == 'K')
            record.castlingBits |= 1;
        else if (c == 'Q')
            record.castlingBits |= 2;
        else if (c == 'k')
            record.castlingBits |= 4;
        else if (c == 'q')
            record.castlingBits |= 8;
    }
    return record;
}

void BenchRecord::applyTo(Position& position) const
{
    position.clear(false);
    for (int rank = 7; rank >= 0; --rank)
        for (int file = 0; file < 8; ++file)
            position.setField(file, rank, squares[rank][file], false);
    position.setCastlingFlags(castlingBits);
}

void Position::writeGame(const std::string& fileName, bool whiteIsEngine, bool blackIsEngine,
    const std::vector<std::string>* comments, bool logged)
{
    if (logged)
        Main::log("savegame" + Main::echoed(fileName), false, false);
    std::string text;
    auto addLine = [&text](const std::string& line) { text += line + '\n'; };
    addLine(whiteIsEngine ? tagLine("White", Main::title) : "[]");
    addLine(blackIsEngine ? tagLine("Black", Main::title) : "[]");
    if (!fromStartPosition)
        addLine(tagLine("FEN", setupFen.value_or(toFen())));
    addLine("");
    if (comments)
        for (const std::string& comment : *comments)
            addLine("{" + comment + "}");
    addLine("");
    for (size_t i = 0; i < history.size(); i += 2) {
        std::string line = std::to_string(i / 2 + 1) + ". " + history[i].toString() + " ";
        if (i + 1 < history.size())
            line += history[i + 1].toString();
        addLine(line);
        if (logged)
            Main::log(line, false, false);
    }
    if (logged && !history.empty())
        Main::log("", false, false);
    TextFile::replace(fileName, text);
}

void Position::saveGame(
    const std::string& fileName, bool whiteIsEngine, bool blackIsEngine, const std::vector<std::string>* comments)
{
    try {
        writeGame(fileName, whiteIsEngine, blackIsEngine, comments);
    } catch (const std::exception& error) {
        Main::reportException(error);
    }
}

std::vector<std::string> Position::loadGame(const std::string& fileName, MoveGenerator& generator)
{
    Main::log("loadgame" + Main::echoed(fileName), false, false);
    Main::log("", false, false);
    std::vector<std::string> comments;
    try {
        std::string problem = GameRecord::read(fileName).applyTo(*this, generator, comments).problem();
        if (!problem.empty())
            Main::log(problem, true, true);
    } catch (const std::exception& error) {
        Main::reportException(error);
    }
    return comments;
}

void Position::loadBoard(const std::string& fileName, int index)
{
    Main::log("loadboard " + Main::echoed(fileName), false, false);
    Main::log("", false, false);
    try {
        BenchRecord::read(fileName, index).applyTo(*this);
    } catch (const std::exception& error) {
        Main::reportException(error);
    }
}
