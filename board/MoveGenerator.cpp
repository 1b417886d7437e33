#include "MoveGenerator.h"

#include <cctype>

namespace {

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::optional<Move> MoveGenerator::findMove(const std::string& text, int)
{
    const std::string wanted = lowerCase(text);
    if (wanted.empty())
        return std::nullopt;
    MoveList legal;
    generateMoves(legal, false, false, false);
    for (const Move& move : legal)
        if (move.toString() == wanted)
            return move;
    return std::nullopt;
}
