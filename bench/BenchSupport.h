#pragma once

// What the timing programs share besides the position lists (FenList.h): a
// scratch working directory.
#include "Main.h"

#include <unistd.h>

#include <filesystem>
#include <string>

namespace bench {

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
