/*
 * Builds the lookup tables of a 64-square board at compile time: knight and king targets, the run
 * to the edge along each line, and the line joining two squares. Squares are file + 8 x rank, so
 * the low three bits hold the file. As constinit data, the tables are ready before any dynamic
 * initialisation reads them.
 */
#include "ClassicBoardPosition.h"

namespace {

using G = ClassicBoardGeometry;
using Targets = G::Targets;

constexpr bool onBoard(int file, int rank)
{
    return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

constexpr Targets buildTargets(const int (&fileSteps)[8], const int (&rankSteps)[8])
{
    Targets targets {};
    for (int square = 0; square < 64; ++square)
        for (int k = 0; k < 8; ++k) {
            const int file = (square & 7) + fileSteps[k], rank = (square >> 3) + rankSteps[k];
            // From square 0, steps of 1 file and 2 ranks give 17; a file step of -1 gives -1.
            targets[square][k] = static_cast<int8_t>(onBoard(file, rank) ? file + 8 * rank : -1);
        }
    return targets;
}

constexpr std::array<std::array<int8_t, 64>, 8> buildLineLengths()
{
    std::array<std::array<int8_t, 64>, 8> lengths {};
    for (int line = 0; line < 8; ++line)
        for (int square = 0; square < 64; ++square) {
            int file = (square & 7) + G::lineFileSteps[line], rank = (square >> 3) + G::lineRankSteps[line];
            int n = 0;
            // Stops at the edge, so a line with both steps 0 would never end.
            for (; onBoard(file, rank); file += G::lineFileSteps[line], rank += G::lineRankSteps[line])
                ++n;
            lengths[line][square] = static_cast<int8_t>(n);
        }
    return lengths;
}

constexpr std::array<std::array<int8_t, 64>, 64> buildLines()
{
    std::array<std::array<int8_t, 64>, 64> lines {};
    for (int from = 0; from < 64; ++from)
        for (int to = 0; to < 64; ++to) {
            // Square numbers alone would mislead: 7 and 8 differ by 1, yet df is -7 and dr 1.
            const int df = (to & 7) - (from & 7), dr = (to >> 3) - (from >> 3);
            lines[from][to] = static_cast<int8_t>(MailboxPosition<G>::lineByOffset(df, dr));
        }
    return lines;
}

} // namespace

constinit const Targets ClassicBoardGeometry::knightTargets = buildTargets(knightFileSteps, knightRankSteps);
constinit const Targets ClassicBoardGeometry::kingTargets = buildTargets(kingFileSteps, kingRankSteps);
constinit const std::array<std::array<int8_t, 64>, 8> ClassicBoardGeometry::lineLength = buildLineLengths();
constinit const std::array<std::array<int8_t, 64>, 64> ClassicBoardGeometry::lineBetween = buildLines();
