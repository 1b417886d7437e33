// The FEN writer and reader of Position: shared by every board structure,
// since they work through its virtual board operations.
#include "Position.h"

#include "LetterBoard.h"
#include "Main.h"

#include <cctype>
#include <stdexcept>

namespace {

// Clocks beyond this are no game's; the bound keeps every later count in range.
constexpr int MAX_CLOCK = 1000000;

// White's six letters come first, then Black's in the same order: menProblem finds a side's
// letters at side * 6.
const std::string pieceLetters = "PNBRQKpnbrqk";

// What a FEN text says, as far as it goes.
struct FenFields {
    LetterBoard board;
    // Tells a field that was left out from one that was given with its default value, so
    // setBoardFromFen sets only what the text names.
    int fieldCount = 0;
    int side = 0;
    int castling = 0;
    int epFile = -1;
    int halfMoveClock = 0;
    int fullMoveNumber = 1;
};

// Cuts at every single space; empty fields at the end are dropped.
std::vector<std::string> splitFields(const std::string& text)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t space = text.find(' ', start);
        // Two spaces in a row leave an empty field between them, which readFen reports by its
        // number.
        fields.push_back(text.substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (space == std::string::npos)
            break;
        start = space + 1;
    }
    // The first field stays even when it is empty, so readFen may look at fields[0] without a size
    // check.
    while (fields.size() > 1 && fields.back().empty())
        fields.pop_back();
    return fields;
}

// Returns the reason for a refusal, or an empty text when the board is accepted. After a refusal
// the board may be partly filled.
std::string readBoard(const std::string& field, LetterBoard& board)
{
    std::vector<std::string> rows;
    size_t start = 0;
    while (true) {
        size_t slash = field.find('/', start);
        rows.push_back(field.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    if (rows.size() != 8)
        return "the board field has " + std::to_string(rows.size()) + " rows, not 8";
    for (int row = 0; row < 8; ++row) {
        // FEN lists the eighth rank first, so row 0 is rank 7 and row 7 is rank 0.
        int rank = 7 - row;
        int file = 0;
        for (char c : rows[row]) {
            if (c >= '1' && c <= '8') {
                file += c - '0';
            } else if (pieceLetters.find(c) != std::string::npos) {
                // A piece past the h-file is counted but not stored, so the message can give the
                // row's real length: nine letters are reported as 9 squares.
                if (file < 8)
                    board.set(file, rank, c);
                ++file;
            } else {
                return "row " + std::to_string(row + 1) + " of the board field holds '"
                    + Main::echoed(std::string(1, c)) + "', neither a piece letter nor a digit 1 to 8";
            }
        }
        // Catches short and long rows alike: "p6" stops at 7, and "8p" reaches 9.
        if (file != 8)
            return "row " + std::to_string(row + 1) + " of the board field describes " + std::to_string(file)
                + " squares, not 8";
    }
    return {};
}

// Accepts plain digits only, so a sign or a decimal point fails. value may hold a partial number
// when the result is false.
bool readNumber(const std::string& text, int lowest, int& value)
{
    // Seven digits are enough for MAX_CLOCK and keep value at 9999999 or less, so the sum below
    // cannot overflow an int. Leading zeros count towards the seven.
    if (text.empty() || text.size() > 7)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value >= lowest && value <= MAX_CLOCK;
}

// Checks upper limits only; missing or surplus kings are left to playabilityProblem. Pawns are
// tested before the total, so a side with nine pawns is told about its pawns even if it also has
// too many men.
std::string menProblem(const LetterBoard& board)
{
    for (int side = 0; side < 2; ++side) {
        const char* name = side == 0 ? "White" : "Black";
        int men = 0;
        for (int i = 0; i < 6; ++i)
            men += board.count(pieceLetters[side * 6 + i]);
        int pawns = board.count(side == 0 ? 'P' : 'p');
        if (pawns > 8)
            return std::string(name) + " has " + std::to_string(pawns) + " pawns, more than 8";
        if (men > 16)
            return std::string(name) + " has " + std::to_string(men) + " men, more than 16";
    }
    return {};
}

// Reads the whole text; empty when it is accepted, else why not.
std::string readFen(const std::string& fen, FenFields& out)
{
    std::vector<std::string> fields = splitFields(fen);
    out.fieldCount = static_cast<int>(fields.size());
    if (fields[0].empty())
        return "the board field is missing";
    for (size_t i = 1; i < fields.size(); ++i)
        if (fields[i].empty())
            return "field " + std::to_string(i + 1) + " is empty (two spaces in a row)";
    if (std::string problem = readBoard(fields[0], out.board); !problem.empty())
        return problem;

    // Each later field is optional and is read only when the text reaches it. Fields after the
    // sixth must not be empty but are otherwise ignored.
    if (fields.size() >= 2) {
        if (fields[1] != "w" && fields[1] != "b")
            return "the side to move is \"" + Main::echoed(fields[1]) + "\", not w or b";
        out.side = fields[1] == "w" ? 0 : 1;
    }
    if (fields.size() >= 3 && fields[2] != "-") {
        for (char c : fields[2]) {
            static const std::string letters = "KQkq";
            size_t index = letters.find(c);
            if (index == std::string::npos)
                return "the castling field holds '" + Main::echoed(std::string(1, c)) + "', not one of K, Q, k, q";
            // The place in "KQkq" gives the bit: K 1, Q 2, k 4, q 8, the same bits toFen tests.
            // "Kq" becomes 1 + 8 = 9.
            int bit = 1 << index;
            if (out.castling & bit)
                return "the castling field repeats '" + Main::echoed(std::string(1, c)) + "'";
            out.castling |= bit;
        }
    }
    if (fields.size() >= 4 && fields[3] != "-") {
        const std::string& square = fields[3];
        // The square is the one a pawn has just skipped, so its rank follows from the side to
        // move, which must be read first: with White to move "e6" passes and "e3" is refused.
        char rankDigit = out.side == 0 ? '6' : '3';
        if (square.size() != 2 || square[0] < 'a' || square[0] > 'h' || square[1] != rankDigit)
            return "the en-passant field \"" + Main::echoed(square) + "\" is not a square of rank "
                + std::string(1, rankDigit) + " (" + (out.side == 0 ? "White" : "Black") + " to move)";
        out.epFile = square[0] - 'a';
    }
    if (fields.size() >= 5 && !readNumber(fields[4], 0, out.halfMoveClock))
        return "the half-move clock \"" + Main::echoed(fields[4]) + "\" is not a number from 0 to "
            + std::to_string(MAX_CLOCK);
    if (fields.size() >= 6 && !readNumber(fields[5], 1, out.fullMoveNumber))
        return "the full-move number \"" + Main::echoed(fields[5]) + "\" is not a number from 1 to "
            + std::to_string(MAX_CLOCK);

    // The checks of the board as a whole wait until the fields are read, because playability and
    // en passant depend on the side to move. The en-passant check comes last, on a board already
    // found playable.
    if (std::string problem = menProblem(out.board); !problem.empty())
        return problem;
    if (std::string problem = out.board.playabilityProblem(out.side); !problem.empty())
        return problem;
    if (out.epFile >= 0)
        if (std::string problem = out.board.enPassantProblem(out.epFile, out.side); !problem.empty())
            return problem;
    return {};
}

} // namespace

std::string Position::toFen() const
{
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        // Counts the empty squares since the last piece. The run is written before the next piece
        // or at the end of the rank, so it never crosses a slash.
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            char c = pieceCharAt(file, rank);
            if (c == '.') {
                ++empty;
                continue;
            }
            if (empty > 0)
                fen += std::to_string(empty);
            empty = 0;
            fen += c;
        }
        if (empty > 0)
            fen += std::to_string(empty);
        if (rank > 0)
            fen += '/';
    }
    fen += sideToMove == 0 ? " w " : " b ";
    if (castlingRights == 0)
        fen += '-';
    if (castlingRights & 1)
        fen += 'K';
    if (castlingRights & 2)
        fen += 'Q';
    if (castlingRights & 4)
        fen += 'k';
    if (castlingRights & 8)
        fen += 'q';
    int file = enPassantFile();
    // The file is added to 'a', so enPassantFile has to answer 0 to 7 here on every board
    // structure, or a negative number for none.
    if (file < 0) {
        fen += " -";
    } else {
        fen += ' ';
        fen += static_cast<char>('a' + file);
        fen += sideToMove == 1 ? '3' : '6';
    }
    fen += ' ' + std::to_string(halfMoveClock);
    // plyBase is the number of half-moves before the history starts. With plyBase 19 and an empty
    // history this gives 19 / 2 + 1 = 10, and one more half-move gives 11.
    fen += ' ' + std::to_string((historySize() + plyBase) / 2 + 1);
    return fen;
}

// Runs the same checks as setBoardFromFen without touching a position, so GameRecord::read can
// refuse a bad FEN tag before anything is replayed.
std::string Position::fenProblem(const std::string& fen)
{
    FenFields ignored;
    return readFen(fen, ignored);
}

// Throws std::invalid_argument with the reason when the text is refused, before the position has
// changed.
void Position::setBoardFromFen(const std::string& fen)
{
    Main::log("setBoardFromFen " + Main::echoed(fen), false, false);
    Main::log("", false, false);
    FenFields read;
    if (std::string problem = readFen(fen, read); !problem.empty())
        throw std::invalid_argument("Invalid FEN \"" + Main::echoed(fen) + "\": " + problem);

    // Checked whole above, so nothing below can fail part-way.
    beginEdit();
    // The board is emptied first because the loop below sets only occupied squares.
    clear(false);
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file)
            if (read.board.at(file, rank) != '.')
                setField(file, rank, read.board.at(file, rank), false);
    if (read.fieldCount >= 2)
        setSideToMove(read.side);
    if (read.fieldCount >= 3)
        setCastlingFlags(read.castling);
    if (read.fieldCount >= 4)
        setEnPassantFile(read.epFile);
    if (read.fieldCount >= 5)
        halfMoveClock = read.halfMoveClock;
    endEdit();
    if (read.fieldCount >= 6) {
        // Undoes the division in toFen, and needs sideToMove as set above: move 10 with Black to
        // move gives 20 - 2 + 1 = 19.
        plyBase = 2 * read.fullMoveNumber - 2 + sideToMove;
        // Only a text with all six fields is kept word for word; writeGame puts it in the FEN tag
        // and uses toFen when there is none.
        setupFen = fen;
    }
}
