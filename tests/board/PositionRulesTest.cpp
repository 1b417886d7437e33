// Rules of make, unmake, the draws and the set-ups that every board structure
// must keep alike, and the few facts of the mailboxes' own numbering.
#include "BitBoardMoveGenerator.h"
#include "BitBoardPosition.h"
#include "BoardStructures.h"
#include "ClassicBoardMoveGenerator.h"
#include "ClassicBoardPosition.h"
#include "ExtendedBoardMoveGenerator.h"
#include "ExtendedBoardPosition.h"
#include "Main.h"
#include "MorvainProcess.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace boardtest;

namespace {

// The fixture takes names instead of structures as its parameter, so the mailbox tests further
// down can pick their two by plain text.
std::vector<std::string> structureNames()
{
    std::vector<std::string> names;
    for (const BoardStructure& structure : boardStructures())
        names.push_back(structure.name);
    return names;
}

class PositionRules : public testing::TestWithParam<std::string> {
protected:
    // Static because it runs while the members are still being initialised; it relies on nothing
    // but the test parameter.
    static Board makeBoard()
    {
        for (const BoardStructure& structure : boardStructures())
            if (structure.name == GetParam())
                return structure.make(testConfig());
        // A misspelt name in an instantiation ends here instead of running the test on some other
        // structure.
        throw std::invalid_argument("no structure " + GetParam());
    }

    // Each text is looked up in the position reached so far, so an illegal step is reported with
    // its FEN. A failed assertion leaves this helper only, and the calling test goes on.
    void play(std::initializer_list<const char*> moves)
    {
        for (const char* text : moves) {
            std::optional<Move> move = generator.findMove(text);
            ASSERT_TRUE(move) << text << " in " << position.toFen();
            position.makeMove(*move);
            // Checking after each move names the first one that upsets the books, not just the end
            // of the sequence.
            ASSERT_EQ(position.consistencyProblem(), "") << "after " << text;
        }
    }

    std::vector<std::string> dump()
    {
        // The interface mode is shared by the whole program, so it is put back after the capture
        // and later tests find it as it was.
        const InterfaceMode saved = Main::interfaceMode();
        Main::setInterfaceMode(InterfaceMode::TEXT);
        testing::internal::CaptureStdout();
        position.dump();
        std::string out = testing::internal::GetCapturedStdout();
        Main::setInterfaceMode(saved);
        return testsupport::lines(out);
    }

    // The declaration order matters: the two references below are bound to objects that this
    // member owns, so it must be initialised first.
    Board board = makeBoard();
    Position& position = *board.position;
    MoveGenerator& generator = *board.generator;
};

TEST_P(PositionRules, CountsMenOfEachSide)
{
    position.newGame(false);
    EXPECT_EQ(position.pieceCount(0), 16);
    EXPECT_EQ(position.pieceCount(1), 16);
    // The capture on d5 takes one man from Black and leaves White's count alone; the 16 at the
    // start includes the king.
    play({ "e2e4", "d7d5", "e4d5" });
    EXPECT_EQ(position.pieceCount(0), 16);
    EXPECT_EQ(position.pieceCount(1), 15);
}

TEST_P(PositionRules, DrawsTheThirdRepetitionWithinTheReversiblePlies)
{
    position.newGame(false);
    // The starting position counts as the first occurrence, so four knight moves bring the second
    // and eight the third.
    play({ "g1f3", "g8f6", "f3g1", "f6g8" });
    EXPECT_FALSE(position.drawn);
    play({ "g1f3", "g8f6", "f3g1", "f6g8" });
    EXPECT_TRUE(position.drawn);
    EXPECT_EQ(position.drawReason, DrawReason::REPETITION);

    // A pawn move in between starts the count again.
    position.newGame(false);
    // The position after e7e6 is the new first occurrence. It stands a second time after the next
    // four plies, and the two moves that end this line leave it one round short.
    play({ "g1f3", "g8f6", "f3g1", "f6g8", "e2e3", "e7e6", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6" });
    EXPECT_FALSE(position.drawn);
    play({ "f3g1", "f6g8" });
    EXPECT_TRUE(position.drawn);

    // The position after the double step differs in its en-passant file.
    position.newGame(false);
    // After d7d5 White could take on d6, so that position carries an en-passant file. The same men
    // stand there again after plies 8 and 12, without the file, which makes two equal positions
    // and not three.
    play({ "e2e4", "g8f6", "e4e5", "d7d5", "g1f3", "b8c6", "f3g1", "c6b8", "g1f3", "b8c6", "f3g1", "c6b8" });
    EXPECT_FALSE(position.drawn);
    // The draw already arises at g1f3, the third time that position stands; the remaining moves
    // show that play may go on and that c6b8 completes a third occurrence too.
    play({ "g1f3", "b8c6", "f3g1", "c6b8" });
    EXPECT_TRUE(position.drawn);
}

TEST_P(PositionRules, DrawsByTheFiftyMoveRuleAndBareMaterial)
{
    position.setBoardFromFen("4k3/8/8/8/8/8/8/R3K3 w - - 99 80");
    // A quiet rook move takes the clock from 99 to 100 half-moves, the fifty full moves of the
    // rule.
    play({ "a1a2" });
    EXPECT_TRUE(position.drawn);
    EXPECT_EQ(position.drawReason, DrawReason::FIFTY_MOVES);

    // A knight alone cannot win, but the pawn on c2 still can, so this material is no draw until
    // the king has taken the pawn in the second line.
    position.setBoardFromFen("4k3/8/8/8/8/8/2p5/1N2K3 w - - 0 1");
    play({ "b1c3" });
    EXPECT_FALSE(position.drawn);
    position.setBoardFromFen("4k3/8/8/8/8/8/2p5/1N2K3 w - - 0 1");
    play({ "e1d2", "e8d7", "d2c2" });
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
    // Leaving the drawn position by a new move changes the draw state, so the undo has to bring
    // back both the flag and its reason.
    play({ "b1c3" });
    position.unmakeMove();
    EXPECT_TRUE(position.drawn);
    EXPECT_EQ(position.drawReason, DrawReason::REPETITION);
    MoveList legal;
    generator.generateMoves(legal, false, false, true);
    // Sixteen pawn moves and four knight moves: a drawn position still lists its legal moves.
    EXPECT_EQ(legal.size(), 20);
    EXPECT_TRUE(position.drawn);
    EXPECT_EQ(position.drawReason, DrawReason::REPETITION);
    // Now the eighth ply is gone, and the position after the second f3g1 has stood just twice.
    position.unmakeMove();
    EXPECT_FALSE(position.drawn);
    EXPECT_EQ(position.consistencyProblem(), "");
}

TEST_P(PositionRules, LosesCastlingRightsWhenAnythingLeavesOrReachesAHomeSquare)
{
    struct Case {
        const char* fen;
        std::initializer_list<const char*> moves;
        int rights;
    };
    // The rights are bits: 1 and 2 are White's king and queen side, 4 and 8 Black's. With a1a8
    // White's rook leaves a1 and Black's is taken on a8, so 2 and 8 go and 1 | 4 stays. A rook
    // that returns, as in a8a7 and a7a8, does not regain its right.
    const Case cases[] = {
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", { "a1a8" }, 1 | 4 },
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", { "h1h8" }, 2 | 8 },
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", { "e1d1" }, 4 | 8 },
        { "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", { "e1g1" }, 4 | 8 },
        { "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", { "e8c8" }, 1 | 2 },
        { "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", { "a8a7", "a1a2", "a7a8" }, 1 | 4 },
        { "r3k2r/8/8/8/8/6n1/8/R3K2R b KQkq - 0 1", { "g3f5" }, 15 },
        { "r3k2r/8/8/8/8/8/8/R3K1NR b KQkq - 0 1", { "h8h1" }, 2 | 8 },
        { "r3k2r/8/8/8/8/8/5n2/R3K2R b KQkq - 0 1", { "f2h1" }, 2 | 4 | 8 },
    };
    for (const Case& c : cases) {
        position.setBoardFromFen(c.fen);
        play(c.moves);
        EXPECT_EQ(position.castlingRights, c.rights) << c.fen;
        // Undoing down to an empty history must give the whole FEN again, the rights and both
        // clocks included.
        while (position.historySize() > 0)
            position.unmakeMove();
        EXPECT_EQ(position.toFen(), c.fen);
    }
}

// Every set-up starts a new game record and keeps only what the board supports.
TEST_P(PositionRules, SetUpsStartANewRecord)
{
    position.newGame(false);
    play({ "e2e4", "e7e5", "g1f3", "b8c6" });
    // Four plies were played, so White is to move; handing the move to Black clears the history,
    // and the four plies go into the base that numbers later moves.
    position.setSideToMove(1);
    EXPECT_EQ(position.historySize(), 0);
    EXPECT_EQ(position.plyBase, 4);
    EXPECT_FALSE(position.fromStartPosition);
    EXPECT_EQ(position.setupFen, position.toFen());
    // Positions of the old record no longer count; the edited one is its own first occurrence.
    EXPECT_EQ(position.repetitionCount(position.hashKey), 1);
    play({ "c6d4" });
    // One more ply came after the previous set-up, hence a base of 5. The flag kept is White's
    // king side, which the removal of the h1 rook below then takes away.
    position.setCastlingFlags(1);
    EXPECT_EQ(position.historySize(), 0);
    EXPECT_EQ(position.plyBase, 5);
    EXPECT_EQ(position.setupFen, position.toFen());

    // Rights without king and rook at home are dropped; so is an
    // en-passant file no double step can have left.
    position.setField(7, 0, '.', false);
    EXPECT_EQ(position.castlingRights, 0);
    EXPECT_THROW(position.setEnPassantFile(0), std::invalid_argument);
    EXPECT_EQ(position.enPassantFile(), -1);
    position.setBoardFromFen("4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1");
    position.setEnPassantFile(3);
    // With White to move, the Black pawn on d5 may just have come from d7 and e5 can take it, so
    // the file is accepted and shown as d6.
    EXPECT_EQ(position.toFen(), "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    EXPECT_EQ(position.setupFen, position.toFen());
    // Square d5 is emptied, and without the pawn that made the double step the en-passant file
    // must go as well.
    position.setField(3, 4, '.', false);
    EXPECT_EQ(position.enPassantFile(), -1);
    EXPECT_EQ(position.consistencyProblem(), "");
}

TEST_P(PositionRules, RemovingAKingLeavesNoKingSquare)
{
    position.newGame(false);
    position.setField(4, 7, '.', false);
    // A king square of -1 means no king; the check test has to cope with it and must not use it as
    // an index.
    EXPECT_EQ(position.kingSquares[1], -1);
    EXPECT_FALSE(position.isInCheck());
    EXPECT_NE(position.playabilityProblem(), "");
    MoveList list;
    // Legal generation refuses an unplayable board by throwing, while the playability text above
    // lets a caller ask beforehand.
    EXPECT_THROW(generator.generateMoves(list, false, false, false), std::runtime_error);
    position.setField(2, 5, 'k', false);
    EXPECT_EQ(position.kingSquares[1], position.squareOf(2, 5));
    EXPECT_EQ(position.consistencyProblem(), "");
}

// A pawn on a first or last rank makes a board that cannot be played; it
// has no moves and no generator or test reaches past the board from it.
TEST_P(PositionRules, PawnsOnTheOuterRanksAreRefusedForPlay)
{
    EXPECT_THROW(position.setBoardFromFen("P3k3/8/8/8/8/8/8/4K2p w - - 0 1"), std::invalid_argument);
    position.setBoardFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    // Editing single squares accepts what the FEN reader refuses. The four corners give each side
    // a pawn on its first and its last rank, and both also touch an edge file.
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
            // Asking for pseudo-legal moves gets past the playability check, so the generator
            // really meets these pawns. Bit 0 of the counter selects captures only and bit 1 the
            // scores, giving the four combinations.
            generator.generateMoves(list, flags & 1, true, flags & 2);
            for (const Move& move : list)
                EXPECT_EQ(position.pieceCharAt(move.fromFile(), move.fromRank()) & ~32, 'K') << move.toString();
        }
        // The answers do not matter here; the calls make the attack test look outward from every
        // square, the corners included. The low three bits are the file and the rest the rank: 13
        // is file 5, rank 1, thus f2.
        for (int square = 0; square < 64; ++square)
            position.isAttacked(position.squareOf(square & 7, square >> 3));
    }
    EXPECT_EQ(position.consistencyProblem(), "");
}

TEST_P(PositionRules, RefusesAMoveOfAnotherLayoutAndATakeBackOfNothing)
{
    position.newGame(false);
    const std::string fen = position.toFen();
    const uint64_t key = position.hashKey;
    // Both moves are e2e4, each in its own numbering, and carry the position's own key, so the
    // layout is what must cause the refusal.
    const ExtendedBoardMove extended(56, 88, 0, 0, -1, 15, 0, 0, key, 0);
    const ClassicBoardMove classic(12, 28, 0, 0, -1, 15, 0, 0, key, 0);
    const Move& foreign = position.layout() == SquareLayout::EIGHT_BY_EIGHT ? static_cast<const Move&>(extended)
                                                                            : static_cast<const Move&>(classic);
    EXPECT_THROW(position.makeMove(foreign), std::invalid_argument);
    // The refused move must not have entered the history, so there is still nothing to take back.
    EXPECT_THROW(position.unmakeMove(), std::logic_error);
    EXPECT_EQ(position.toFen(), fen);
    EXPECT_EQ(position.hashKey, key);
    EXPECT_EQ(position.consistencyProblem(), "");
}

// The clocks outgrow a byte in a game played on past an unclaimed draw.
TEST_P(PositionRules, TakesBackClocksOfAnySize)
{
    position.setBoardFromFen("4k3/8/8/8/8/8/8/R3K3 w - - 300 200");
    // The clock passes 255 in both directions, so a move record that kept its old value in one
    // byte could not restore 300.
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
    play({ "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8" });
    const std::vector<std::string> lines = dump();
    // Eight ranks, the file letters and three status lines make 12; the thirteenth appears because
    // the game is drawn.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "8 r n b q k b n r ");
    EXPECT_EQ(lines[7], "1 R N B Q K B N R ");
    EXPECT_EQ(lines[8], "  a b c d e f g h");
    // Each side's 39 is 8 pawns at 1, four minor pieces at 3, two rooks at 5 and a queen at 9; the
    // king adds nothing.
    EXPECT_EQ(lines[9], "pW e0 cf15 w39 b39");
    EXPECT_EQ(lines[10], "50m8 3r8 h8");
    // The key is printed as a signed number, so one with its top bit set shows as negative.
    EXPECT_EQ(lines[11], "hashCode " + std::to_string(static_cast<int64_t>(position.hashKey)));
    EXPECT_EQ(lines[12], "DRAW");

    position.setBoardFromFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    // Files are printed from 1, so the d-file reads e4 and e0 means no en-passant file.
    EXPECT_EQ(dump()[9], "pW e4 cf0 w1 b1");
}

INSTANTIATE_TEST_SUITE_P(Structures, PositionRules, testing::ValuesIn(structureNames()),
    [](const testing::TestParamInfo<std::string>& test) { return test.param; });

// --- The repetition replay deciding alone -----------------------------------

// Positions built for so many worker sets that their repetition table has
// one counter: every key shares it, and the replay alone tells repetitions.
std::vector<std::pair<std::string, Board>> oneCounterBoards()
{
    const ConfigFile config = testConfig();
    std::vector<std::pair<std::string, Board>> boards;
    auto add = [&](const std::string& name, auto make) {
        Board board;
        // The tables must have the shape of the board's numbering, 12 rows of 16 for the extended
        // board and 8 by 8 otherwise. They come before the position, which is built on them, and
        // the board holds them through a pointer, so moving it into the list leaves them in place.
        board.tables = distinctTables(name == "ExtendedBoard" ? 12 : 8, name == "ExtendedBoard" ? 16 : 8);
        make(board, config);
        boards.emplace_back(name, std::move(board));
    };
    add("BitBoard", [](Board& board, const ConfigFile& settings) {
        // The third argument is the number of worker sets, 1048576 here. The position stays in a
        // local of its concrete type first because the generator needs that type; handing the
        // pointer over afterwards does not move the object the generator was built on.
        auto position = std::make_unique<BitBoardPosition>(*board.tables, settings, 1 << 20, false);
        board.generator = std::make_unique<BitBoardMoveGenerator>(*position);
        board.position = std::move(position);
    });
    add("ClassicBoard", [](Board& board, const ConfigFile& settings) {
        auto position = std::make_unique<ClassicBoardPosition>(*board.tables, settings, 1 << 20, false);
        board.generator = std::make_unique<ClassicBoardMoveGenerator>(*position);
        board.position = std::move(position);
    });
    add("ExtendedBoard", [](Board& board, const ConfigFile& settings) {
        auto position = std::make_unique<ExtendedBoardPosition>(*board.tables, settings, 1 << 20, false);
        board.generator = std::make_unique<ExtendedBoardMoveGenerator>(*position);
        board.position = std::move(position);
    });
    return boards;
}

// Like the fixture's play, but for boards made outside it and without the consistency check after
// each move.
void playOn(Board& board, std::initializer_list<const char*> moves)
{
    for (const char* text : moves) {
        std::optional<Move> move = board.generator->findMove(text);
        ASSERT_TRUE(move) << text;
        board.position->makeMove(*move);
    }
}

TEST(RepetitionReplay, ComparesSideEnPassantAndBoardButNotCastlingRights)
{
    for (auto& [name, board] : oneCounterBoards()) {
        SCOPED_TRACE(name);
        Position& position = *board.position;
        // The rest of this test proves something about the replay only while all keys fall on this
        // single counter.
        ASSERT_EQ(position.repetitionTableLength(), 1u);

        // The start differs from the later positions in its castling rights only.
        position.setBoardFromFen("r3k3/8/8/8/8/8/8/R3K3 w Qq - 0 1");
        // Seven plies stop one short: the kings have been home together at the start and after ply
        // 4. The next move makes it three, and the start counts although both sides could still
        // castle then.
        playOn(board, { "e1e2", "e8e7", "e2e1", "e7e8", "e1e2", "e8e7", "e2e1" });
        EXPECT_FALSE(position.drawn);
        playOn(board, { "e7e8" });
        EXPECT_TRUE(position.drawn);
        EXPECT_EQ(position.drawReason, DrawReason::REPETITION);

        // The position after the double step differs in its en-passant file.
        position.newGame(false);
        playOn(board, { "e2e4", "g8f6", "e4e5", "d7d5", "g1f3", "b8c6", "f3g1", "c6b8", "g1f3", "b8c6", "f3g1" });
        EXPECT_FALSE(position.drawn);
        // The men now stand as after d7d5 for the third time, but that first time had the d-file
        // open to en passant, so two equal positions remain.
        playOn(board, { "c6b8" });
        EXPECT_FALSE(position.drawn);
        // The position after g1f3 stood twice before, both times without an en-passant file.
        playOn(board, { "g1f3" });
        EXPECT_TRUE(position.drawn);
    }
}

// An edit starts a new record but keeps the reversible plies: the replay
// then stops at the first move of the history.
TEST(RepetitionReplay, WalksNoFurtherBackThanTheHistory)
{
    for (auto& [name, board] : oneCounterBoards()) {
        SCOPED_TRACE(name);
        Position& position = *board.position;
        position.newGame(false);
        playOn(board, { "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6" });
        // Square a3 is already empty, so the edit leaves the board as it was and merely clears the
        // history.
        position.setField(0, 2, '.', false);
        ASSERT_EQ(position.historySize(), 0);
        ASSERT_EQ(position.reversiblePlies, 6);
        // These moves bring the starting position for the third time over the whole game, but the
        // record now holds two plies while the counter says 8. Walking back by the counter alone
        // would run past the first stored move.
        playOn(board, { "f3g1", "f6g8" });
        EXPECT_EQ(position.reversiblePlies, 8);
        EXPECT_FALSE(position.drawn);
        EXPECT_EQ(position.consistencyProblem(), "");
    }
}

// --- The mailboxes' own numbering and checks --------------------------------

uint8_t* squareCodes(Position& position)
{
    if (auto* classic = dynamic_cast<ClassicBoardPosition*>(&position))
        return classic->squareCodes;
    if (auto* extended = dynamic_cast<ExtendedBoardPosition*>(&position))
        return extended->squareCodes;
    return nullptr;
}

// A separate name for the same fixture, so that the tests below can be instantiated for the two
// mailboxes alone.
class MailboxPosition : public PositionRules { };

TEST_P(MailboxPosition, PrintsAnInconsistentBoardWithoutComplaint)
{
    position.setBoardFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    // A queen put on d4 behind the books' back.
    uint8_t* codes = squareCodes(position);
    ASSERT_NE(codes, nullptr);
    const int d4 = position.squareOf(3, 3);
    // Writing the code directly skips the counts and sums that an ordinary edit keeps up to date,
    // which is the mismatch the check must report.
    codes[d4] = 0x15;
    EXPECT_NE(position.consistencyProblem(), "");
    const std::vector<std::string> lines = dump();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[4], "4 . . . Q . . . . ");
    // The board lines show the queen while the material still reads 0, since the dump prints the
    // stored sums and does not count again.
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
    // A mailbox codes this pawn as 0x21, so the captured man named here is not the one standing on
    // d5.
    misfits.back().captured = 9; // the bit board's Black pawn
    misfits.push_back(*capture);
    misfits.back().kind = MoveKind::PROMOTION;
    // 0x25 is a Black queen, and the move is a White pawn's from e4 to d5, so neither the colour
    // nor the rank allows the promotion.
    misfits.back().promotion = 0x25;
    misfits.push_back(*castling);
    misfits.back().fromSquare = static_cast<int16_t>(position.squareOf(5, 0)); // f1: no king there
    misfits.push_back(*castling);
    // A king's step of two files passes only as castling; as an ordinary move it would leave the
    // rook behind.
    misfits.back().kind = MoveKind::ORDINARY;
    for (const Move& misfit : misfits) {
        // The refusal has to come before the first change, so after each misfit the FEN and the
        // history are compared with the untouched state.
        EXPECT_THROW(position.makeMove(misfit), std::invalid_argument) << misfit.toString();
        EXPECT_EQ(position.toFen(), fen);
        EXPECT_EQ(position.historySize(), 0);
    }
    EXPECT_EQ(position.consistencyProblem(), "");
}

INSTANTIATE_TEST_SUITE_P(Mailboxes, MailboxPosition, testing::Values("ClassicBoard", "ExtendedBoard"),
    [](const testing::TestParamInfo<std::string>& test) { return test.param; });

// Runs a test inside a fresh directory, for the log it writes.
class InWorkDir {
public:
    InWorkDir()
        : previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir.path());
    }
    // The destructor body runs before the members are destroyed, so the process has left the
    // directory by the time dir goes.
    ~InWorkDir() { std::filesystem::current_path(previous); }
    // The current directory belongs to the whole process, so a copy would set it back a second
    // time, at some later moment.
    InWorkDir(const InWorkDir&) = delete;
    InWorkDir& operator=(const InWorkDir&) = delete;

    testsupport::WorkDir dir;

private:
    std::filesystem::path previous;
};

TEST(ExtendedBoardPosition, NumbersSquaresInsideItsGuards)
{
    // This comes before the position, so that whatever it logs lands in the fresh directory.
    InWorkDir cwd;
    auto tables = distinctTables(12, 16);
    ExtendedBoardPosition position(*tables, testConfig(), 1, false);
    // Two guard rows of 16 and four guard columns lie before a1, so a square is 36 + file + 16 *
    // rank: h8 is 36 + 7 + 112 = 155, and e8 is 152.
    EXPECT_EQ(position.squareOf(0, 0), 36);
    EXPECT_EQ(position.squareOf(7, 7), 155);
    EXPECT_EQ(position.kingSquares[0], 40);
    EXPECT_EQ(position.kingSquares[1], 152);

    // Walks off the board meet a guard square at once.
    position.clear(false);
    // These are the neighbours of two corners: 35 and 20 lie left of and below a1, 156 and 171
    // right of and above h8.
    for (int guard : { 35, 20, 156, 171 })
        EXPECT_TRUE(ExtendedBoardPosition::guardSquares[guard]) << guard;
    EXPECT_EQ(position.firstManInDirection(36, -1), -1);
    EXPECT_EQ(position.firstManInDirection(36, -16), -1);
    EXPECT_EQ(position.firstManInDirection(155, 1), -1);
    EXPECT_EQ(position.firstManInDirection(155, 16), -1);

    // The last argument asks for the log line read below, which gives the square as file letter
    // and rank number. The code 17 is 0x11, a White pawn, counted in column 8 because the e-file
    // is 4 + 4.
    position.setField(4, 1, 'P', true);
    EXPECT_EQ(position.squareCodes[56], 17);
    EXPECT_EQ(position.pawnsPerFile[0][8], 1);
    EXPECT_NE(cwd.dir.read("Morvain.log").find("setfield e 2 P\n"), std::string::npos);

    // The king test looks from the square asked about.
    position.setBoardFromFen("8/8/8/8/8/8/6k1/K7 w - - 0 1");
    // The king on g2 reaches f1 but not e1. White's own king stands on a1, so an answer worked out
    // from there would be wrong for f1.
    EXPECT_TRUE(position.isAttacked(position.squareOf(5, 0)));
    EXPECT_FALSE(position.isAttacked(position.squareOf(4, 0)));
}

TEST(ExtendedBoardPosition, KeepsTheEnPassantColumn)
{
    InWorkDir cwd;
    auto tables = distinctTables(12, 16);
    ExtendedBoardPosition position(*tables, testConfig(), 1, false);
    ExtendedBoardMoveGenerator generator(position);
    position.setBoardFromFen("4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1");
    position.makeMove(*generator.findMove("e2e4"));
    // The stored file is the column in the 16-wide numbering, 4 + 4 for e, while enPassantFile()
    // gives the plain file 4.
    EXPECT_EQ(position.epFile, 8);
    EXPECT_EQ(position.enPassantFile(), 4);
    EXPECT_EQ(position.toFen(), "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1");
    EXPECT_EQ(position.consistencyProblem(), "");
    position.unmakeMove();
    // With the Black pawn gone from d4 nothing could capture on e3, so the same double step leaves
    // no en-passant file.
    position.setField(3, 3, '.', false);
    position.makeMove(*generator.findMove("e2e4"));
    EXPECT_EQ(position.epFile, -1);
    EXPECT_EQ(position.toFen(), "4k3/8/8/8/4P3/8/8/4K3 b - - 0 1");
}

} // namespace
