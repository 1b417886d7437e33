// The rules every position keeps, whatever its board structure: the tables
// it reads, its keys, make and unmake with the draw rules and the castling
// rights, set-ups as new records, refused edits, playability and the dump;
// then the repetition replay on its own and the mailboxes' own numbering.
// The bit board's own parts are in BitBoardPositionTest.
#include "BitBoardMoveGenerator.h"
#include "BitBoardPosition.h"
#include "BoardStructures.h"
#include "ClassicBoardPosition.h"
#include "ExtendedBoardMoveGenerator.h"
#include "ExtendedBoardPosition.h"
#include "MorvainProcess.h"
#include "TableSizing.h"

#include <gtest/gtest.h>

#include <map>

using namespace boardtest;

namespace {

// --- Construction -------------------------------------------------------------

TEST(PositionConstruction, ReadsAndEchoesTheOrderingTables)
{
    ConfigFile config = ConfigFile::fromText(configText({ { "MoveOrdering.PawnTakes", "{10, 20, 30, 40, 50, 60}" },
        { "MoveOrdering.PawnNomination", "{1, 2, 3, 4, 5}" }, { "TranspositionTableMemory(MB)", "1" } }));
    auto tables = distinctTables(8, 8);
    ConsoleCapture console;
    BitBoardPosition position(*tables, config, 1, false);
    std::string text = console.text();
    EXPECT_EQ(std::vector<int>(position.captureOrdering[1], position.captureOrdering[1] + 8),
        (std::vector<int> { 0, 10, 20, 30, 40, 50, 0, 0 }));
    EXPECT_EQ(std::vector<int>(position.promotionOrdering, position.promotionOrdering + 8),
        (std::vector<int> { 0, 1, 2, 3, 4, 5, 0, 0 }));
    EXPECT_EQ(std::vector<int>(position.captureOrdering[0], position.captureOrdering[0] + 8), std::vector<int>(8, 0));
    EXPECT_EQ(std::vector<int>(position.captureOrdering[7], position.captureOrdering[7] + 8), std::vector<int>(8, 0));
    EXPECT_EQ(text.substr(0, text.find("MoveOrdering.Nomination:")),
        "MoveOrdering.Takes:\n0 0 0 0 0 0 0 0 \n0 10 20 30 40 50 0 0 \n0 8 18 28 38 48 0 0 \n"
        "0 7 17 27 37 47 0 0 \n0 6 16 26 36 46 0 0 \n0 5 15 25 35 45 0 0 \n0 4 14 24 34 44 0 0 \n"
        "0 0 0 0 0 0 0 0 \n\n");
    EXPECT_NE(text.find("MoveOrdering.Nomination:\n0 1 2 3 4 5 0 0 \n\nTranspositionTableMemory(MB) = 1\n\n"),
        std::string::npos)
        << text;
}

// A fatal configuration error ends the process with status -1 and says why in the log.
#define EXPECT_FATAL(statement, message)                                                                               \
    do {                                                                                                               \
        testsupport::InWorkDir directory;                                                                              \
        EXPECT_EXIT(statement, testing::ExitedWithCode(255), "");                                                      \
        EXPECT_NE(directory.log().find(message), std::string::npos) << directory.log();                                \
    } while (false)

TEST(PositionConstructionDeathTest, AnOrderingRowOfFewerThanFiveValuesIsFatal)
{
    ConfigFile config = ConfigFile::fromText(configText({ { "MoveOrdering.RookTakes", "{1, 2, 3, 4}" } }));
    auto tables = distinctTables(8, 8);
    EXPECT_FATAL(BitBoardPosition(*tables, config, 1, false),
        "Error in config file. Value MoveOrdering.RookTakes not set properly.");
}

TEST(TableSizing, LargestPowerOfTwoWithinTheMegabytes)
{
    const std::map<std::string, int> cases = { { "1", 16384 }, { "64", 1 << 20 }, { "100", 1 << 20 },
        { "1000", 1 << 23 }, { "65536", 1 << 30 }, { "70000", 1 << 30 } };
    for (const auto& [megabytes, entries] : cases) {
        ConfigFile config = ConfigFile::fromText("TranspositionTableMemory(MB) = " + megabytes + "\n");
        ConsoleCapture console;
        EXPECT_EQ(transpositionTableEntries(config), entries) << megabytes;
        std::string shown = megabytes == "70000" ? "65536" : megabytes;
        EXPECT_EQ(console.text(), "TranspositionTableMemory(MB) = " + shown + "\n");
    }
}

TEST(TableSizingDeathTest, AMissingOrUnusableSizeIsFatal)
{
    EXPECT_FATAL(transpositionTableEntries(ConfigFile::fromText("Other = 1\n")),
        "Error in config file. Value TranspositionTableMemory(MB) not found.");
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
        size_t length;
    } cases[] = { { 1, 4u << 20 }, { 4, 1u << 20 }, { 3, 1398100 } };
    for (const Case& c : cases) {
        BitBoardPosition position(*tables, config, c.workers, false);
        EXPECT_EQ(position.repetitionTableLength(), c.length) << c.workers << " workers";
        // Every key, the largest low word included, counts inside the table.
        for (uint64_t key : { uint64_t(0), uint64_t(0xFFFFFFFF), uint64_t(0x123456789ABCDEF1) }) {
            position.countRepetition(key);
            EXPECT_GE(position.repetitionCount(key), 1);
            position.uncountRepetition(key);
        }
    }
    // However many worker sets share a small table, each position keeps one counter.
    BitBoardPosition tiny(*tables, testConfig(1), 20000, false);
    EXPECT_EQ(tiny.repetitionTableLength(), 1u);
    EXPECT_EQ(tiny.repetitionCount(tiny.hashKey), 1);
    BitBoardPosition huge(*tables, testConfig(65536), 1, false);
    EXPECT_EQ(huge.repetitionTableLength(), size_t(1) << 30);
}

// --- Every structure ------------------------------------------------------------

class PositionRules : public StructureTest {
protected:
    // Plays coordinate moves, each checked to be legal and to leave a consistent position.
    void play(std::initializer_list<const char*> moves)
    {
        for (const char* text : moves) {
            std::optional<Move> move = generator.findMove(text);
            ASSERT_TRUE(move) << text << " in " << position.toFen();
            position.makeMove(*move);
            ASSERT_EQ(position.consistencyProblem(), "") << "after " << text;
        }
    }
};

TEST_P(PositionRules, NewGameIsTheStartPosition)
{
    boardtest::play(position, generator, "e2e4 e7e5");
    position.setField(0, 3, 'Q', false);
    position.newGame(false);
    EXPECT_EQ(position.toFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(position.castlingRights, 15);
    EXPECT_EQ(position.enPassantFile(), -1);
    EXPECT_EQ(position.material[0], 39);
    EXPECT_EQ(position.material[1], 39);
    EXPECT_EQ(position.pawnCount[0], 8);
    EXPECT_EQ(position.pawnCount[1], 8);
    EXPECT_EQ(position.historySize(), 0);
    EXPECT_EQ(position.plyBase, 0);
    EXPECT_TRUE(position.fromStartPosition);
    EXPECT_EQ(position.pieceCount(0), 16);
    EXPECT_EQ(position.consistencyProblem(), "");
    uint64_t key = position.sideKeys[0] ^ position.castlingKeys[15];
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            char c = position.pieceCharAt(file, rank);
            if (c == '.')
                continue;
            int colour = std::islower(static_cast<unsigned char>(c)) ? 1 : 0;
            int type = static_cast<int>(std::string("PNBRQK").find(static_cast<char>(std::toupper(c))));
            key ^= position.pieceKeys[colour][type][position.squareOf(file, rank)];
        }
    EXPECT_EQ(position.hashKey, key);
}

TEST_P(PositionRules, PositionsOfOneStructureShareTheirKeys)
{
    Board other = GetParam().make(testConfig());
    EXPECT_EQ(position.hashKey, other.position->hashKey);
    ASSERT_TRUE(boardtest::play(position, generator, "g1f3 d7d5 e2e4"));
    ASSERT_TRUE(boardtest::play(*other.position, *other.generator, "e2e4 d7d5 g1f3"));
    EXPECT_EQ(position.hashKey, other.position->hashKey);
    uint64_t key = position.hashKey;
    position.switchSide();
    EXPECT_NE(position.hashKey, key);
    EXPECT_EQ(position.sideToMove, 0);
    EXPECT_EQ(position.opponentSide, 1);
    position.switchSide();
    EXPECT_EQ(position.hashKey, key);
    EXPECT_EQ(position.historySize(), 3);
}

TEST_P(PositionRules, CountsMenOfEachSide)
{
    position.newGame(false);
    EXPECT_EQ(position.pieceCount(0), 16);
    EXPECT_EQ(position.pieceCount(1), 16);
    play({ "e2e4", "d7d5", "e4d5" });
    EXPECT_EQ(position.pieceCount(0), 16);
    EXPECT_EQ(position.pieceCount(1), 15);
}

TEST_P(PositionRules, InsufficientMaterialOnlyWithoutPawnsAndThreeUnitsEach)
{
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
        position.drawReason = DrawReason::NONE;
        position.checkInsufficientMaterial();
        EXPECT_EQ(position.drawn, c.drawn) << c.fen;
        EXPECT_EQ(position.drawReason, c.drawn ? 1 : 0) << c.fen;
    }
    // A draw already there stays.
    position.drawn = true;
    position.drawReason = DrawReason::FIFTY_MOVES;
    position.checkInsufficientMaterial();
    EXPECT_TRUE(position.drawn);
    EXPECT_EQ(position.drawReason, DrawReason::FIFTY_MOVES);
}

TEST_P(PositionRules, DrawsTheThirdRepetitionWithinTheReversiblePlies)
{
    position.newGame(false);
    play({ "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1" });
    EXPECT_FALSE(position.drawn);
    play({ "f6g8" });
    EXPECT_TRUE(position.drawn);
    EXPECT_EQ(position.drawReason, DrawReason::REPETITION);
    position.unmakeMove();
    EXPECT_FALSE(position.drawn);
    EXPECT_EQ(position.drawReason, DrawReason::NONE);

    // A pawn move in between starts the count again.
    position.newGame(false);
    play({ "g1f3", "g8f6", "f3g1", "f6g8", "e2e3", "e7e6", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6" });
    EXPECT_FALSE(position.drawn);
    play({ "f3g1", "f6g8" });
    EXPECT_TRUE(position.drawn);

    // The position after the double step differs in its en-passant file.
    position.newGame(false);
    play({ "e2e4", "g8f6", "e4e5", "d7d5", "g1f3", "b8c6", "f3g1", "c6b8", "g1f3", "b8c6", "f3g1", "c6b8" });
    EXPECT_FALSE(position.drawn);
    play({ "g1f3", "b8c6", "f3g1", "c6b8" });
    EXPECT_TRUE(position.drawn);
}

TEST_P(PositionRules, DrawsByTheFiftyMoveRuleAndBareMaterial)
{
    position.setBoardFromFen("4k3/8/8/8/8/8/8/R3K3 w - - 99 80");
    play({ "a1a2" });
    EXPECT_TRUE(position.drawn);
    EXPECT_EQ(position.drawReason, DrawReason::FIFTY_MOVES);
    position.unmakeMove();
    EXPECT_FALSE(position.drawn);
    EXPECT_EQ(position.drawReason, DrawReason::NONE);
    position.setBoardFromFen("4k3/8/8/8/8/8/8/R3K3 w - - 98 80");
    play({ "a1a2" });
    EXPECT_FALSE(position.drawn);

    // The last pawn, or the last man but a minor piece, taken.
    position.setBoardFromFen("4k3/8/8/8/8/8/2p5/1N2K3 w - - 0 1");
    play({ "b1c3" });
    EXPECT_FALSE(position.drawn);
    position.setBoardFromFen("4k3/8/8/8/8/8/2p5/1N2K3 w - - 0 1");
    play({ "e1d2", "e8d7", "d2c2" });
    EXPECT_TRUE(position.drawn);
    EXPECT_EQ(position.drawReason, DrawReason::INSUFFICIENT_MATERIAL);
    position.setBoardFromFen("4k3/8/8/8/8/8/5n2/4KB2 w - - 0 1");
    play({ "e1f2" });
    EXPECT_TRUE(position.drawn);
    EXPECT_EQ(position.drawReason, DrawReason::INSUFFICIENT_MATERIAL);
}

// The draw state comes back with the move taken back, also when the
// position was drawn before it: a legal list leaves the position unchanged.
TEST_P(PositionRules, UnmakeRestoresTheDrawState)
{
    position.newGame(false);
    play({ "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8" });
    ASSERT_TRUE(position.drawn);
    play({ "b1c3" });
    position.unmakeMove();
    EXPECT_TRUE(position.drawn);
    EXPECT_EQ(position.drawReason, DrawReason::REPETITION);
    MoveList legal;
    generator.generateMoves(legal, false, false, true);
    EXPECT_EQ(legal.size(), 20);
    EXPECT_TRUE(position.drawn);
    EXPECT_EQ(position.drawReason, DrawReason::REPETITION);
    position.unmakeMove();
    EXPECT_FALSE(position.drawn);
    EXPECT_EQ(position.consistencyProblem(), "");
}

// A right goes when its king or rook leaves home or anything reaches the
// rook's corner; the reversible plies go on through a king move and start
// again with a capture or a lost right.
TEST_P(PositionRules, CastlingRightsGoWithTheKingOrWithAnythingOnARookCorner)
{
    struct Case {
        const char* fen;
        std::initializer_list<const char*> moves;
        int rights;
        int reversiblePlies; // from 3; -1 not looked at
    };
    const Case cases[] = {
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", { "a1a8" }, 1 | 4, 0 },
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", { "h1h8" }, 2 | 8, 0 },
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", { "e1d1" }, 4 | 8, 4 },
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", { "e1g1" }, 4 | 8, 0 },
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", { "a1b1" }, 15 - 2, 1 },
        { "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", { "e8c8" }, 1 | 2, 0 },
        { "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", { "a8a7", "a1a2", "a7a8" }, 1 | 4, -1 },
        { "r3k2r/8/8/8/8/6n1/8/R3K2R b KQkq - 0 1", { "g3f5" }, 15, 4 },
        { "r3k2r/8/8/8/8/8/8/R3K1NR b KQkq - 0 1", { "h8h1" }, 2 | 8, 0 },
        { "r3k2r/8/8/8/8/8/5n2/R3K2R b KQkq - 0 1", { "f2h1" }, 2 | 4 | 8, 0 },
    };
    for (const Case& c : cases) {
        position.setBoardFromFen(c.fen);
        position.reversiblePlies = 3;
        play(c.moves);
        EXPECT_EQ(position.castlingRights, c.rights) << c.fen << " " << *c.moves.begin();
        if (c.reversiblePlies >= 0) {
            EXPECT_EQ(position.reversiblePlies, c.reversiblePlies) << c.fen << " " << *c.moves.begin();
        }
        while (position.historySize() > 0)
            position.unmakeMove();
        EXPECT_EQ(position.toFen(), c.fen);
    }
}

TEST_P(PositionRules, EverySetUpStartsANewRecord)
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
        play({ "e2e4", "e7e5", "g1f3", "b8c6", "f1c4" });
        edit.apply(position);
        EXPECT_EQ(position.historySize(), 0) << edit.name;
        EXPECT_EQ(position.plyBase, 5) << edit.name;
        EXPECT_FALSE(position.fromStartPosition) << edit.name;
        EXPECT_EQ(position.setupFen, position.toFen()) << edit.name;
        EXPECT_EQ(position.repetitionCount(position.hashKey), 1) << edit.name;
        EXPECT_EQ(position.consistencyProblem(), "") << edit.name;
    }
    // A further set-up adds the moves since the last one.
    play({ "g8f6" });
    position.setCastlingFlags(1);
    EXPECT_EQ(position.historySize(), 0);
    EXPECT_EQ(position.plyBase, 6);
    EXPECT_EQ(position.setupFen, position.toFen());
    // The full-move number goes on after an edit.
    position.newGame(false);
    for (int i = 0; i < 5; ++i)
        play({ "g1f3", "g8f6", "f3g1", "f6g8" });
    position.setField(0, 2, '.', false);
    EXPECT_EQ(position.plyBase, 20);
    EXPECT_EQ(position.toFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 20 11");
}

TEST_P(PositionRules, SetUpsDropCastlingRightsAndEnPassantTheBoardNoLongerSupports)
{
    position.setField(7, 0, '.', false); // the h1 rook
    EXPECT_EQ(position.castlingRights, 14);
    position.setField(4, 7, '.', false); // the black king
    EXPECT_EQ(position.castlingRights, 2);
    position.setCastlingFlags(15);
    EXPECT_EQ(position.castlingRights, 2);
    EXPECT_EQ(position.consistencyProblem(), "");

    // A file a double step can have left is kept, and the record starts there.
    position.setBoardFromFen("4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1");
    position.setEnPassantFile(3);
    EXPECT_EQ(position.toFen(), "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    EXPECT_EQ(position.setupFen, position.toFen());

    position.setBoardFromFen("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1");
    EXPECT_EQ(position.enPassantFile(), 4);
    position.setField(4, 3, '.', false); // the pawn that made the double step
    EXPECT_EQ(position.enPassantFile(), -1);
    position.setBoardFromFen("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1");
    position.setSideToMove(0);
    EXPECT_EQ(position.enPassantFile(), -1);
    EXPECT_EQ(position.consistencyProblem(), "");
}

TEST_P(PositionRules, EditsOutsideTheBoardOrRulesAreRefusedUnchanged)
{
    ASSERT_TRUE(boardtest::play(position, generator, "e2e4"));
    Snapshot before = Snapshot::of(position);
    EXPECT_THROW(position.setField(8, 0, 'Q', false), std::invalid_argument);
    EXPECT_THROW(position.setField(0, -1, 'Q', false), std::invalid_argument);
    EXPECT_THROW(position.setSideToMove(2), std::invalid_argument);
    EXPECT_THROW(position.setCastlingFlags(16), std::invalid_argument);
    EXPECT_THROW(position.setEnPassantFile(8), std::invalid_argument);
    EXPECT_THROW(position.setEnPassantFile(3), std::invalid_argument); // no white pawn on d4
    EXPECT_EQ(Snapshot::of(position), before);
}

TEST_P(PositionRules, PlayNeedsOneKingEachAndNoPawnOnTheEdgeRanks)
{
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

// A pawn on a first or last rank makes a board that cannot be played; it
// has no moves and no generator or test reaches past the board from it.
TEST_P(PositionRules, PawnsOnTheOuterRanksAreRefusedForPlay)
{
    EXPECT_THROW(position.setBoardFromFen("P3k3/8/8/8/8/8/8/4K2p w - - 0 1"), std::invalid_argument);
    position.setBoardFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    position.setField(0, 0, 'P', false);
    position.setField(7, 7, 'P', false);
    position.setField(7, 0, 'p', false);
    position.setField(0, 7, 'p', false);
    EXPECT_NE(position.playabilityProblem(), "");
    MoveList list;
    EXPECT_THROW(generator.generateMoves(list, false, false, false), std::runtime_error);
    for (int side = 0; side < 2; ++side) {
        position.setSideToMove(side);
        for (int flags = 0; flags < 4; ++flags) {
            generator.generateMoves(list, flags & 1, true, flags & 2);
            for (const Move& move : list)
                EXPECT_EQ(position.pieceCharAt(move.fromFile(), move.fromRank()) & ~32, 'K') << move.toString();
        }
        for (int square = 0; square < 64; ++square)
            position.isAttacked(position.squareOf(square & 7, square >> 3));
    }
    EXPECT_EQ(position.consistencyProblem(), "");
}

TEST_P(PositionRules, WithoutAKingNothingIsAttackedAndNothingReadsOutsideTheBoard)
{
    position.setBoardFromFen("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    position.setField(4, 0, '.', false);
    EXPECT_EQ(position.kingSquares[0], -1);
    EXPECT_EQ(position.castlingRights, 0);
    EXPECT_FALSE(position.isInCheck());
    EXPECT_FALSE(position.isAttacked(-1));
    EXPECT_FALSE(position.isCheck(nullptr));
    EXPECT_NE(position.playabilityProblem(), "");
    MoveList list;
    EXPECT_THROW(generator.generateMoves(list, false, false, false), std::runtime_error);
    generator.generateMoves(list, false, true, false);
    for (const Move& move : list) {
        position.makeMove(move);
        EXPECT_FALSE(position.leavesKingAttacked(move, true));
        EXPECT_FALSE(position.leavesKingAttacked(move, false));
        position.unmakeMove();
    }
    EXPECT_EQ(position.consistencyProblem(), "");
    position.setField(2, 2, 'K', false);
    EXPECT_EQ(position.kingSquares[0], position.squareOf(2, 2));

    // The same for the side not to move.
    position.newGame(false);
    position.setField(4, 7, '.', false);
    EXPECT_EQ(position.kingSquares[1], -1);
    EXPECT_FALSE(position.isInCheck());
    EXPECT_NE(position.playabilityProblem(), "");
    position.setField(2, 5, 'k', false);
    EXPECT_EQ(position.kingSquares[1], position.squareOf(2, 5));
    EXPECT_EQ(position.consistencyProblem(), "");
}

TEST_P(PositionRules, RefusesAMoveOfAnotherLayoutAndATakeBackOfNothing)
{
    position.newGame(false);
    const Snapshot before = Snapshot::of(position);
    const uint64_t key = position.hashKey;
    const ExtendedBoardMove extended(56, 88, 0, 0, -1, 15, 0, 0, key, 0);
    const ClassicBoardMove classic(12, 28, 0, 0, -1, 15, 0, 0, key, 0);
    const Move& foreign = position.layout() == SquareLayout::EIGHT_BY_EIGHT ? static_cast<const Move&>(extended)
                                                                            : static_cast<const Move&>(classic);
    EXPECT_THROW(position.makeMove(foreign), std::invalid_argument);
    EXPECT_THROW(position.unmakeMove(), std::logic_error);
    EXPECT_EQ(Snapshot::of(position), before);
}

// The clocks outgrow a byte in a game played on past an unclaimed draw.
TEST_P(PositionRules, TakesBackClocksOfAnySize)
{
    position.setBoardFromFen("4k3/8/8/8/8/8/8/R3K3 w - - 300 200");
    play({ "a1a2", "e8e7" });
    EXPECT_EQ(position.halfMoveClock, 302);
    position.unmakeMove();
    position.unmakeMove();
    EXPECT_EQ(position.halfMoveClock, 300);
    EXPECT_EQ(position.toFen(), "4k3/8/8/8/8/8/8/R3K3 w - - 300 200");
}

TEST_P(PositionRules, DumpsTheBoardAndItsStatusLines)
{
    position.newGame(false);
    EXPECT_EQ(dumpLines(position),
        (std::vector<std::string> { "8 r n b q k b n r ", "7 p p p p p p p p ", "6 . . . . . . . . ",
            "5 . . . . . . . . ", "4 . . . . . . . . ", "3 . . . . . . . . ", "2 P P P P P P P P ",
            "1 R N B Q K B N R ", "  a b c d e f g h", "pW e0 cf15 w39 b39", "50m0 3r0 h0",
            "hashCode " + std::to_string(static_cast<int64_t>(position.hashKey)) }));

    play({ "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8" });
    const std::vector<std::string> lines = dumpLines(position);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[7], "1 R N B Q K B N R ");
    EXPECT_EQ(lines[10], "50m8 3r8 h8");
    EXPECT_EQ(lines[11], "hashCode " + std::to_string(static_cast<int64_t>(position.hashKey)));
    EXPECT_EQ(lines[12], "DRAW");

    position.setBoardFromFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    EXPECT_EQ(dumpLines(position)[9], "pW e4 cf0 w1 b1");
}

// How often each key was reached since the last set-up, counted the slow way.
int countedTimes(const std::vector<uint64_t>& reached, uint64_t key, const Position& position)
{
    uint64_t mask = position.repetitionTableLength() - 1;
    int count = 0;
    for (uint64_t other : reached)
        count += ((other ^ key) & mask & 0xFFFFFFFF) == 0;
    return count;
}

TEST_P(PositionRules, RepetitionCountersFollowMovesAndSetUps)
{
    // Long enough that the oldest counts move into the table and out again.
    const std::string shuffle = "g1f3 g8f6 f3g1 f6g8 ";
    std::vector<uint64_t> reached = { position.hashKey };
    for (int round = 0; round < 45; ++round)
        for (const char* move : { "g1f3", "g8f6", "f3g1", "f6g8" }) {
            position.drawn = false; // play on past the repetition draw
            ASSERT_TRUE(boardtest::play(position, generator, move));
            reached.push_back(position.hashKey);
            ASSERT_EQ(position.repetitionCount(position.hashKey), countedTimes(reached, position.hashKey, position));
        }
    EXPECT_EQ(position.repetitionCount(position.hashKey), 46);
    while (position.historySize() > 0) {
        position.unmakeMove();
        reached.pop_back();
        ASSERT_EQ(position.repetitionCount(position.hashKey), countedTimes(reached, position.hashKey, position));
    }
    EXPECT_EQ(position.repetitionCount(position.hashKey), 1);

    // Black to move and back gives the old key, counted once and alone.
    ASSERT_TRUE(boardtest::play(position, generator, "g1f3 g8f6 f3g1 f6g8"));
    EXPECT_EQ(position.repetitionCount(position.hashKey), 2);
    uint64_t key = position.hashKey;
    position.setSideToMove(1);
    position.setSideToMove(0);
    EXPECT_EQ(position.hashKey, key);
    EXPECT_EQ(position.repetitionCount(key), 1);
    ASSERT_TRUE(boardtest::play(position, generator, "g1f3"));
    EXPECT_EQ(position.repetitionCount(position.hashKey), 1);
}

INSTANTIATE_TEST_SUITE_P(Structures, PositionRules, testing::ValuesIn(boardStructures()), structureName);

// --- The repetition replay deciding alone -------------------------------------

// A position built for so many worker sets that its repetition table has one
// counter: every key shares it, and the replay alone tells repetitions.
class RepetitionReplay : public testing::TestWithParam<BoardStructure> {
protected:
    void playOn(std::initializer_list<const char*> moves)
    {
        for (const char* text : moves) {
            std::optional<Move> move = board.generator->findMove(text);
            ASSERT_TRUE(move) << text;
            position.makeMove(*move);
        }
    }

    Board board = GetParam().make(testConfig(), 1 << 20);
    Position& position = *board.position;
};

TEST_P(RepetitionReplay, ComparesSideEnPassantAndBoardButNotCastlingRights)
{
    ASSERT_EQ(position.repetitionTableLength(), 1u);

    // The start differs from the later positions in its castling rights only.
    position.setBoardFromFen("r3k3/8/8/8/8/8/8/R3K3 w Qq - 0 1");
    playOn({ "e1e2", "e8e7", "e2e1", "e7e8", "e1e2", "e8e7", "e2e1" });
    EXPECT_FALSE(position.drawn);
    playOn({ "e7e8" });
    EXPECT_TRUE(position.drawn);
    EXPECT_EQ(position.drawReason, DrawReason::REPETITION);

    // The position after the double step differs in its en-passant file.
    position.newGame(false);
    playOn({ "e2e4", "g8f6", "e4e5", "d7d5", "g1f3", "b8c6", "f3g1", "c6b8", "g1f3", "b8c6", "f3g1" });
    EXPECT_FALSE(position.drawn);
    playOn({ "c6b8" });
    EXPECT_FALSE(position.drawn);
    // The position after g1f3 stood twice before, both times without an en-passant file.
    playOn({ "g1f3" });
    EXPECT_TRUE(position.drawn);
}

// An edit starts a new record but keeps the reversible plies: the replay
// then stops at the first move of the history.
TEST_P(RepetitionReplay, WalksNoFurtherBackThanTheHistory)
{
    position.newGame(false);
    playOn({ "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6" });
    position.setField(0, 2, '.', false);
    ASSERT_EQ(position.historySize(), 0);
    ASSERT_EQ(position.reversiblePlies, 6);
    playOn({ "f3g1", "f6g8" });
    EXPECT_EQ(position.reversiblePlies, 8);
    EXPECT_FALSE(position.drawn);
    EXPECT_EQ(position.consistencyProblem(), "");
}

INSTANTIATE_TEST_SUITE_P(Structures, RepetitionReplay, testing::ValuesIn(boardStructures()), structureName);

// --- The mailboxes' own numbering and checks ---------------------------------

uint8_t* squareCodes(Position& position)
{
    if (auto* classic = dynamic_cast<ClassicBoardPosition*>(&position))
        return classic->squareCodes;
    if (auto* extended = dynamic_cast<ExtendedBoardPosition*>(&position))
        return extended->squareCodes;
    return nullptr;
}

class MailboxPosition : public StructureTest { };

TEST_P(MailboxPosition, PrintsAnInconsistentBoardWithoutComplaint)
{
    position.setBoardFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    // A queen put on d4 behind the books' back.
    uint8_t* codes = squareCodes(position);
    ASSERT_NE(codes, nullptr);
    const int d4 = position.squareOf(3, 3);
    codes[d4] = 0x15;
    EXPECT_NE(position.consistencyProblem(), "");
    const std::vector<std::string> lines = dumpLines(position);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[4], "4 . . . Q . . . . ");
    EXPECT_EQ(lines[9], "pW e0 cf0 w0 b0");
    codes[d4] = 0;
    EXPECT_EQ(position.consistencyProblem(), "");
}

// A move whose men or kind are not the board's would reach outside the
// tables (a bit-board code, a castling away from home): refused untouched.
TEST_P(MailboxPosition, RefusesAMoveThatDoesNotFitTheBoard)
{
    position.setBoardFromFen("4k3/8/8/3p4/4P3/8/8/R3K2R w KQ - 0 1");
    const std::string fen = position.toFen();
    std::optional<Move> capture = generator.findMove("e4d5");
    std::optional<Move> castling = generator.findMove("e1g1");
    ASSERT_TRUE(capture && castling);
    std::vector<Move> misfits;
    misfits.push_back(*capture);
    misfits.back().captured = 9; // the bit board's Black pawn
    misfits.push_back(*capture);
    misfits.back().kind = MoveKind::PROMOTION;
    misfits.back().promotion = 0x25;
    misfits.push_back(*castling);
    misfits.back().fromSquare = static_cast<int16_t>(position.squareOf(5, 0)); // f1: no king there
    misfits.push_back(*castling);
    misfits.back().kind = MoveKind::ORDINARY;
    for (const Move& misfit : misfits) {
        EXPECT_THROW(position.makeMove(misfit), std::invalid_argument) << misfit.toString();
        EXPECT_EQ(position.toFen(), fen);
        EXPECT_EQ(position.historySize(), 0);
    }
    EXPECT_EQ(position.consistencyProblem(), "");
}

INSTANTIATE_TEST_SUITE_P(Mailboxes, MailboxPosition, testing::ValuesIn(mailboxStructures()), structureName);

TEST(ExtendedBoardPosition, NumbersSquaresInsideItsGuards)
{
    testsupport::InWorkDir cwd;
    auto tables = distinctTables(12, 16);
    ExtendedBoardPosition position(*tables, testConfig(), 1, false);
    EXPECT_EQ(position.squareOf(0, 0), 36);
    EXPECT_EQ(position.squareOf(7, 7), 155);
    EXPECT_EQ(position.kingSquares[0], 40);
    EXPECT_EQ(position.kingSquares[1], 152);

    // Walks off the board meet a guard square at once.
    position.clear(false);
    for (int guard : { 35, 20, 156, 171 })
        EXPECT_TRUE(ExtendedBoardPosition::guardSquares[guard]) << guard;
    EXPECT_EQ(position.firstManInDirection(36, -1), -1);
    EXPECT_EQ(position.firstManInDirection(36, -16), -1);
    EXPECT_EQ(position.firstManInDirection(155, 1), -1);
    EXPECT_EQ(position.firstManInDirection(155, 16), -1);

    position.setField(4, 1, 'P', true);
    EXPECT_EQ(position.squareCodes[56], 17);
    EXPECT_EQ(position.pawnsPerFile[0][8], 1);
    EXPECT_NE(cwd.log().find("setfield e 2 P\n"), std::string::npos);

    // The king test looks from the square asked about.
    position.setBoardFromFen("8/8/8/8/8/8/6k1/K7 w - - 0 1");
    EXPECT_TRUE(position.isAttacked(position.squareOf(5, 0)));
    EXPECT_FALSE(position.isAttacked(position.squareOf(4, 0)));
}

TEST(ExtendedBoardPosition, KeepsTheEnPassantColumn)
{
    testsupport::InWorkDir cwd;
    auto tables = distinctTables(12, 16);
    ExtendedBoardPosition position(*tables, testConfig(), 1, false);
    ExtendedBoardMoveGenerator generator(position);
    position.setBoardFromFen("4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1");
    position.makeMove(*generator.findMove("e2e4"));
    EXPECT_EQ(position.epFile, 8);
    EXPECT_EQ(position.enPassantFile(), 4);
    EXPECT_EQ(position.toFen(), "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1");
    EXPECT_EQ(position.consistencyProblem(), "");
    position.unmakeMove();
    position.setField(3, 3, '.', false);
    position.makeMove(*generator.findMove("e2e4"));
    EXPECT_EQ(position.epFile, -1);
    EXPECT_EQ(position.toFen(), "4k3/8/8/8/4P3/8/8/4K3 b - - 0 1");
}

} // namespace
