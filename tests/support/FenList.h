#pragma once

// Lists of positions, one FEN a line, shared by the tests and the timing
// programs: the search positions above all, whose node count is the search's
// signature.
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fenlist {

// Empty lines are skipped; a file that cannot be read is an error.
inline std::vector<std::string> read(const std::string& fileName)
{
    std::ifstream in(fileName);
    if (!in)
        throw std::runtime_error("cannot read " + fileName);
    std::vector<std::string> fens;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty())
            fens.push_back(line);
    }
    return fens;
}

inline std::string searchPositionsFile()
{
    return MORVAIN_SEARCH_POSITIONS;
}

} // namespace fenlist
