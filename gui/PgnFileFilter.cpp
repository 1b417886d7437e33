/*
 * Compares the text after the last dot exactly, so "game.PGN" is refused.
 */
#include "PgnFileFilter.h"

bool PgnFileFilter::accept(const std::string& path, bool isFolder)
{
    if (isFolder)
        return true;
    // Without a slash, npos + 1 wraps to 0 and the whole path is kept.
    std::string name = path.substr(path.find_last_of('/') + 1);
    std::optional<std::string> extension = fileExtension(name);
    return extension && *extension == "pgn";
}

std::optional<std::string> PgnFileFilter::fileExtension(const std::string& name)
{
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return std::nullopt;
    return name.substr(dot + 1);
}
