// The standard perft counts of the data file, on every board structure: the
// proof that move generation, make, unmake and the legality test agree with
// the rules. PERFT_NODE_BUDGET picks for each position the deepest depth
// whose count stays within it.
#include "BoardStructures.h"

#include <gtest/gtest.h>

using namespace boardtest;

namespace {

struct PerftParam {
    const BoardStructure* structure;
    std::string fen;
    int depth;
    uint64_t count;
};

// A failing case names itself in full.
void PrintTo(const PerftParam& param, std::ostream* os)
{
    *os << param.structure->name << " " << param.fen << " depth " << param.depth;
}

// Positions that catch faults of this program's own rules: en passant that
// opens a line onto the mover's king, and castling with a knight next to the rook.
const std::vector<PerftCase> ownCases = {
    { "8/5bk1/8/2Pp4/8/1K6/8/8 w - d6 0 1", { 0, 8, 104, 736, 9287 } },
    { "8/k7/8/8/3Pp3/8/8/4K1B1 b - d3 0 1", { 0, 6, 52, 316, 3115 } },
    { "4k3/8/8/8/8/6n1/7R/4K2R b K - 0 1", { 0, 0, 0, 0, 45223 } },
};

std::vector<PerftParam> params()
{
    std::vector<PerftCase> cases = perftCases();
    cases.insert(cases.end(), ownCases.begin(), ownCases.end());
    std::vector<PerftParam> result;
    for (const BoardStructure& structure : boardStructures())
        for (const PerftCase& perftCase : cases) {
            int chosen = 0;
            for (int depth = 1; depth < static_cast<int>(perftCase.counts.size()); ++depth)
                if (perftCase.counts[depth] > 0 && perftCase.counts[depth] <= PERFT_NODE_BUDGET)
                    chosen = depth;
            // A position known only at one larger depth still runs when the
            // budget is a generous one and the count not far beyond it.
            if (chosen == 0 && PERFT_NODE_BUDGET >= 1000000)
                for (int depth = 1; depth < static_cast<int>(perftCase.counts.size()) && chosen == 0; ++depth)
                    if (perftCase.counts[depth] > 0 && perftCase.counts[depth] <= 10 * PERFT_NODE_BUDGET)
                        chosen = depth;
            if (chosen > 0)
                result.push_back({ &structure, perftCase.fen, chosen, perftCase.counts[chosen] });
        }
    return result;
}

class Perft : public testing::TestWithParam<PerftParam> { };

TEST_P(Perft, CountsTheLegalMoveTree)
{
    const PerftParam& param = GetParam();
    SCOPED_TRACE(param.fen + " depth " + std::to_string(param.depth));
    Board board = param.structure->make(testConfig());
    board.position->setBoardFromFen(param.fen);
    EXPECT_EQ(perft(*board.position, *board.generator, param.depth), param.count);
    EXPECT_EQ(board.position->toFen(), param.fen);
}

INSTANTIATE_TEST_SUITE_P(
    DataFile, Perft, testing::ValuesIn(params()), [](const testing::TestParamInfo<PerftParam>& test) {
        return test.param.structure->name + "_" + std::to_string(test.index) + "_depth"
            + std::to_string(test.param.depth);
    });

} // namespace
