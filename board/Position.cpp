/*
 * Keeps the state of a chess position that does not depend on square numbering: hash key, castling
 * and en-passant state, move-ordering values and the repetition count. Changes from outside run
 * between beginEdit and endEdit and may be nested; the outermost endEdit corrects rights the board
 * does not support, then restarts the history and the repetition count from the resulting key.
 * Repetition indices wait in a short pending stretch of one array before they are added to a byte
 * table, and a count is the sum of both. Questions about whether a setup is sound go to a
 * LetterBoard built from the position.
 */
#include "Position.h"

#include "ConfigFile.h"
#include "LetterBoard.h"
#include "Main.h"
#include "TableSizing.h"

#include <algorithm>
#include <random>
#include <stdexcept>

namespace {

// In type order from pawn to king: entry 0 fills row 1 of captureOrdering, so a changed order
// would give one man's values to another.
constexpr const char* orderingRowKeys[6] = {
    "MoveOrdering.PawnTakes",
    "MoveOrdering.KnightTakes",
    "MoveOrdering.BishopTakes",
    "MoveOrdering.RookTakes",
    "MoveOrdering.QuenTakes",
    "MoveOrdering.KingTakes",
};

// The first five values of an ordering row: captured pawn .. queen, or pawn .. queen promoted.
std::vector<int> readOrderingRow(const ConfigFile& config, const std::string& key)
{
    // A move's score is 16 bits: a capture that promotes adds two of these
    // values, and the search may add both killer bonuses and a table bonus
    // (each at most 10000), so that 3 x 10000 + 2 x 1000 stays below 32767.
    std::vector<int> values = config.getIntArray(key, -1000, 1000);
    // The constructor reads indices 0 to 4 of the row, so a shorter one is reported here; further
    // values are ignored.
    if (values.size() < 5)
        ConfigFile::malformedValue(key);
    return values;
}

std::string rowText(const int* values, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::to_string(values[i]) + " ";
    return text;
}

} // namespace

Position::Position(const ConfigFile& config, int workerCount, int epFileColumn)
    : epFileOffset(epFileColumn)
{
    if (workerCount < 1)
        throw std::invalid_argument("a position needs at least one worker set, not " + std::to_string(workerCount));
    history.reserve(1024);
    countedCapacity = 1024;
    counted = std::make_unique<uint32_t[]>(countedCapacity);
    countedLimit = PENDING_COUNTS + 1;

    for (int row = 1; row <= 6; ++row) {
        std::vector<int> values = readOrderingRow(config, orderingRowKeys[row - 1]);
        for (int column = 1; column <= 5; ++column)
            captureOrdering[row][column] = values[column - 1];
    }
    std::vector<int> nomination = readOrderingRow(config, "MoveOrdering.PawnNomination");
    for (int type = 1; type <= 5; ++type)
        promotionOrdering[type] = nomination[type - 1];

    Main::showMessage("MoveOrdering.Takes:", false);
    for (const auto& row : captureOrdering)
        Main::showMessage(rowText(row, 8), false);
    Main::showMessage("", false);
    Main::showMessage("MoveOrdering.Nomination:", false);
    Main::showMessage(rowText(promotionOrdering, 8), false);
    Main::showMessage("", false);

    uint64_t length = ::repetitionTableLength(static_cast<uint64_t>(transpositionTableEntries(config)), workerCount);
    repetitionLength = static_cast<size_t>(length);
    // Used as an index mask, length - 1 reaches every slot only when the length is a power of two:
    // 1024 gives 1023, the low ten bits.
    repetitionMask = static_cast<uint32_t>(length - 1);
    // The counters must start at zero, since clearRepetitions later resets only the slots that
    // were committed.
    repetitionCounts.reset(static_cast<uint8_t*>(std::calloc(repetitionLength, 1)));
    if (!repetitionCounts)
        throw std::bad_alloc();
    Main::showMessage("", false);
}

// The fixed seed gives the same keys in every run. Each key depends on how many were drawn before
// it, so another loop order or square count changes all the keys that follow.
void Position::drawZobristKeys(int squares, int enPassantEntries)
{
    assert(squares <= MAX_SQUARES && enPassantEntries <= 16);
    std::mt19937_64 random(ZOBRIST_SEED);
    for (auto& colour : pieceKeys)
        for (auto& type : colour)
            for (int square = 0; square < squares; ++square)
                type[square] = random();
    sideKeys[0] = random();
    sideKeys[1] = random();
    for (uint64_t& key : castlingKeys)
        key = random();
    for (int i = 0; i < enPassantEntries; ++i)
        enPassantKeys[i] = random();
}

void Position::resetRepetitions()
{
    clearRepetitions();
    countRepetition(hashKey);
}

void Position::clearRepetitions()
{
    // Visits only the committed slots instead of the whole table. Writing zero rather than
    // subtracting makes an index that occurs twice harmless.
    for (size_t i = 0; i < committedCount; ++i)
        repetitionCounts[counted[i]] = 0;
    committedCount = 0;
    countedSize = 0;
    countedLimit = std::min(PENDING_COUNTS + 1, countedCapacity);
}

// Moves at most one index, the oldest pending one, into the table, then makes room if the array is
// full. The new limit is the size at which either step is next due.
void Position::commitOrGrow()
{
    if (countedSize - committedCount > PENDING_COUNTS)
        ++repetitionCounts[counted[committedCount++]];
    if (countedSize == countedCapacity) {
        // The committed indices are copied too, because uncommit and clearRepetitions still need
        // them to find their slots.
        auto larger = std::make_unique<uint32_t[]>(2 * countedCapacity);
        std::copy(counted.get(), counted.get() + countedSize, larger.get());
        counted = std::move(larger);
        countedCapacity *= 2;
    }
    countedLimit = std::min(committedCount + PENDING_COUNTS + 1, countedCapacity);
}

// Needs at least one committed index. That index stays in the array and counts as pending again,
// so the totals do not change.
void Position::uncommit()
{
    --committedCount;
    --repetitionCounts[counted[committedCount]];
    countedLimit = std::min(committedCount + PENDING_COUNTS + 1, countedCapacity);
}

int Position::repetitionCount(uint64_t key) const
{
    // Keys that agree in the masked bits count as the same position: with mask 1023, keys 5 and
    // 1029 both give slot 5.
    const uint32_t index = static_cast<uint32_t>(key) & repetitionMask;
    // With nothing committed the table holds only zeros, so the memory access can be saved.
    unsigned count = committedCount > 0 ? repetitionCounts[index] : 0;
    for (size_t i = committedCount; i < countedSize; ++i)
        count += counted[i] == index;
    // The byte counters wrap as they always have.
    return static_cast<uint8_t>(count);
}

void Position::newGame(bool log)
{
    if (log) {
        Main::log("newgame", false, false);
        Main::log("", false, false);
    }
    static constexpr const char* backRank = "RNBQKBNR";
    // The outer edit delays the check of the castling rights until the men stand; otherwise the
    // flags set on the empty board would be tested against it at once.
    beginEdit();
    clear(false);
    setCastlingFlags(15);
    for (int file = 0; file < 8; ++file) {
        setField(file, 0, backRank[file], false);
        setField(file, 1, 'P', false);
        setField(file, 6, 'p', false);
        setField(file, 7, static_cast<char>(backRank[file] - 'A' + 'a'), false);
    }
    endEdit();
    // Must follow endEdit, which sets the flag to false.
    fromStartPosition = true;
}

void Position::clear(bool log)
{
    if (log) {
        Main::log("clearboard", false, false);
        Main::log("", false, false);
    }
    clearRepetitions();
    // The key of an empty board: White to move, no rights, no en passant.
    hashKey = sideKeys[0] ^ castlingKeys[0];
    sideToMove = 0;
    opponentSide = 1;
    castlingRights = 0;
    epFile = -1;
    halfMoveClock = 0;
    reversiblePlies = 0;
    whiteCastled = blackCastled = false;
    drawn = false;
    for (int side = 0; side < 2; ++side) {
        material[side] = 0;
        pawnCount[side] = 0;
        pieceSquareSum[side] = 0;
        kingSquares[side] = -1;
    }
    history.clear();
    plyBase = 0;
    setupFen.reset();
    fromStartPosition = false;
}

void Position::setField(int file, int rank, char pieceChar, bool log)
{
    if (file < 0 || file > 7 || rank < 0 || rank > 7)
        throw std::invalid_argument("no square at file " + std::to_string(file) + ", rank " + std::to_string(rank));
    beginEdit();
    placeMan(file, rank, pieceChar);
    endEdit();

    if (log) {
        Main::log(std::string("setfield ") + static_cast<char>('a' + file) + " " + static_cast<char>('1' + rank) + " "
                + pieceChar,
            false, false);
        Main::log("", false, false);
    }
}

// File -1 clears the state. The file is checked at once against the men and the side to move, so
// both must be set before it.
void Position::setEnPassantFile(int file)
{
    std::string problem = enPassantProblem(file);
    if (!problem.empty())
        throw std::invalid_argument(
            "No en passant on file " + std::string(1, static_cast<char>('a' + file)) + ": " + problem);
    beginEdit();
    if (epFile >= 0)
        hashKey ^= enPassantKeys[epFile];
    // Stored as the structure's own column: with an offset of 4, file 4 becomes 8. The key is
    // indexed by that column as well.
    epFile = file >= 0 ? file + epFileOffset : -1;
    if (epFile >= 0)
        hashKey ^= enPassantKeys[epFile];
    endEdit();
}

void Position::setSideToMove(int side)
{
    if (side != 0 && side != 1)
        throw std::invalid_argument("the side to move is 0 or 1, not " + std::to_string(side));
    beginEdit();
    // When the side stays the same the two keys cancel out and the hash is unchanged.
    hashKey ^= sideKeys[sideToMove] ^ sideKeys[side];
    sideToMove = side;
    opponentSide = 1 - side;
    endEdit();
}

void Position::setCastlingFlags(int bits)
{
    if (bits < 0 || bits > 15)
        throw std::invalid_argument("castling bits are 0..15, not " + std::to_string(bits));
    beginEdit();
    changeCastlingRights(bits);
    endEdit();
}

void Position::endEdit()
{
    assert(editDepth > 0);
    if (editDepth > 1) {
        --editDepth;
        return;
    }
    // Still inside the edit, so that the corrections below start no record of their own.
    int supported = supportedCastlingRights();
    // For example, rights 15 with 12 supported leave 3 unsupported, and the rights become 12.
    if ((castlingRights & ~supported) != 0)
        changeCastlingRights(castlingRights & supported);
    if (enPassantFile() >= 0 && !enPassantProblem(enPassantFile()).empty())
        setEnPassantFile(-1);
    editDepth = 0;

    // The ply base takes over the length of the history before it is emptied, so the game's ply
    // number survives the edit.
    plyBase += historySize();
    history.clear();
    fromStartPosition = false;
    // Taken after the corrections, so the text holds the rights and en-passant file that were
    // kept.
    setupFen = toFen();
    resetRepetitions();
}

std::string Position::enPassantProblem(int file) const
{
    if (file < -1 || file > 7)
        throw std::invalid_argument("an en-passant file is -1 or 0..7, not " + std::to_string(file));
    if (file < 0)
        return {};
    return LetterBoard(*this).enPassantProblem(file, sideToMove);
}

int Position::supportedCastlingRights() const
{
    return LetterBoard(*this).supportedCastlingRights();
}

std::string Position::playabilityProblem() const
{
    return LetterBoard(*this).playabilityProblem(sideToMove);
}

// endEdit accepts positions that cannot be played, so that a board can be built man by man; this
// is the separate test that throws.
void Position::requirePlayable() const
{
    std::string problem = playabilityProblem();
    if (!problem.empty())
        throw std::runtime_error("The position cannot be played: " + problem);
}
