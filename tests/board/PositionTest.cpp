// The shared part of every position: ordering tables, keys, the insufficient
// material rule, the repetition counters and their table, set-ups as records
// and the playability check.
#include "BitBoardMoveGenerator.h"
#include "BitBoardPosition.h"
#include "BoardStructures.h"
#include "TableSizing.h"

#include <gtest/gtest.h>

#include <map>

using namespace boardtest;

namespace {

// GoogleTest builds a new fixture for every test and every structure, so each test body starts on
// its own board and may leave it in any state.
class EveryStructure : public testing::TestWithParam<BoardStructure> {
protected:
    // Must stay the first member: members are initialised in declaration order, and the two
    // references below are bound by dereferencing what this one holds.
    Board board = GetParam().make(testConfig());
    Position& position = *board.position;
    MoveGenerator& generator = *board.generator;
};

// GoogleTest appends this to the test's name, so each structure's name has to be unique and free
// of spaces and punctuation.
std::string testName(const testing::TestParamInfo<BoardStructure>& test)
{
    return test.param.name;
}

TEST(PositionConstruction, ReadsAndEchoesTheOrderingTables)
{
    // PawnTakes gets six values although a row uses five, so the 60 must show up nowhere.
    // PawnNomination has exactly five.
    ConfigFile config = ConfigFile::fromText(configText({ { "MoveOrdering.PawnTakes", "{10, 20, 30, 40, 50, 60}" },
        { "MoveOrdering.PawnNomination", "{1, 2, 3, 4, 5}" }, { "TranspositionTableMemory(MB)", "1" } }));
    auto tables = distinctTables(8, 8);
    // Has to exist before the position, because the constructor itself prints the tables that are
    // compared below.
    ConsoleCapture console;
    BitBoardPosition position(*tables, config, 1, false);
    std::string text = console.text();
    // The five values land at indices 1 to 5; index 0 and indices 6 and 7 stay zero. Row 1 is the
    // one filled from PawnTakes.
    EXPECT_EQ(std::vector<int>(position.captureOrdering[1], position.captureOrdering[1] + 8),
        (std::vector<int> { 0, 10, 20, 30, 40, 50, 0, 0 }));
    EXPECT_EQ(std::vector<int>(position.promotionOrdering, position.promotionOrdering + 8),
        (std::vector<int> { 0, 1, 2, 3, 4, 5, 0, 0 }));
    EXPECT_EQ(std::vector<int>(position.captureOrdering[0], position.captureOrdering[0] + 8), std::vector<int>(8, 0));
    EXPECT_EQ(std::vector<int>(position.captureOrdering[7], position.captureOrdering[7] + 8), std::vector<int>(8, 0));
    // Only the part before the second heading is compared here, so a wrong capture table and a
    // wrong promotion table fail separately. Rows 0 and 7 are printed too, as zeros.
    EXPECT_EQ(text.substr(0, text.find("MoveOrdering.Nomination:")),
        "MoveOrdering.Takes:\n0 0 0 0 0 0 0 0 \n0 10 20 30 40 50 0 0 \n0 8 18 28 38 48 0 0 \n"
        "0 7 17 27 37 47 0 0 \n0 6 16 26 36 46 0 0 \n0 5 15 25 35 45 0 0 \n0 4 14 24 34 44 0 0 \n"
        "0 0 0 0 0 0 0 0 \n\n");
    // The memory line following the tables shows that the constructor also reads the table size,
    // which the repetition table's length is worked out from.
    EXPECT_NE(text.find("MoveOrdering.Nomination:\n0 1 2 3 4 5 0 0 \n\nTranspositionTableMemory(MB) = 1\n\n"),
        std::string::npos)
        << text;
}

// A fatal configuration error ends the process with status -1 and says why in the log.
#define EXPECT_FATAL(statement, message)                                                                               \
    do {                                                                                                               \
        ScratchDirectory directory;                                                                                    \
        EXPECT_EXIT(statement, testing::ExitedWithCode(255), "");                                                      \
        EXPECT_NE(directory.log().find(message), std::string::npos) << directory.log();                                \
    } while (false)

TEST(PositionConstructionDeathTest, AnOrderingRowOfFewerThanFiveValuesIsFatal)
{
    ConfigFile config = ConfigFile::fromText(configText({ { "MoveOrdering.RookTakes", "{1, 2, 3, 4}" } }));
    auto tables = distinctTables(8, 8);
    // The constructor runs in a child process, so its exit does not end the test run. Status -1
    // arrives as 255 because only the low eight bits are kept.
    EXPECT_FATAL(BitBoardPosition(*tables, config, 1, false),
        "Error in config file. Value MoveOrdering.RookTakes not set properly.");
}

TEST(TableSizing, LargestPowerOfTwoWithinTheMegabytes)
{
    // One megabyte gives 16384 entries, which is 64 bytes each. 100 MB would hold 1,638,400
    // entries and is rounded down to 1,048,576; 1000 MB would hold 16,384,000 and becomes
    // 8,388,608.
    const std::map<std::string, int> cases = { { "1", 16384 }, { "64", 1 << 20 }, { "100", 1 << 20 },
        { "1000", 1 << 23 }, { "65536", 1 << 30 }, { "70000", 1 << 30 } };
    for (const auto& [megabytes, entries] : cases) {
        ConfigFile config = ConfigFile::fromText("TranspositionTableMemory(MB) = " + megabytes + "\n");
        ConsoleCapture console;
        EXPECT_EQ(transpositionTableEntries(config), entries) << megabytes;
        // 70000 is cut to 65536 before it is echoed. The entry count alone would not show this, as
        // both sizes round down to 2^30.
        std::string shown = megabytes == "70000" ? "65536" : megabytes;
        EXPECT_EQ(console.text(), "TranspositionTableMemory(MB) = " + shown + "\n");
    }
}

TEST(TableSizingDeathTest, AMissingOrUnusableSizeIsFatal)
{
    // A missing key and an unusable value end in different messages, "not found" here and "not set
    // properly" below.
    EXPECT_FATAL(transpositionTableEntries(ConfigFile::fromText("Other = 1\n")),
        "Error in config file. Value TranspositionTableMemory(MB) not found.");
    // Zero, a negative number and a number with text after it are all refused; "12MB" is not read
    // as 12.
    for (const char* value : { "0", "-5", "12MB" })
        EXPECT_FATAL(transpositionTableEntries(
                         ConfigFile::fromText(std::string("TranspositionTableMemory(MB) = ") + value + "\n")),
            "Error in config file. Value TranspositionTableMemory(MB) not set properly.");
}

TEST(RepetitionTable, SizedFromTheTranspositionTablePerWorker)
{
    auto tables = distinctTables(8, 8);
    ConfigFile config = testConfig(64); // 1,048,576 entries
    struct Case {
        int workers;
        // Entries are divided by the workers first and then multiplied by four: 1,048,576 / 3 =
        // 349,525, times 4 = 1,398,100. Multiplying first would give 1,398,101. This length is no
        // power of two, so the index must stay in range for such lengths as well.
        size_t length;
    } cases[] = { { 1, 4u << 20 }, { 4, 1u << 20 }, { 3, 1398100 } };
    for (const Case& c : cases) {
        BitBoardPosition position(*tables, config, c.workers, false);
        EXPECT_EQ(position.repetitionTableLength(), c.length) << c.workers << " workers";
        // Every key, the largest low word included, counts inside the table.
        for (uint64_t key : { uint64_t(0), uint64_t(0xFFFFFFFF), uint64_t(0x123456789ABCDEF1) }) {
            position.countRepetition(key);
            // At least one rather than exactly one, since different keys can share a counter and
            // the start position is already counted.
            EXPECT_GE(position.repetitionCount(key), 1);
            position.uncountRepetition(key);
        }
    }
    // However many worker sets share a small table, each position keeps one counter.
    BitBoardPosition tiny(*tables, testConfig(1), 20000, false);
    // 16384 entries / 20000 workers is 0 in whole numbers, so the length has to be raised to 1.
    EXPECT_EQ(tiny.repetitionTableLength(), 1u);
    // Setting up the start position in the constructor already counts it once.
    EXPECT_EQ(tiny.repetitionCount(tiny.hashKey), 1);
    BitBoardPosition huge(*tables, testConfig(65536), 1, false);
    // Four counters for each of the 2^30 entries would make 2^32; the length stops at 2^30.
    EXPECT_EQ(huge.repetitionTableLength(), size_t(1) << 30);
}

TEST_P(EveryStructure, NewGameIsTheStartPosition)
{
    // Moves and a white queen on a4 spoil the board, the history and the record, so that the
    // checks below show newGame resetting them all.
    play(position, generator, "e2e4 e7e5");
    position.setField(0, 3, 'Q', false);
    position.newGame(false);
    EXPECT_EQ(position.toFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(position.castlingRights, 15);
    EXPECT_EQ(position.enPassantFile(), -1);
    // Eight pawns at 1, four minor pieces at 3, two rooks at 5 and a queen at 9 make 39; the king
    // adds nothing.
    EXPECT_EQ(position.material[0], 39);
    EXPECT_EQ(position.material[1], 39);
    EXPECT_EQ(position.pawnCount[0], 8);
    EXPECT_EQ(position.pawnCount[1], 8);
    EXPECT_EQ(position.historySize(), 0);
    EXPECT_EQ(position.plyBase, 0);
    EXPECT_TRUE(position.fromStartPosition);
    EXPECT_EQ(position.pieceCount(0), 16);
    EXPECT_EQ(position.consistencyProblem(), "");
    // The key is rebuilt from nothing: side to move, castling rights, then one key per piece and
    // square. No en passant key goes in, as no file is set. XOR makes the order of the squares
    // irrelevant.
    uint64_t key = position.sideKeys[0] ^ position.castlingKeys[15];
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            char c = position.pieceCharAt(file, rank);
            if (c == '.')
                continue;
            int colour = std::islower(static_cast<unsigned char>(c)) ? 1 : 0;
            // The place in "PNBRQK" is the type index of pieceKeys, from 0 for a pawn to 5 for a
            // king.
            int type = static_cast<int>(std::string("PNBRQK").find(static_cast<char>(std::toupper(c))));
            key ^= position.pieceKeys[colour][type][position.squareOf(file, rank)];
        }
    EXPECT_EQ(position.hashKey, key);
}

TEST_P(EveryStructure, PositionsOfOneStructureShareTheirKeys)
{
    Board other = GetParam().make(testConfig());
    EXPECT_EQ(position.hashKey, other.position->hashKey);
    ASSERT_TRUE(play(position, generator, "g1f3 d7d5 e2e4"));
    // The same position by another move order. In the first line e2e4 comes last, in this one g1f3
    // does, so the keys agree only if a double step that no enemy pawn can capture leaves no trace
    // in the key.
    ASSERT_TRUE(play(*other.position, *other.generator, "e2e4 d7d5 g1f3"));
    EXPECT_EQ(position.hashKey, other.position->hashKey);
    uint64_t key = position.hashKey;
    // Black is to move after three plies, so this hands the move to White. Switching twice
    // restores the key, and the history stays at three because no move is recorded.
    position.switchSide();
    EXPECT_NE(position.hashKey, key);
    EXPECT_EQ(position.sideToMove, 0);
    EXPECT_EQ(position.opponentSide, 1);
    position.switchSide();
    EXPECT_EQ(position.hashKey, key);
    EXPECT_EQ(position.historySize(), 3);
}

TEST_P(EveryStructure, InsufficientMaterialOnlyWithoutPawnsAndThreeUnitsEach)
{
    // Counting the king, bishop against knight is two units each and drawn, while two knights or
    // two bishops make three on one side. A lone rook or pawn also makes only two units, yet rules
    // the draw out.
    struct Case {
        const char* fen;
        bool drawn;
    } cases[] = {
        { "4k3/8/8/8/8/8/8/4K3 w - - 0 1", true },
        { "4k3/8/8/2n5/8/8/8/2B1K3 w - - 0 1", true },
        { "4k3/8/8/8/8/8/8/1NN1K3 w - - 0 1", false },
        { "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false },
        { "4k3/p7/8/8/8/8/8/4K3 w - - 0 1", false },
        { "4k3/8/8/8/8/8/8/2BBK3 w - - 0 1", false },
    };
    for (const Case& c : cases) {
        position.setBoardFromFen(c.fen);
        // Cleared by hand so that the reason checked below comes from this call. The drawn flag is
        // left to setBoardFromFen: the third case expects false straight after a drawn one, and
        // the check itself never clears the flag.
        position.drawReason = DrawReason::NONE;
        position.checkInsufficientMaterial();
        EXPECT_EQ(position.drawn, c.drawn) << c.fen;
        EXPECT_EQ(position.drawReason, c.drawn ? 1 : 0) << c.fen;
    }
    // A draw already there stays.
    position.drawn = true;
    // The board still holds the two bishops of the last case, which is not drawn by material, so
    // the check must leave both flag and reason alone.
    position.drawReason = DrawReason::FIFTY_MOVES;
    position.checkInsufficientMaterial();
    EXPECT_TRUE(position.drawn);
    EXPECT_EQ(position.drawReason, DrawReason::FIFTY_MOVES);
}

// How often each key was reached since the last set-up, counted the slow way.
int countedTimes(const std::vector<uint64_t>& reached, uint64_t key, const Position& position)
{
    // Keys that agree in the masked low bits share a counter, so the slow count has to treat them
    // as equal too. The mask works only for a length that is a power of two.
    uint64_t mask = position.repetitionTableLength() - 1;
    int count = 0;
    for (uint64_t other : reached)
        count += ((other ^ key) & mask & 0xFFFFFFFF) == 0;
    return count;
}

TEST_P(EveryStructure, RepetitionCountersFollowMovesAndSetUps)
{
    // Long enough that the oldest counts move into the table and out again.
    const std::string shuffle = "g1f3 g8f6 f3g1 f6g8 ";
    // The set-up position counts as reached once, so it goes in before any move.
    std::vector<uint64_t> reached = { position.hashKey };
    for (int round = 0; round < 45; ++round)
        for (const char* move : { "g1f3", "g8f6", "f3g1", "f6g8" }) {
            position.drawn = false; // play on past the repetition draw
            ASSERT_TRUE(play(position, generator, move));
            reached.push_back(position.hashKey);
            ASSERT_EQ(position.repetitionCount(position.hashKey), countedTimes(reached, position.hashKey, position));
        }
    // Once at the set-up and once at the end of each of the 45 rounds.
    EXPECT_EQ(position.repetitionCount(position.hashKey), 46);
    while (position.historySize() > 0) {
        // The move is taken back before its key is dropped, so the last entry of the list is again
        // the position on the board.
        position.unmakeMove();
        reached.pop_back();
        ASSERT_EQ(position.repetitionCount(position.hashKey), countedTimes(reached, position.hashKey, position));
    }
    EXPECT_EQ(position.repetitionCount(position.hashKey), 1);

    // Black to move and back gives the old key, counted once and alone.
    ASSERT_TRUE(play(position, generator, "g1f3 g8f6 f3g1 f6g8"));
    EXPECT_EQ(position.repetitionCount(position.hashKey), 2);
    uint64_t key = position.hashKey;
    // Each call is a set-up and clears the record, so the count falls from 2 to 1 although the key
    // ends up the same.
    position.setSideToMove(1);
    position.setSideToMove(0);
    EXPECT_EQ(position.hashKey, key);
    EXPECT_EQ(position.repetitionCount(key), 1);
    // This position was also reached before the set-ups. A count of 1 shows that the older keys
    // were taken out of the counters as well, not just the current one.
    ASSERT_TRUE(play(position, generator, "g1f3"));
    EXPECT_EQ(position.repetitionCount(position.hashKey), 1);
}

TEST_P(EveryStructure, EverySetUpStartsANewRecord)
{
    struct Edit {
        const char* name;
        void (*apply)(Position&);
    } edits[] = {
        { "setField", [](Position& p) { p.setField(0, 2, 'N', false); } },
        { "setSideToMove", [](Position& p) { p.setSideToMove(1); } },
        { "setCastlingFlags", [](Position& p) { p.setCastlingFlags(5); } },
        { "setEnPassantFile", [](Position& p) { p.setEnPassantFile(-1); } },
    };
    for (const Edit& edit : edits) {
        position.newGame(false);
        ASSERT_TRUE(play(position, generator, "e2e4 e7e5 g1f3 b8c6 f1c4"));
        edit.apply(position);
        EXPECT_EQ(position.historySize(), 0) << edit.name;
        // The five plies played move into plyBase when the history is emptied, so the game's ply
        // count is not lost.
        EXPECT_EQ(position.plyBase, 5) << edit.name;
        EXPECT_FALSE(position.fromStartPosition) << edit.name;
        EXPECT_EQ(position.setupFen, position.toFen()) << edit.name;
        EXPECT_EQ(position.repetitionCount(position.hashKey), 1) << edit.name;
        EXPECT_EQ(position.consistencyProblem(), "") << edit.name;
    }
    // The full-move number goes on after an edit.
    position.newGame(false);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(play(position, generator, "g1f3 g8f6 f3g1 f6g8"));
    // The square a3 is empty already, so only the record changes. Twenty plies give full move 20 /
    // 2 + 1 = 11, and the half-move clock keeps its 20.
    position.setField(0, 2, '.', false);
    EXPECT_EQ(position.plyBase, 20);
    EXPECT_EQ(position.toFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 20 11");
}

TEST_P(EveryStructure, SetUpsDropCastlingRightsAndEnPassantTheBoardNoLongerSupports)
{
    position.setField(7, 0, '.', false); // the h1 rook
    // 15 less 1: the lowest bit is White's right on the h1 side.
    EXPECT_EQ(position.castlingRights, 14);
    position.setField(4, 7, '.', false); // the black king
    // Losing the black king removes bits 4 and 8 together, which leaves White's right on the a1
    // side, bit 2.
    EXPECT_EQ(position.castlingRights, 2);
    // Asking for all four rights is not an error; those without king and rook in place are
    // dropped.
    position.setCastlingFlags(15);
    EXPECT_EQ(position.castlingRights, 2);
    EXPECT_EQ(position.consistencyProblem(), "");

    position.setBoardFromFen("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1");
    EXPECT_EQ(position.enPassantFile(), 4);
    position.setField(4, 3, '.', false); // the pawn that made the double step
    EXPECT_EQ(position.enPassantFile(), -1);
    position.setBoardFromFen("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1");
    // The right to capture on e3 was Black's, so it lapses when White is given the move.
    position.setSideToMove(0);
    EXPECT_EQ(position.enPassantFile(), -1);
    EXPECT_EQ(position.consistencyProblem(), "");
}

TEST_P(EveryStructure, EditsOutsideTheBoardOrRulesAreRefusedUnchanged)
{
    ASSERT_TRUE(play(position, generator, "e2e4"));
    // Taken with a move on record, because a set-up that goes through would empty the history. One
    // comparison at the end covers all the refused calls.
    Snapshot before = Snapshot::of(position);
    EXPECT_THROW(position.setField(8, 0, 'Q', false), std::invalid_argument);
    EXPECT_THROW(position.setField(0, -1, 'Q', false), std::invalid_argument);
    EXPECT_THROW(position.setSideToMove(2), std::invalid_argument);
    EXPECT_THROW(position.setCastlingFlags(16), std::invalid_argument);
    EXPECT_THROW(position.setEnPassantFile(8), std::invalid_argument);
    EXPECT_THROW(position.setEnPassantFile(3), std::invalid_argument); // no white pawn on d4
    EXPECT_EQ(Snapshot::of(position), before);
}

TEST_P(EveryStructure, PlayNeedsOneKingEachAndNoPawnOnTheEdgeRanks)
{
    // setField accepts each of these boards; the fault is reported only when play is asked for. In
    // the last case the queen on e7 attacks the king on e8 while White is to move.
    struct Case {
        const char* name;
        void (*edit)(Position&);
        const char* problem;
    } cases[] = {
        { "no white king", [](Position& p) { p.setField(4, 0, '.', false); }, "White has 0 kings, not one" },
        { "two black kings", [](Position& p) { p.setField(0, 4, 'k', false); }, "Black has 2 kings, not one" },
        { "pawn on a8", [](Position& p) { p.setField(0, 7, 'P', false); }, "a pawn stands on a8" },
        { "pawn on h1", [](Position& p) { p.setField(7, 0, 'p', false); }, "a pawn stands on h1" },
        { "side not to move in check", [](Position& p) { p.setField(4, 6, 'Q', false); },
            "Black is in check but not to move" },
    };
    for (const Case& c : cases) {
        position.newGame(false);
        c.edit(position);
        EXPECT_EQ(position.playabilityProblem(), c.problem) << c.name;
        EXPECT_THROW(position.requirePlayable(), std::runtime_error) << c.name;
        MoveList list;
        EXPECT_THROW(generator.generateMoves(list, false, false, false), std::runtime_error) << c.name;
        EXPECT_THROW(generator.findMove("e2e4", 0), std::runtime_error) << c.name;
        // The inner generation does not check, and reads nothing outside the board.
        generator.generateMoves(list, false, true, true);
        EXPECT_EQ(position.consistencyProblem(), "") << c.name;
    }
    position.newGame(false);
    EXPECT_EQ(position.playabilityProblem(), "");
    EXPECT_NO_THROW(position.requirePlayable());
}

TEST_P(EveryStructure, WithoutAKingNothingIsAttackedAndNothingReadsOutsideTheBoard)
{
    position.setBoardFromFen("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    position.setField(4, 0, '.', false);
    // -1 stands for a missing king, so whatever uses kingSquares as an index has to test for it
    // first. The castling right goes together with the king.
    EXPECT_EQ(position.kingSquares[0], -1);
    EXPECT_EQ(position.castlingRights, 0);
    EXPECT_FALSE(position.isInCheck());
    EXPECT_FALSE(position.isAttacked(-1));
    EXPECT_FALSE(position.isCheck(nullptr));
    MoveList list;
    generator.generateMoves(list, false, true, false);
    // Only the rook can move. Each move is made and taken back, and with no white king none of
    // them can leave it attacked, whichever flag is passed.
    for (const Move& move : list) {
        position.makeMove(move);
        EXPECT_FALSE(position.leavesKingAttacked(move, true));
        EXPECT_FALSE(position.leavesKingAttacked(move, false));
        position.unmakeMove();
    }
    EXPECT_EQ(position.consistencyProblem(), "");
    // Putting a king back, on c3, must replace the -1 by its square.
    position.setField(2, 2, 'K', false);
    EXPECT_EQ(position.kingSquares[0], position.squareOf(2, 2));
}

// Runs every TEST_P above once for each entry of boardStructures(), so a structure added there is
// covered without touching the tests.
INSTANTIATE_TEST_SUITE_P(Structures, EveryStructure, testing::ValuesIn(boardStructures()), testName);

} // namespace
