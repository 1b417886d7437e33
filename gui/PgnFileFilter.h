#pragma once

#include <optional>
#include <string>

// Which files the game-file choosers show: folders, and files whose name ends
// in exactly ".pgn".
class PgnFileFilter {
public:
    static std::string getDescription() { return "Game files (pgn)"; }
    static bool accept(const std::string& path, bool isFolder);
    // The text after the last '.' of name, possibly empty; none without a '.'.
    static std::optional<std::string> fileExtension(const std::string& name);
};
