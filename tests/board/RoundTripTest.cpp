// Long random games played and taken back, and every node of small perfts
// checked: FEN, key and every redundant record agree after each make and unmake.
#include "BoardStructures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace boardtest;

namespace {

// Adds nothing to the fixture. The separate name gives these tests a suite of their own,
// instantiated at the end of the file with each entry of boardStructures().
class RoundTrip : public StructureTest { };

TEST_P(RoundTrip, RandomGamesUnmadeToTheStart)
{
    const char* starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    };
    for (unsigned seed = 1; seed <= 3; ++seed)
        for (const char* start : starts) {
            // A fresh generator for each pair of seed and start makes a game independent of the
            // games before it, so a failing one can be replayed alone.
            std::mt19937 random(seed);
            position.setBoardFromFen(start);
            // Both lists begin with the start position, so they stay one entry longer than the
            // history, and after a take-back and a pop their last entry is the position to expect.
            std::vector<std::string> fens = { position.toFen() };
            std::vector<uint64_t> keys = { position.hashKey };
            MoveList list;
            for (int ply = 0; ply < 300; ++ply) {
                // Even plies ask for ordering scores and odd ones do not, so both ways of
                // generating feed the game. The sort below makes the choice independent of them.
                generator.generateMoves(list, false, false, ply % 2 == 0);
                if (list.empty())
                    break;
                // The same games on every structure, whatever its list order.
                std::sort(
                    list.begin(), list.end(), [](const Move& a, const Move& b) { return a.toString() < b.toString(); });
                const Move move = list[static_cast<int>(random() % list.size())];
                position.makeMove(move);
                ASSERT_EQ(position.consistencyProblem(), "") << start << " ply " << ply << " " << move.toString();
                fens.push_back(position.toFen());
                keys.push_back(position.hashKey);
                // A position reached again by moves has the key it had.
                auto withoutClocks
                    = [](const std::string& fen) { return fen.substr(0, fen.rfind(' ', fen.rfind(' ') - 1)); };
                // Cutting at the second last space drops the two move counters, so "w KQkq - 0 1"
                // compares as "w KQkq -". The bound leaves out the newest entry, which would only
                // match itself.
                for (size_t i = 0; i + 1 < fens.size(); ++i) {
                    if (withoutClocks(fens[i]) == withoutClocks(fens.back())) {
                        ASSERT_EQ(keys[i], keys.back());
                    }
                }
            }
            // A game that stopped after a few moves would leave the take-back loop below with
            // almost nothing to check.
            ASSERT_GT(position.historySize(), 20) << start << " seed " << seed;
            while (position.historySize() > 0) {
                position.unmakeMove();
                fens.pop_back();
                keys.pop_back();
                ASSERT_EQ(position.toFen(), fens.back());
                ASSERT_EQ(position.hashKey, keys.back());
                ASSERT_EQ(position.consistencyProblem(), "");
            }
            // Only the start itself may still be counted; an entry left behind by a move taken
            // back would raise this.
            EXPECT_EQ(position.repetitionCount(position.hashKey), 1);
        }
}

TEST_P(RoundTrip, EveryNodeOfSmallPerftsIsConsistent)
{
    std::vector<PerftCase> cases = perftCases();
    for (const PerftCase& perftCase : cases) {
        int depth = 0;
        // Picks the deepest listed depth of at most 4000 nodes, since every node is checked.
        // Counts of 20, 400 and 8902 at depths 1 to 3 give depth 2. A count of 0 is passed over,
        // and a case with no fitting depth is skipped.
        for (int d = 1; d < static_cast<int>(perftCase.counts.size()); ++d)
            if (perftCase.counts[d] > 0 && perftCase.counts[d] <= 4000)
                depth = d;
        if (depth == 0)
            continue;
        // A node that fails inside names the case it belongs to.
        SCOPED_TRACE(perftCase.fen + " depth " + std::to_string(depth));
        position.setBoardFromFen(perftCase.fen);
        ASSERT_EQ(perft(position, generator, depth, true), perftCase.counts[depth]);
    }
}

INSTANTIATE_TEST_SUITE_P(Structures, RoundTrip, testing::ValuesIn(boardStructures()), structureName);

} // namespace
