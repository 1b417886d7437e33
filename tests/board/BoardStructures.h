#pragma once

#include "ConfigFile.h"
#include "MoveGenerator.h"
#include "PieceSquareTables.h"
#include "Position.h"

#include <memory>
#include <string>
#include <vector>

// The board structures the board tests run on, each as a factory of a
// position and its move generator. A new structure is one more line in
// boardStructures().
namespace boardtest {

struct Board {
    std::unique_ptr<PieceSquareTables> tables;
    std::unique_ptr<Position> position;
    std::unique_ptr<MoveGenerator> generator;
};

struct BoardStructure {
    std::string name;
    Board (*make)(const ConfigFile& config);
};

const std::vector<BoardStructure>& boardStructures();

// The shipped move ordering with a small transposition table.
ConfigFile testConfig(int transpositionMegabytes = 1);
// The shipped configuration's text with some keys replaced or added.
std::string configText(const std::vector<std::pair<std::string, std::string>>& changes);

// Piece-square tables with a distinct value for every side, piece and real
// square, so that a sum that misses a man or counts one twice shows.
std::unique_ptr<PieceSquareTables> distinctTables(int rows, int cols);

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
