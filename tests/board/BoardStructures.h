#pragma once

#include "BitBoardMoveGenerator.h"
#include "BitBoardPosition.h"
#include "ConfigFile.h"
#include "InterfaceMode.h"
#include "MoveGenerator.h"
#include "PieceSquareTables.h"
#include "Position.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The board structures the board tests run on, each as a factory of a
// position and its move generator. A new structure is one more line in
// boardStructures(). A test runs on every structure as a StructureTest
// instantiated over boardStructures() (or mailboxStructures()), or, where
// the structures are compared side by side, loops over the list itself.
namespace boardtest {

struct Board {
    std::unique_ptr<PieceSquareTables> tables;
    std::unique_ptr<Position> position;
    std::unique_ptr<MoveGenerator> generator;
};

struct BoardStructure {
    std::string name;
    Board (*build)(const ConfigFile& config, int workers);

    // workers sizes the position's repetition table as for that many worker sets.
    Board make(const ConfigFile& config, int workers = 1) const { return build(config, workers); }
};

const std::vector<BoardStructure>& boardStructures();
// The two mailboxes: every structure but the bit board.
std::vector<BoardStructure> mailboxStructures();

// The shipped move ordering with a small transposition table.
ConfigFile testConfig(int transpositionMegabytes = 1);
// The shipped configuration's text with some keys replaced or added.
std::string configText(const std::vector<std::pair<std::string, std::string>>& changes);

// Piece-square tables with a distinct value for every side, piece and real
// square, so that a sum that misses a man or counts one twice shows.
std::unique_ptr<PieceSquareTables> distinctTables(int rows, int cols);

// A test on one structure's fresh board.
class StructureTest : public testing::TestWithParam<BoardStructure> {
protected:
    Board board = GetParam().make(testConfig());
    Position& position = *board.position;
    MoveGenerator& generator = *board.generator;
};

// The structure's name as the test's name.
std::string structureName(const testing::TestParamInfo<BoardStructure>& test);

// A test of the bit board's own parts, on its concrete classes.
class BitBoardTest : public testing::Test {
protected:
    std::unique_ptr<PieceSquareTables> tables = distinctTables(8, 8);
    ConfigFile config = testConfig();
    BitBoardPosition position { *tables, config, 1, false };
    BitBoardMoveGenerator generator { position };
};

// Everything a position shows through its base, to compare a position
// before and after an operation that must leave it as it was.
struct Snapshot {
    std::string fen;
    uint64_t hashKey = 0;
    std::vector<std::string> history;
    int plyBase = 0;
    std::optional<std::string> setupFen;
    int sideToMove = 0, castlingRights = 0, epFile = 0, halfMoveClock = 0, reversiblePlies = 0;
    int drawReason = 0;
    bool drawn = false, whiteCastled = false, blackCastled = false, fromStartPosition = false;
    int kingSquares[2] = {}, material[2] = {}, pawnCount[2] = {}, pieceSquareSum[2] = {};
    int repetitions = 0;
    std::string consistency;

    static Snapshot of(const Position& position);
    bool operator==(const Snapshot& other) const;
};
std::ostream& operator<<(std::ostream& out, const Snapshot& snapshot);

// Plays moves given in coordinate text, separated by spaces; false when one is not legal.
bool play(Position& position, MoveGenerator& generator, const std::string& moves);

// The lines of the position's text dump.
std::vector<std::string> dumpLines(Position& position);

// Shows the program's text-console output for its lifetime and hands it over.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    std::string text(); // what was written so far; ends the capture

private:
    InterfaceMode saved;
    bool capturing = true;
};

// Positions of the perft data file with their counts by depth (index 1 up).
struct PerftCase {
    std::string fen;
    std::vector<uint64_t> counts; // counts[d] for depth d; 0 where unknown
};
std::vector<PerftCase> perftCases();

// The leaf count of the legal move tree, every node made and unmade through
// the structure's own generator; with checkEveryNode the position's
// consistency, FEN and key are checked after every make and unmake.
uint64_t perft(Position& position, MoveGenerator& generator, int depth, bool checkEveryNode = false);

} // namespace boardtest
