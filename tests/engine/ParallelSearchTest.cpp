#include "EngineFixture.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace {

constexpr const char* MIDDLE_GAME = "r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16";

class ParallelSearchTest : public EngineFixture {
protected:
    void buildWorkers(int workers, std::map<std::string, std::string> changes = {})
    {
        changes["LogicalProcessorsCount"] = std::to_string(workers);
        changes["<OptionalValue>Algorithm.OpenBook.Default"] = "false";
        build(changes);
        engine().setLevelMode(LevelMode::DEPTH);
    }

    int legalMoveCount()
    {
        MoveList list;
        game->getMoveGenerator(0).generateMoves(list, false, false, false);
        return list.size();
    }

    // Every worker's position is position 0 again after a search.
    testing::AssertionResult workersInStep()
    {
        for (int i = 1; i < game->workerCount(); ++i) {
            if (game->workerPosition(i).hashKey != position().hashKey
                || game->workerPosition(i).toFen() != position().toFen())
                return testing::AssertionFailure() << "worker " << i << " at " << game->workerPosition(i).toFen();
        }
        return testing::AssertionSuccess();
    }

    testing::AssertionResult isLegal(const std::optional<Move>& move)
    {
        if (!move)
            return testing::AssertionFailure() << "no move";
        if (!game->getMoveGenerator(0).findMove(move->toString()))
            return testing::AssertionFailure() << move->toString() << " is not legal in " << position().toFen();
        return testing::AssertionSuccess();
    }
};

TEST_F(ParallelSearchTest, WorkersStartOnlyWithSeveralWorkerSets)
{
    buildWorkers(1);
    EXPECT_EQ(engine().threadCount(), 1);
    setFen(MIDDLE_GAME);
    // With no worker thread the split search falls back to the serial one.
    engine().prepareSearch();
    EXPECT_GT(engine().parallelSearch(0, 2, -30000, 30000, false), -30000);
    buildWorkers(4);
    EXPECT_EQ(engine().threadCount(), 4);
}

// Only the threads the count allows search; the others count no node.
TEST_F(ParallelSearchTest, ThreadCountLimitsTheSearchingThreads)
{
    buildWorkers(6);
    engine().setDepthLimit(4);
    setFen(MIDDLE_GAME);
    ASSERT_EQ(engine().setThreadCount(3), 3);
    ASSERT_TRUE(isLegal(engine().think()));
    uint64_t helpers = 0;
    for (int thread = 1; thread < 6; ++thread) {
        uint64_t nodes = engine().mainNodes(thread) + engine().quiescenceNodes(thread);
        if (thread >= engine().threadCount())
            EXPECT_EQ(nodes, 0u) << thread;
        else
            helpers += nodes;
    }
    if (engine().threadCount() > 1) {
        EXPECT_GT(helpers, 0u);
    }
}

// Split nodes with no, one and fewer moves than threads: the scores every
// root move gets, and a search that comes back at all.
TEST_F(ParallelSearchTest, SplitNodesWithFewMoves)
{
    struct Case {
        const char* name;
        const char* fen;
        bool inCheck;
        int legalMoves;
        int depth;
        int score; // checked when not 1
    };
    const Case cases[] = {
        { "mated", "6rk/5Npp/8/8/8/8/8/6K1 b - - 0 1", true, 0, 3, -30000 },
        { "stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false, 0, 3, 0 },
        { "one move", "7k/7p/8/8/8/8/6r1/7K w - - 0 1", false, 1, 3, 1 },
        { "three moves, four threads", "7k/7p/8/8/8/8/8/K7 w - - 0 1", false, 3, 3, 1 },
        { "three moves, depth 1", "7k/7p/8/8/8/8/8/K7 w - - 0 1", false, 3, 1, 1 },
    };
    buildWorkers(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setFen(c.fen);
        ASSERT_EQ(legalMoveCount(), c.legalMoves);
        engine().clearTranspositionTable();
        engine().prepareSearch();
        int score = engine().parallelSearch(0, c.depth, -30000, 30000, c.inCheck);
        if (c.score != 1) {
            EXPECT_EQ(score, c.score);
        }
        if (c.legalMoves == 0) {
            EXPECT_EQ(engine().usedTranspositionEntries(), 0);
            continue;
        }
        ASSERT_EQ(engine().rootMoveList().size(), static_cast<size_t>(c.legalMoves));
        int best = -30000;
        for (int rootScore : engine().rootScoreList()) {
            EXPECT_GT(rootScore, -30000) << "a root move was never searched";
            best = std::max(best, rootScore);
        }
        EXPECT_EQ(score, best);
        EXPECT_TRUE(workersInStep());
    }
}

// A split node keeps its result as an upper bound, a fail-high as a lower
// bound, and an aborted node nothing at all.
TEST_F(ParallelSearchTest, SplitNodeStoresItsBound)
{
    buildWorkers(4);
    setFen(MIDDLE_GAME);
    struct Case {
        const char* name;
        int alpha;
        int beta;
        int bound;
    };
    for (const Case& c : { Case { "full window", -30000, 30000, TranspositionTable::BOUND_UPPER },
             Case { "fail high", -30000, -29000, TranspositionTable::BOUND_LOWER } }) {
        SCOPED_TRACE(c.name);
        engine().clearTranspositionTable();
        engine().prepareSearch();
        int score = engine().parallelSearch(0, 3, c.alpha, c.beta, false);
        TranspositionEntry entry;
        ASSERT_TRUE(engine().table().lookup(position().hashKey, entry));
        EXPECT_EQ(entry.bound, c.bound);
        EXPECT_EQ(entry.depth, 3);
        EXPECT_EQ(entry.score, score);
        // Every thread that took part; a machine with fewer processors uses fewer.
        for (int thread = 0; thread < engine().threadCount(); ++thread) {
            std::optional<Move> killer = engine().killer(thread, 1, 0);
            ASSERT_TRUE(killer) << thread;
            EXPECT_TRUE(killer->matches(entry.fromSquare, entry.toSquare, entry.promotion)) << thread;
        }
    }

    engine().clearTranspositionTable();
    engine().prepareSearch();
    engine().setAbort(true);
    EXPECT_EQ(engine().parallelSearch(0, 4, -30000, 30000, false), 0);
    EXPECT_EQ(engine().usedTranspositionEntries(), 0);
    for (int thread = 0; thread < 4; ++thread)
        EXPECT_FALSE(engine().killer(thread, 1, 0)) << thread;
    EXPECT_TRUE(workersInStep());
}

// The split search finds what the serial one finds, on every structure, and
// a few moves of play keep the workers' positions in step.
TEST_F(ParallelSearchTest, EveryStructurePlaysLegalMoves)
{
    // White mates with Ra8; then a short game from the middle game.
    const char* mateInOne = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";
    for (const char* structure : { "BitBoard", "ClassicBoard", "ExtendedBoard" }) {
        SCOPED_TRACE(structure);
        buildWorkers(4, { { "BoardStructure", structure } });
        engine().setDepthLimit(3);
        setFen(mateInOne);
        std::optional<Move> mate = engine().think();
        ASSERT_TRUE(isLegal(mate));
        EXPECT_EQ(mate->toString(), "a1a8");

        for (const char* fen : { MIDDLE_GAME, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 11" }) {
            setFen(fen);
            for (int ply = 0; ply < 6 && !game->checkGameEnd(true, false); ++ply) {
                std::optional<Move> move = engine().think();
                ASSERT_TRUE(isLegal(move)) << fen << " ply " << ply;
                game->makeMove(*move);
                ASSERT_TRUE(workersInStep());
            }
        }
    }
}

// Searches on eight workers stopped at random moments from another thread,
// the thread count changed meanwhile (it takes effect with the next search):
// every search still returns a legal move and the engine stays usable. Run
// under ThreadSanitizer in CI.
TEST_F(ParallelSearchTest, SearchesStoppedAtRandomMoments)
{
    buildWorkers(8, { { "Algorithm.RandomMistakesPercent", "20" } });
    engine().setDepthLimit(9);
    std::mt19937 random(12345);
    const char* fens[] = { MIDDLE_GAME, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10",
        "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19" };
    for (int round = 0; round < 12; ++round) {
        setFen(fens[round % 3]);
        int delayUs = std::uniform_int_distribution<int>(0, 30000)(random);
        int threads = 2 + round % 7;
        std::atomic<bool> thought { false };
        std::thread stopper([&] {
            // Only a running search can be stopped: prepareSearch clears the
            // flags. On a loaded machine the search may end before this
            // thread runs at all.
            while (!engine().isSearching() && !thought.load())
                std::this_thread::yield();
            engine().setThreadCount(threads);
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
            engine().setAbort(true);
        });
        std::optional<Move> move = engine().think();
        thought.store(true);
        stopper.join();
        ASSERT_TRUE(isLegal(move)) << "round " << round;
        EXPECT_TRUE(workersInStep()) << "round " << round;
    }
    engine().setDepthLimit(3);
    setFen(MIDDLE_GAME);
    EXPECT_TRUE(isLegal(engine().think()));
}

} // namespace
