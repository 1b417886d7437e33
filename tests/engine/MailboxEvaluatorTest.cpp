// The mailbox evaluators against each other and against the bit-board
// evaluator with its attack terms off, on the positions of random games and
// on edited boards, built through the Game's factory.
#include "GameTestSupport.h"

#include "ClassicBoardEvaluator.h"
#include "Evaluator.h"
#include "ExtendedBoardEvaluator.h"

#include <random>

using gametest::InWorkDir;
using gametest::makeGame;

namespace {

const char* const structures[3] = { "BitBoard", "ClassicBoard", "ExtendedBoard" };

// The shipped evaluation without the bit board's attack terms, the lazy exit
// or the random term, with some settings changed.
std::map<std::string, std::string> settings(const char* structure, std::map<std::string, std::string> changes = {})
{
    changes.emplace("BoardStructure", structure);
    changes.emplace("Evaluator.BitBoard.UseAdvanceStrategyAnalyse", "false");
    changes.emplace("Evaluator.LazyEval", "false");
    changes.emplace("Evaluator.MaxRandomValue", "0");
    return changes;
}

struct ThreeGames {
    explicit ThreeGames(const std::map<std::string, std::string>& changes = {})
    {
        for (const char* structure : structures)
            games.push_back(makeGame(1, settings(structure, changes)));
    }

    void setBoardFromFen(const std::string& fen)
    {
        for (auto& game : games)
            game->setBoardFromFen(fen);
    }
    void setField(int file, int rank, char piece)
    {
        for (auto& game : games)
            game->setField(file, rank, piece);
    }
    void play(const std::string& text)
    {
        for (auto& game : games) {
            std::optional<Move> move = game->getMoveGenerator(0).findMove(text);
            ASSERT_TRUE(move) << text;
            game->makeMove(*move);
        }
    }
    int evaluate(int i) { return games[i]->getEvaluator(0).evaluateFullWindow(); }

    std::vector<std::unique_ptr<Game>> games;
};

// Every structure scores the position alike; the mailboxes always, the bit
// board when its scaled protecting awards are positive.
testing::AssertionResult allAgree(ThreeGames& three)
{
    const int bit = three.evaluate(0), classic = three.evaluate(1), extended = three.evaluate(2);
    if (bit == classic && classic == extended)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << three.games[0]->getPosition(0).toFen() << ": BitBoard " << bit
                                       << ", ClassicBoard " << classic << ", ExtendedBoard " << extended;
}

TEST(MailboxEvaluators, AgreeWithEachOtherAndTheBitBoardThroughRandomGames)
{
    InWorkDir cwd;
    // The shipped awards, and large ones that are positive even in the opening.
    for (const std::map<std::string, std::string>& changes : { std::map<std::string, std::string> {},
             { { "Evaluator.PawnsAnalyse.KingProtectingPawnAtEndOrAfterCastlingAward", "64" },
                 { "Evaluator.PawnsAnalyse.KingNearPawnAtEndOrAfterCastlingAward", "40" },
                 { "Evaluator.PawnsAnalyse.FreePawnMaxAward", "160" } } }) {
        ThreeGames three(changes);
        std::mt19937 random(5);
        const char* fens[] = { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
            "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
            "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
            "K7/1P6/P7/8/8/8/6pp/6nk b - - 0 1" };
        for (const char* fen : fens) {
            three.setBoardFromFen(fen);
            for (int ply = 0; ply < 80; ++ply) {
                ASSERT_TRUE(allAgree(three));
                MoveList legal;
                three.games[0]->getMoveGenerator(0).generateMoves(legal, false, false, false);
                if (legal.empty())
                    break;
                three.play(legal[static_cast<int>(random() % legal.size())].toString());
            }
        }
    }
}

// Boards that cannot be played are scored too (the console's "eval"): a
// missing king, pawns on the outer ranks.
TEST(MailboxEvaluators, ScoreEditedBoardsAlike)
{
    InWorkDir cwd;
    ThreeGames three;
    three.setBoardFromFen("4k3/pp6/8/8/8/8/PP6/4K3 w - - 0 1");
    three.setField(4, 7, '.');
    EXPECT_TRUE(allAgree(three));
    three.setField(0, 0, 'P');
    three.setField(7, 7, 'P');
    three.setField(0, 7, 'p');
    three.setField(3, 0, 'p');
    EXPECT_TRUE(allAgree(three));
    three.setField(4, 0, '.');
    EXPECT_TRUE(allAgree(three));
}

// A protecting award that scales to 0 or less switches the whole shelter
// off on the mailboxes, the near pawns' part included; the bit board still
// counts the near pawns.
TEST(MailboxEvaluators, DropTheShelterWithoutAPositiveProtectingAward)
{
    InWorkDir cwd;
    auto score = [](const char* structure, const char* nearAward, bool castle) {
        std::unique_ptr<Game> game = makeGame(1,
            settings(structure,
                { { "Evaluator.PawnsAnalyse.KingProtectingPawnAtEndOrAfterCastlingAward", "0" },
                    { "Evaluator.PawnsAnalyse.KingNearPawnAtEndOrAfterCastlingAward", nearAward } }));
        game->setBoardFromFen("4k3/8/8/8/8/8/4P3/4K2R w K - 0 1");
        if (castle)
            game->makeMove(*game->getMoveGenerator(0).findMove("e1g1"));
        return game->getEvaluator(0).evaluateFullWindow();
    };
    for (bool castle : { false, true }) {
        // The e2 pawn stands two files from the castled king; beside the uncastled one.
        EXPECT_EQ(score("ClassicBoard", "100", castle), score("ClassicBoard", "0", castle)) << castle;
        EXPECT_EQ(score("ExtendedBoard", "100", castle), score("ExtendedBoard", "0", castle)) << castle;
        EXPECT_EQ(score("ExtendedBoard", "100", castle), score("ClassicBoard", "100", castle)) << castle;
    }
    EXPECT_EQ(score("BitBoard", "100", true), score("BitBoard", "0", true) - 100);
}

TEST(MailboxEvaluators, LayTheirTablesInTheirOwnNumbering)
{
    InWorkDir cwd;
    std::unique_ptr<Game> classic = makeGame(1, settings("ClassicBoard"));
    std::unique_ptr<Game> extended = makeGame(1, settings("ExtendedBoard"));
    const PieceSquareTables& small = classic->getEvaluator(0).positionTables();
    const PieceSquareTables& large = extended->getEvaluator(0).positionTables();
    ASSERT_EQ(large.rows, 12);
    ASSERT_EQ(large.cols, 16);
    for (int side = 0; side < 2; ++side)
        for (int piece = 1; piece <= 7; ++piece)
            for (int square = 0; square < 192; ++square) {
                const int row = square >> 4, column = square & 15;
                const bool inside = row >= 2 && row <= 9 && column >= 4 && column <= 11;
                const int expected = inside ? small.at(side, piece, (column - 4) + 8 * (row - 2)) : 0;
                ASSERT_EQ(large.at(side, piece, square), expected) << side << " " << piece << " " << square;
            }
    EXPECT_NE(dynamic_cast<ClassicBoardEvaluator*>(&classic->getEvaluator(0)), nullptr);
    EXPECT_NE(dynamic_cast<ExtendedBoardEvaluator*>(&extended->getEvaluator(0)), nullptr);
}

// With every weight at the top of its range the evaluation still stays
// short of a mate, in every structure, for either side to move.
TEST(EvaluationBound, TheLargestWeightsStayShortOfAMate)
{
    InWorkDir cwd;
    std::map<std::string, std::string> largest { { "Evaluator.BitBoard.UseAdvanceStrategyAnalyse", "true" },
        { "Evaluator.MaxRandomValue", "10000" },
        { "Evaluator.Material.AdditionalDynamicMaterialScoreInPercent", "1000" },
        { "Evaluator.PawnsAnalyse.FreePawnMaxAward", "1000" } };
    for (const char* table :
        { "PawnScore", "KnightScore", "BishopScore", "RookScore", "QuenScore", "KingAtBeginScore", "KingAtEndScore" })
        for (int line = 1; line <= 8; ++line)
            largest["Evaluator.PositionTable." + std::string(table) + ".Line" + std::to_string(line)]
                = "{1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000}";
    for (const char* key : { "ProtectingPieceScore", "AttackingPieceScore", "AttackingNotProtectedPieceScore",
             "AttackingNonCenterFriendlyFieldScore", "AttackingNonCenterEnemyFieldScore",
             "AttackingCenterFriendlyFieldScore", "AttackingCenterEnemyFieldScore" })
        largest["Evaluator.BitBoard." + std::string(key)] = "1000";
    ThreeGames three(largest);
    for (const char* fen : { "k7/8/8/8/8/8/QQQQQQQQ/QQQQQQQK b - - 0 1", "kqqqqqqq/qqqqqqqq/8/8/8/8/8/K7 w - - 0 1" }) {
        three.setBoardFromFen(fen);
        for (int i = 0; i < 3; ++i) {
            const int score = three.evaluate(i);
            EXPECT_GE(score, -Evaluator::MAX_EVALUATION) << structures[i] << " " << fen;
            EXPECT_LE(score, Evaluator::MAX_EVALUATION) << structures[i] << " " << fen;
            EXPECT_LT(score, 0) << structures[i] << " " << fen;
        }
    }
}

} // namespace
