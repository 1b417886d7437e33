/*
 * Checks the engine's parts one by one: move sorting, settings read from the configuration, table
 * size, killer lists, principal variation, clock arithmetic and whole searches. Most tests build a
 * game through the fixture, set a position and then either call search and quiescence directly or
 * let think choose a move. Direct calls come after prepareSearch, which resets the state of the
 * previous search. Results are read from the engine's counters, its transposition table and the
 * log file. The last test pins the total node count of a fixed set of searches.
 */
#include "EngineFixture.h"

#include "TableSizing.h"

#include <chrono>
#include <climits>

namespace {

constexpr const char* MIDDLE_GAME = "r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16";

using Clock = std::chrono::steady_clock;

int64_t msSince(Clock::time_point start)
{
    // The steady clock is not moved by changes of the system time, and the cast drops fractions of
    // a millisecond.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Fills just what the sort tests need; the casts match the 16-bit fields of Move.
Move scored(int from, int to, int score)
{
    Move move;
    move.fromSquare = static_cast<int16_t>(from);
    move.toSquare = static_cast<int16_t>(to);
    move.orderingScore = static_cast<int16_t>(score);
    return move;
}

std::vector<int> fromSquares(const MoveList& list)
{
    std::vector<int> result;
    for (const Move& move : list)
        result.push_back(move.fromSquare);
    return result;
}

// The moves are told apart by their from-squares 0, 1, 2, ...
TEST(SortMoves, PartialSortOrdersOnlyTheScoredMoves)
{
    // scores[i] belongs to the move from square i, and order lists the from-squares expected after
    // sorting.
    struct Case {
        std::vector<int> scores;
        bool partial;
        std::vector<int> order;
    };
    // With partial set, moves with a positive score come first in falling order, and the rest stay
    // where the swaps left them. For 0, 5, 0, 3, move 1 changes places with move 0, then move 3
    // with move 0 again, which gives 1, 3, 2, 0. In the fifth case the move scored -1 therefore
    // ends up before the one scored 0. The full sort also puts negative scores in order and here
    // keeps equal scores in their original sequence.
    const Case cases[] = {
        { { 0, 5, 0, 3 }, true, { 1, 3, 2, 0 } },
        { { 0, 0, 0, 0 }, true, { 0, 1, 2, 3 } },
        { { 7, 0, 0, 0 }, true, { 0, 1, 2, 3 } },
        { { 0, 0, 0, 9 }, true, { 3, 1, 2, 0 } },
        { { 2, 0, 2, -1, 4 }, true, { 4, 0, 2, 3, 1 } },
        { { 1, 3, 1, 3, -2 }, false, { 1, 3, 0, 2, 4 } },
        { {}, true, {} },
    };
    for (const Case& c : cases) {
        MoveList list;
        for (size_t i = 0; i < c.scores.size(); ++i)
            list.add(scored(static_cast<int>(i), 63, c.scores[i]));
        SearchEngine::sortMoves(list, c.partial);
        EXPECT_EQ(fromSquares(list), c.order) << testing::PrintToString(c.scores);
    }
}

class SearchEngineTest : public EngineFixture { };

TEST_F(SearchEngineTest, DefaultsHoldWithoutOptionalKeys)
{
    // The second argument lists the keys to leave out, so the values below come from the engine
    // itself.
    build({},
        { "<OptionalValue>Algorithm.QuiescenceSearch.Default", "<OptionalValue>Algorithm.OpenBook.Default",
            "<OptionalValue>Algorithm.Pondering.Default", "<OptionalValue>Algorithm.Level.Mode.Default",
            "<OptionalValue>Algorithm.Level.TimeMoves.Default", "<OptionalValue>Algorithm.Level.Time.Default",
            "<OptionalValue>Algorithm.Level.TimeIncrement.Default", "<OptionalValue>Algorithm.Level.Depth.Default" });
    EXPECT_EQ(engine().levelMode(), LevelMode::TIME);
    // Milliseconds, so five minutes.
    EXPECT_EQ(engine().timePerControl(), 300000);
    EXPECT_EQ(engine().incrementPerMove(), 0);
    EXPECT_EQ(engine().movesPerControl(), 0);
    EXPECT_EQ(engine().depthLimit(), 4);
    EXPECT_TRUE(engine().useOpeningBook());
    EXPECT_TRUE(engine().usePondering());
    EXPECT_TRUE(engine().useQuiescence());
    EXPECT_EQ(engine().threadCount(), 1);
    // The return value is the count in force: with one worker set a request for four still gives
    // one.
    EXPECT_EQ(engine().setThreadCount(4), 1);
}

TEST_F(SearchEngineTest, OptionalLevelKeysAreRead)
{
    struct Case {
        std::string mode;
        int expected;
    };
    // The combined mode has the value 3, the sum of Time (1) and Depth (2).
    for (const Case& c : { Case { "Time", 1 }, Case { "Depth", 2 }, Case { "Time&Depth", 3 } }) {
        build({ { "<OptionalValue>Algorithm.Level.Mode.Default", c.mode },
            { "<OptionalValue>Algorithm.Level.Time.Default", "60" },
            { "<OptionalValue>Algorithm.Level.TimeIncrement.Default", "2" },
            { "<OptionalValue>Algorithm.Level.TimeMoves.Default", "40" },
            { "<OptionalValue>Algorithm.Level.Depth.Default", "7" } });
        EXPECT_EQ(engine().levelMode(), c.expected) << c.mode;
        // The keys hold seconds and the engine keeps milliseconds: 60 becomes 60000, and the
        // increment of 2 becomes 2000.
        EXPECT_EQ(engine().timePerControl(), 60000);
        EXPECT_EQ(engine().incrementPerMove(), 2000);
        EXPECT_EQ(engine().movesPerControl(), 40);
        EXPECT_EQ(engine().depthLimit(), 7);
    }
}

TEST_F(SearchEngineTest, ThreadCountFollowsTheWorkerSets)
{
    build({ { "LogicalProcessorsCount", "4" } });
    EXPECT_EQ(engine().threadCount(), 4);
    // A request above the number of worker sets is cut to it, while a smaller one is taken as
    // given.
    EXPECT_EQ(engine().setThreadCount(8), 4);
    EXPECT_EQ(engine().setThreadCount(2), 2);
}

TEST_F(SearchEngineTest, TableSizeIsTheLargestPowerOfTwoInTheMegabytes)
{
    struct Case {
        const char* megabytes;
        int64_t entries;
    };
    // One megabyte holds 16384 entries, and the total is rounded down to a power of two. 100 MB
    // would hold 1638400, which gives 1 << 20, the same as 64 MB. 1000 MB would hold 16384000,
    // just short of 1 << 24, which gives 1 << 23.
    for (const Case& c : { Case { "1", 16384 }, Case { "64", 1 << 20 }, Case { "100", 1 << 20 },
             Case { "1000", 1 << 23 }, Case { "70000", 1 << 30 } }) {
        // The large sizes are only computed from a configuration; no engine is built with them.
        ConfigFile sized = ConfigFile::fromText(std::string("TranspositionTableMemory(MB) = ") + c.megabytes);
        EXPECT_EQ(transpositionTableEntries(sized), c.entries) << c.megabytes;
    }
    build({ { "TranspositionTableMemory(MB)", "2" } });
    EXPECT_EQ(engine().transpositionTableSize(), 32768);
}

TEST_F(SearchEngineTest, AbortedSearchReturnsBeforeCountingTheNode)
{
    build();
    engine().prepareSearch();
    // Has to follow prepareSearch, which clears the abort flag.
    engine().setAbort(true);
    EXPECT_TRUE(engine().isAborted());
    EXPECT_EQ(engine().search(0, 0, 3, -30000, 30000, false, false, false, false), 0);
    EXPECT_EQ(engine().totalNodes(), 0u);
}

TEST_F(SearchEngineTest, PositionsWithoutLegalMovesScoreMateOrDrawAndStoreNothing)
{
    build();
    // Black is mated; then stalemated.
    setFen("6rk/5Npp/8/8/8/8/8/6K1 b - - 0 1");
    engine().prepareSearch();
    // Scores are from the view of the side to move, so being mated is the lowest value. The first
    // flag tells the search whether that side is in check: true here, false for the stalemate
    // below.
    EXPECT_EQ(engine().search(0, 0, 2, -30000, 30000, true, false, false, false), -30000);
    EXPECT_EQ(engine().quiescence(0, 0, -30000, 30000, true), -30000);
    setFen("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    engine().prepareSearch();
    EXPECT_EQ(engine().search(0, 0, 2, -30000, 30000, false, false, false, false), 0);
    // Read after both positions, so it covers the mate as well as the stalemate.
    EXPECT_EQ(engine().usedTranspositionEntries(), 0);
}

TEST_F(SearchEngineTest, CaptureSearchStopsAtTheFirstLosingCapture)
{
    build({ { "Algorithm.SEEQuiescencePruning", "true" } });
    // The only capture, Qxd5, loses the queen to the pawn on e6.
    setFen("4k3/8/4p3/3p4/8/8/3Q4/4K3 w - - 0 1");
    engine().prepareSearch();
    // The static score of the position, taken with the same full window that the capture search
    // gets.
    int stand = game->getEvaluator(0).evaluate(-30000, 30000);
    EXPECT_EQ(engine().quiescence(0, 0, -30000, 30000, false), stand);
    // A count of one means that the capture was dropped before its position was entered. Together
    // with the unchanged score this shows that the exchange estimate, not a deeper search,
    // rejected it.
    EXPECT_EQ(engine().quiescenceNodes(0), 1u);
}

TEST_F(SearchEngineTest, KillerListsArePaddedToThePly)
{
    build();
    Move move = legalMove("e2e4");
    // Recording at ply 5 in an empty list must first fill plies 0 to 4 with empty entries, which
    // makes the length 6.
    engine().recordBestMoveKiller(0, move, 5);
    EXPECT_EQ(engine().killerListLength(0, 1), 6);
    for (int ply = 0; ply < 5; ++ply)
        EXPECT_FALSE(engine().killer(0, 1, ply)) << ply;
    ASSERT_TRUE(engine().killer(0, 1, 5));
    EXPECT_TRUE(engine().killer(0, 1, 5)->isSameMove(move));
    // A new search empties the entries and keeps the length.
    engine().prepareSearch();
    // The length alone therefore does not tell whether a killer is present; the entry itself has
    // to be checked.
    EXPECT_EQ(engine().killerListLength(0, 1), 6);
    EXPECT_FALSE(engine().killer(0, 1, 5));
}

TEST_F(SearchEngineTest, PrincipalVariationFollowsFallingDepths)
{
    build();
    // Nothing has been stored yet, so there is no line to follow.
    EXPECT_EQ(engine().principalVariation(1), "");
    Position& board = position();
    Move e4 = legalMove("e2e4");
    uint64_t startKey = board.hashKey;
    // The move is played for a moment because the reply and its key exist only in the position
    // after e2e4.
    game->makeMove(e4);
    Move e5 = legalMove("e7e5");
    uint64_t afterE4 = board.hashKey;
    game->unmakeMove();
    TranspositionTable& table = engine().table();
    // The line is read from the table: the start position needs an entry at least as deep as the
    // depth asked for, and each further entry must be shallower than the one before. Depths 3 and
    // 2 thus give both moves when asked for depth 2 or 3, and nothing for depth 4.
    table.store(startKey, 78, 3, 10, TranspositionTable::BOUND_EXACT, e4);
    table.store(afterE4, 78, 2, -10, TranspositionTable::BOUND_EXACT, e5);
    EXPECT_EQ(engine().principalVariation(2), "e2e4 e7e5 ");
    EXPECT_EQ(engine().principalVariation(3), "e2e4 e7e5 ");
    EXPECT_EQ(engine().principalVariation(4), "") << "too shallow for depth 4";
    table.store(afterE4, 78, 3, -10, TranspositionTable::BOUND_EXACT, e5);
    EXPECT_EQ(engine().principalVariation(2), "e2e4 ") << "depth 3 after depth 3 stops the line";
    // Following the line must leave the board as it was.
    EXPECT_EQ(board.hashKey, startKey);
}

// Clocks far beyond an int are kept whole; values beyond the clock's range
// count as its ends, so that no sum of the clock overflows whatever it is
// given.
TEST_F(SearchEngineTest, ClockArithmeticIsSixtyFourBitAndBounded)
{
    build();
    engine().setLevel(40, 300000, 0);
    EXPECT_EQ(engine().timeLeft(), 300000);
    engine().setTimeLeft(60000);
    EXPECT_EQ(engine().timeLeft(), 60000);
    // About 275 billion milliseconds, where an int ends near 2.1 billion.
    const int64_t huge = int64_t { 1 } << 38;
    engine().setLevel(0, huge, huge);
    EXPECT_EQ(engine().timeLeft(), huge);
    engine().setTimeLeft(huge * 3);
    EXPECT_EQ(engine().timeLeft(), huge * 3);
    // The same time again writes no correction line.
    std::string before = dir.read("Morvain.log");
    engine().setTimeLeft(huge * 3);
    // An unchanged log shows that the second call found nothing to correct.
    EXPECT_EQ(dir.read("Morvain.log"), before);

    const int64_t limit = SearchEngine::MAX_CLOCK_MS;
    engine().setLevel(INT_MAX, INT64_MAX, INT64_MAX);
    EXPECT_EQ(engine().timePerControl(), limit);
    EXPECT_EQ(engine().incrementPerMove(), limit);
    EXPECT_EQ(engine().timeLeft(), limit);
    // The clock may go below zero, and its lower end mirrors the upper one.
    engine().setTimeLeft(INT64_MIN);
    EXPECT_EQ(engine().timeLeft(), -limit);
    engine().setTimeLeft(INT64_MAX);
    EXPECT_EQ(engine().timeLeft(), limit);
    // A credit lowers the time used. The second one would pass the lower end and has to stop
    // there.
    engine().creditTime(INT64_MAX);
    engine().creditTime(INT64_MAX);
    EXPECT_EQ(engine().timeUsed(), -limit);
    // A negative credit adds to the time used. It is first cut to -limit, so -limit plus limit
    // gives exactly 0.
    engine().creditTime(INT64_MIN);
    EXPECT_EQ(engine().timeUsed(), 0);
    engine().setMoveTime(INT64_MIN);
    // A move time has no negative range: it stops at 0, and the time is up at once.
    EXPECT_EQ(engine().timePerControl(), 0);
    EXPECT_TRUE(engine().isTimeUp());
}

TEST_F(SearchEngineTest, DepthLevelRunsEveryIterationWhateverTheClock)
{
    build({ { "<OptionalValue>Algorithm.OpenBook.Default", "false" } });
    // One millisecond on the clock would end a timed search almost at once, so reaching depth 4
    // shows that the clock is ignored.
    engine().setLevel(0, 1, 0);
    engine().setLevelMode(LevelMode::DEPTH);
    engine().setDepthLimit(4);
    setFen(MIDDLE_GAME);
    std::optional<Move> move = engine().think();
    ASSERT_TRUE(move);
    std::string log = dir.read("Morvain.log");
    // The log line of an iteration begins with its depth. Finding 4 but not 5 shows that the
    // search went to the limit and no further.
    EXPECT_NE(log.find("\n 4  "), std::string::npos) << log;
    EXPECT_EQ(log.find("\n 5  "), std::string::npos);
    EXPECT_EQ(log.find("aborted"), std::string::npos);
    EXPECT_EQ(engine().movesMade(), 1);
}

// A longer clock lets a move take longer. A move under a clock stops
// deepening once it has spent a 24th of the time left and is stopped at an
// eighth (an increment large enough leaves these two limits), one under a
// move time between half of it and all of it. Each level's shortest move is
// longer than the level before can take, so the order holds on a loaded
// machine too; how close each keeps to its limit is measured by morvain_bench.
TEST_F(SearchEngineTest, ClockLevelsTakeTimeInTheOrderOfTheirAllowances)
{
    build({ { "<OptionalValue>Algorithm.OpenBook.Default", "false" } });
    struct Case {
        const char* name;
        std::function<void(SearchEngine&)> level;
    };
    // The increment equals the time in the two game levels, so that the share of the time left is
    // what limits the move.
    const Case cases[] = {
        { "move time 40 ms", [](SearchEngine& e) { e.setMoveTime(40); } }, // 20 to 40 ms
        { "2.4 s a game", [](SearchEngine& e) { e.setLevel(0, 2400, 2400); } }, // 100 to 300 ms
        { "19.2 s a game", [](SearchEngine& e) { e.setLevel(0, 19200, 19200); } }, // 800 to 2400 ms
    };
    // Below any possible measurement, so the first level passes its comparison whatever it takes.
    int64_t previousSpent = -1;
    int64_t previousUsed = -1;
    for (const Case& c : cases) {
        setFen(MIDDLE_GAME);
        // Entries left by the previous level would let this search reach its depths sooner and
        // blur the comparison.
        engine().clearTranspositionTable();
        engine().setLevelMode(LevelMode::TIME);
        c.level(engine());
        auto start = Clock::now();
        ASSERT_TRUE(engine().think()) << c.name;
        const int64_t spent = msSince(start);
        EXPECT_GT(spent, previousSpent) << c.name;
        EXPECT_GT(engine().timeUsed(), previousUsed) << c.name;
        previousSpent = spent;
        previousUsed = engine().timeUsed();
    }
}

TEST_F(SearchEngineTest, BookMovesCountOnlyAsMoves)
{
    // Written before build, so the file is there whenever the engine comes to load it.
    dir.write("Morvain.book", "e2e4 e7e5 \n");
    build();
    std::optional<Move> move = engine().think();
    ASSERT_TRUE(move);
    EXPECT_EQ(move->toString(), "e2e4");
    EXPECT_EQ(engine().movesMade(), 1);
    // A book move is counted as made but costs no clock time and does not count as a searched
    // move.
    EXPECT_EQ(engine().timeUsed(), 0);
    EXPECT_FALSE(engine().hasMovedSinceReset());
    // From a set-up position the book is not asked.
    setFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    engine().setLevelMode(LevelMode::DEPTH);
    engine().setDepthLimit(2);
    ASSERT_TRUE(engine().think());
    EXPECT_TRUE(engine().hasMovedSinceReset());
}

TEST_F(SearchEngineTest, PositionWithoutBothKingsIsRefused)
{
    build();
    // Empties e1, the white king's square.
    game->setField(4, 0, '.');
    EXPECT_THROW(engine().think(), std::runtime_error);
}

// The search's signature: a fixed set of positions to a fixed depth, one
// worker, cleared table, no book and no random terms. A change that alters
// the search changes the count; update it knowingly.
TEST_F(SearchEngineTest, SearchSignature)
{
    // The book would replace searches with stored moves, and the depth level set below keeps the
    // clock from deciding where a search ends.
    build({ { "<OptionalValue>Algorithm.OpenBook.Default", "false" } });
    engine().setLevelMode(LevelMode::DEPTH);
    engine().setDepthLimit(6);
    uint64_t nodes = 0;
    for (const std::string& fen : searchPositions()) {
        setFen(fen);
        // Without this, each count would depend on the positions searched before it and on their
        // order.
        engine().clearTranspositionTable();
        ASSERT_TRUE(engine().think()) << fen;
        nodes += engine().totalNodes();
    }
    // The sum alone is compared, so a mismatch does not tell which position changed; printing the
    // count per position does.
    EXPECT_EQ(nodes, 1060493u);
}

} // namespace
