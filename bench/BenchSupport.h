#pragma once

// What the timing programs share: the position list and a scratch working
// directory.
#include "Main.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

// One FEN per line; empty lines are skipped.
inline std::vector<std::string> readPositions(const std::string& fileName)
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

// The log goes to a directory of its own and nothing is echoed: the program
// runs as in the window mode, without a window.
inline std::filesystem::path enterScratchDirectory(const std::string& name)
{
    const std::filesystem::path work = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    std::filesystem::current_path(work);
    Main::setInterfaceMode(InterfaceMode::GRAPHIC);
    return work;
}

} // namespace bench
