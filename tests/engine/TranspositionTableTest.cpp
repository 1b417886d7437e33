/*
 * Tests the transposition table by itself, with made-up keys and moves instead of a board. Most
 * tests store one or more results and probe them at a chosen depth, ply and window, then check
 * whether the probe cuts, narrows the window or gives just a move to try first. Others cover which
 * entry survives when two compete for a slot, how the size is rounded and what clearing does. The
 * last lets several threads work on one small table at once.
 */
#include "TranspositionTable.h"

#include "Move.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

Move moveFrom(int from, int to, int promotion = 0)
{
    Move move;
    move.fromSquare = static_cast<int16_t>(from);
    move.toSquare = static_cast<int16_t>(to);
    move.promotion = static_cast<int8_t>(promotion);
    return move;
}

// Everything one probe gives back. The window is both input and output, since the table may narrow
// it; the tests read the score just after a cut.
struct Probe {
    bool cut = false;
    int score = 0;
    int alpha = -30000;
    int beta = 30000;
    TranspositionHint hint;
};

Probe probe(TranspositionTable& table, uint64_t key, int depth, int ply, int alpha = -30000, int beta = 30000)
{
    Probe p;
    p.alpha = alpha;
    p.beta = beta;
    // The table gets the copies in p by reference, so the caller's bounds stay unchanged and the
    // narrowed ones can be compared with them.
    p.cut = table.probe(key, depth, ply, p.alpha, p.beta, p.score, p.hint);
    return p;
}

constexpr uint64_t KEY = 0x1234567800000042ULL;

TEST(TranspositionTable, MissGivesNoHint)
{
    TranspositionTable table(1024);
    Probe p = probe(table, KEY, 3, 2);
    EXPECT_FALSE(p.cut);
    // A missing move is -1, because 0 is a real square.
    EXPECT_EQ(p.hint.fromSquare, -1);
    EXPECT_EQ(p.hint.toSquare, -1);
    EXPECT_EQ(p.hint.promotion, 0);
    EXPECT_FALSE(p.hint.exactDepth);
}

TEST(TranspositionTable, ExactHitReturnsFromPlyTwoAndOnlyOrdersNearTheRoot)
{
    TranspositionTable table(1024);
    table.store(KEY, 60, 4, 37, TranspositionTable::BOUND_EXACT, moveFrom(12, 28));
    // At plies 0 and 1 even an exact result of the right depth must not end the search or touch
    // the window; it just supplies the move 12 to 28.
    for (int ply : { 0, 1 }) {
        Probe p = probe(table, KEY, 4, ply, -50, 50);
        EXPECT_FALSE(p.cut) << ply;
        EXPECT_EQ(p.alpha, -50);
        EXPECT_EQ(p.beta, 50);
        EXPECT_EQ(p.hint.fromSquare, 12);
        EXPECT_EQ(p.hint.toSquare, 28);
        EXPECT_TRUE(p.hint.exactDepth);
    }
    Probe p = probe(table, KEY, 4, 2);
    EXPECT_TRUE(p.cut);
    EXPECT_EQ(p.score, 37);
}

TEST(TranspositionTable, DepthDecidesBetweenCutAndHint)
{
    TranspositionTable table(1024);
    table.store(KEY, 60, 4, 37, TranspositionTable::BOUND_EXACT, moveFrom(12, 28, 5));
    // Depth 4 is too shallow for a node of depth 5, yet its move, promotion included, is still
    // worth trying first.
    Probe shallow = probe(table, KEY, 5, 3);
    EXPECT_FALSE(shallow.cut);
    EXPECT_EQ(shallow.hint.fromSquare, 12);
    EXPECT_EQ(shallow.hint.promotion, 5);
    EXPECT_FALSE(shallow.hint.exactDepth);
    // Depth 4 would be enough for depth 3, but ply 1 is too near the root to cut. exactDepth asks
    // for equal depths, so deeper is not enough for it.
    Probe deeper = probe(table, KEY, 3, 1);
    EXPECT_FALSE(deeper.cut);
    EXPECT_FALSE(deeper.hint.exactDepth) << "stored depth above the node's";
}

TEST(TranspositionTable, BoundsNarrowTheWindowOrCut)
{
    struct Case {
        int bound, score, alpha, beta;
        bool cut;
        int alphaAfter, betaAfter;
    };
    // A lower bound can raise alpha and an upper bound can reduce beta, and the probe cuts once
    // they meet or cross. A lower bound of 20 turns -10..50 into 20..50; one of 60 passes beta and
    // cuts; one of -20 is below alpha and changes nothing. An upper bound of -30 falls below alpha
    // and cuts.
    const Case cases[] = {
        { TranspositionTable::BOUND_LOWER, 20, -10, 50, false, 20, 50 },
        { TranspositionTable::BOUND_LOWER, 60, -10, 50, true, 60, 50 },
        { TranspositionTable::BOUND_LOWER, -20, -10, 50, false, -10, 50 },
        { TranspositionTable::BOUND_UPPER, 20, -10, 50, false, -10, 20 },
        { TranspositionTable::BOUND_UPPER, -30, -10, 50, true, -10, -30 },
    };
    for (const Case& c : cases) {
        TranspositionTable table(64);
        table.store(KEY, 40, 6, c.score, c.bound, moveFrom(1, 2));
        Probe p = probe(table, KEY, 6, 2, c.alpha, c.beta);
        EXPECT_EQ(p.cut, c.cut) << c.bound << " " << c.score;
        if (c.cut) {
            EXPECT_EQ(p.score, c.score);
        }
        EXPECT_EQ(p.alpha, c.alphaAfter);
        EXPECT_EQ(p.beta, c.betaAfter);
    }
}

TEST(TranspositionTable, MateScoresAreNeverStored)
{
    TranspositionTable table(64);
    for (int score : { 30000, -30000, 30001, -31000 }) {
        table.store(KEY, 40, 6, score, TranspositionTable::BOUND_EXACT, moveFrom(1, 2));
        // Depth 1 is below the stored 6, so a miss means that nothing was stored, not that the
        // entry was too shallow.
        EXPECT_FALSE(probe(table, KEY, 1, 2).cut) << score;
        EXPECT_EQ(table.usedEntries(), 0);
    }
    // The nearest scores inside the mate limits are ordinary results and come back unchanged.
    for (int score : { 29999, -29999 }) {
        table.store(KEY, 40, 6, score, TranspositionTable::BOUND_EXACT, moveFrom(1, 2));
        Probe p = probe(table, KEY, 1, 2);
        EXPECT_TRUE(p.cut);
        EXPECT_EQ(p.score, score);
    }
}

TEST(TranspositionTable, ReplacementPrefersDepthAndLaterStagesOfTheGame)
{
    // Two keys that share an index of a 64-entry table.
    const uint64_t other = KEY + (uint64_t { 1 } << 40);
    TranspositionTable table(64);
    table.store(KEY, 60, 8, 10, TranspositionTable::BOUND_EXACT, moveFrom(1, 2));

    table.store(other, 60, 3, 11, TranspositionTable::BOUND_EXACT, moveFrom(3, 4));
    // A cut at depth 8 proves that the first entry is still there, since the newcomer has depth 3.
    EXPECT_TRUE(probe(table, KEY, 8, 2).cut) << "same material, shallower: kept";
    table.store(other, 70, 3, 11, TranspositionTable::BOUND_EXACT, moveFrom(3, 4));
    EXPECT_TRUE(probe(table, KEY, 8, 2).cut) << "more material, shallower: kept";
    // One unit less material is enough to replace depth 8 by depth 3: entries from earlier in the
    // game give way.
    table.store(other, 59, 3, 11, TranspositionTable::BOUND_EXACT, moveFrom(3, 4));
    EXPECT_FALSE(probe(table, KEY, 1, 2).cut) << "less material: replaced";
    Probe p = probe(table, other, 3, 2);
    EXPECT_TRUE(p.cut);
    EXPECT_EQ(p.score, 11);

    // For the same key the deeper or equally deep result wins.
    table.store(other, 10, 2, 12, TranspositionTable::BOUND_EXACT, moveFrom(3, 4));
    // Material 10 is less than the stored 59 and would win against another key. For the same key
    // depth alone decides, so depth 2 does not replace depth 3.
    EXPECT_EQ(probe(table, other, 3, 2).score, 11);
    table.store(other, 10, 3, 13, TranspositionTable::BOUND_EXACT, moveFrom(3, 4));
    EXPECT_EQ(probe(table, other, 3, 2).score, 13);
}

TEST(TranspositionTable, EmptyEntryIsNoHitAndClearEmptiesEverything)
{
    TranspositionTable table(64);
    // A move from a square to itself marks an empty entry.
    table.store(KEY, 40, 5, 10, TranspositionTable::BOUND_EXACT, moveFrom(9, 9));
    EXPECT_FALSE(probe(table, KEY, 1, 2).cut);
    for (uint64_t k = 0; k < 64; ++k)
        table.store(k * 0x9E3779B97F4A7C15ULL, 40, 2, 1, TranspositionTable::BOUND_LOWER, moveFrom(1, 2));
    // Makes sure that clear has something to remove.
    EXPECT_GT(table.usedEntries(), 0);
    table.clear();
    EXPECT_EQ(table.usedEntries(), 0);
}

TEST(TranspositionTable, SizeIsAPowerOfTwo)
{
    // Sizes are rounded down to a power of two, 1000 to 512, and a request for 0 still gives one
    // entry.
    EXPECT_EQ(TranspositionTable(1000).size(), 512);
    EXPECT_EQ(TranspositionTable(1024).size(), 1024);
    EXPECT_EQ(TranspositionTable(0).size(), 1);
}

// Many threads store and probe the same few slots; every entry read must be
// one that some store wrote whole.
TEST(TranspositionTableThreads, ReadersSeeWholeEntries)
{
    TranspositionTable table(16);
    std::atomic<bool> torn { false };
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&table, &torn, t]() {
            for (int i = 0; i < 20000; ++i) {
                uint64_t key = (static_cast<uint64_t>(i % 97 + 1) << 32) | static_cast<uint64_t>(i % 16);
                // Score and move follow from the key, so a reader can tell what belongs to it. For
                // i = 100 the tag is 100 % 97 + 1 = 4, with score 4 and move 4 to 5; parts of two
                // different stores would not agree.
                int tag = static_cast<int>(key >> 32);
                // The slot number i % 16 is odd or even as i is. Threads 0 and 2 thus store to
                // even slots and read odd ones, 1 and 3 the reverse, so each lookup meets entries
                // written by other threads.
                if ((i + t) % 2 == 0) {
                    table.store(
                        key, 0, 1 + i % 5, tag, TranspositionTable::BOUND_EXACT, moveFrom(tag % 64, (tag + 1) % 64));
                } else {
                    TranspositionEntry entry;
                    // A miss is no failure, since another key may hold the slot.
                    if (table.lookup(key, entry)
                        && (entry.score != tag || entry.fromSquare != tag % 64 || entry.toSquare != (tag + 1) % 64))
                        torn = true;
                }
            }
        });
    }
    // All threads must have ended before the flag is judged and the table they use goes out of
    // scope.
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_FALSE(torn);
}

} // namespace
