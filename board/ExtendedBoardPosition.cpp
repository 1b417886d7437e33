/*
 * Builds the guarded numbering's lookup tables at compile time, so code run during static
 * initialization already finds them filled.
 */
#include "ExtendedBoardPosition.h"

namespace {

using G = ExtendedBoardGeometry;
using SquareBytes = std::array<uint8_t, G::SQUARES>;

constexpr bool isBoardSquare(int square)
{
    const int row = square >> 4, column = square & 15;
    return row >= 2 && row <= 9 && column >= 4 && column <= 11;
}

constexpr SquareBytes buildGuards(bool guard)
{
    // With guard true a board square compares equal and gets 0; with false it gets 1.
    SquareBytes squares {};
    for (int square = 0; square < G::SQUARES; ++square)
        squares[square] = isBoardSquare(square) != guard ? 1 : 0;
    return squares;
}

constexpr std::array<int8_t, 239> buildLines()
{
    std::array<int8_t, 239> lines {};
    for (int8_t& line : lines)
        line = -1;
    // Since dc stays within -7..7, no two steps share an index: they run from 0 (-112 - 7 + 119)
    // to 238.
    for (int dr = -7; dr <= 7; ++dr)
        for (int dc = -7; dc <= 7; ++dc)
            lines[16 * dr + dc + 119] = static_cast<int8_t>(MailboxPosition<G>::lineByOffset(dc, dr));
    return lines;
}

} // namespace

constinit const SquareBytes ExtendedBoardGeometry::guardSquares = buildGuards(true);
constinit const SquareBytes ExtendedBoardGeometry::boardSquares = buildGuards(false);
constinit const std::array<int8_t, 239> ExtendedBoardGeometry::lineByDifference = buildLines();
