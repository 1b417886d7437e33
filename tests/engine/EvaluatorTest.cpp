/*
 * Tests the evaluator's base class: score formatting, the bounded random term, the piece-square
 * tables read from the configuration and the settings echoed at construction. A minimal subclass
 * adds no scoring of its own, so the results come from the base alone. Tests that need an instance
 * build a ConfigFile first and then an evaluator with a board shape, which decides how the tables
 * number their squares. A broken table line ends the process, so that case runs as a death test.
 */
#include "Evaluator.h"
#include "BoardStructures.h"
#include "MorvainProcess.h"

#include <gtest/gtest.h>

#include <set>

using namespace boardtest;

namespace {

// The base alone: evaluates to 0 plus the random term.
class BaseOnly final : public Evaluator {
public:
    BaseOnly(const ConfigFile& config, int rows, int cols)
        : Evaluator(config, rows, cols)
    {
    }
    int evaluate(int, int) override { return randomizedDifference(0, 0); }
    // Takes chosen totals so that a test can subtract the known difference and see the random term
    // alone: 70 and 20 give 50 plus that term.
    int difference(int white, int black) { return randomizedDifference(white, black); }
};

TEST(Evaluator, FormatsScoresAsPawnsWithTwoDecimals)
{
    // Small negative scores need their sign handled apart from the integer division, since -5 /
    // 100 is 0. INT32_MIN has no positive counterpart in 32 bits, so negating it as an int would
    // overflow.
    const std::pair<int, const char*> cases[] = {
        { 0, "0.00" },
        { -1, "-0.01" },
        { 99, "0.99" },
        { 150, "1.50" },
        { -5, "-0.05" },
        { -125, "-1.25" },
        { 30000, "300.00" },
        { -30000, "-300.00" },
        { INT32_MIN, "-21474836.48" },
    };
    for (const auto& [score, text] : cases)
        EXPECT_EQ(Evaluator::formatScore(score), text) << score;
}

TEST(Evaluator, RandomTermStaysWithinItsBound)
{
    ConfigFile config = testConfig();
    BaseOnly evaluator(config, 8, 8);
    // With each of these bounds the term is 0 on every draw.
    for (int bound : { 0, 1, -4 })
        for (int i = 0; i < 50; ++i) {
            evaluator.setMaxRandomValue(bound);
            EXPECT_EQ(evaluator.difference(70, 20), 50) << bound;
        }
    evaluator.setMaxRandomValue(3);
    std::set<int> seen;
    // The bound is exclusive on both sides, so 3 allows -2 to 2. Over 2000 draws, missing one of
    // five values is very unlikely.
    for (int i = 0; i < 2000; ++i)
        seen.insert(evaluator.difference(70, 20) - 50);
    EXPECT_EQ(seen, (std::set<int> { -2, -1, 0, 1, 2 }));
    EXPECT_EQ(evaluator.evaluateFullWindow() >= -2 && evaluator.evaluateFullWindow() <= 2, true);
}

TEST(Evaluator, TablesForWhiteAndMirroredForBlackInTheStructuresLayout)
{
    // Nine values for eight files: the first eight are used and the ninth is ignored.
    ConfigFile config
        = ConfigFile::fromText(configText({ { "Evaluator.PositionTable.RookScore.Line3", "[1,2, 3 ,4,5,6,7,8,9]" } }));
    // On the 12 by 16 board the real squares start at row 2, column 4, so a1 is 2 * 16 + 4 = 36.
    for (auto [rows, cols, a1] : { std::tuple { 8, 8, 0 }, std::tuple { 12, 16, 36 } }) {
        BaseOnly evaluator(config, rows, cols);
        const PieceSquareTables& tables = evaluator.positionTables();
        for (int file = 0; file < 8; ++file) {
            EXPECT_EQ(tables.at(0, 4, a1 + file + 2 * cols), file + 1); // White's rank 3
            // Black's table is flipped by rank but not by file, so the values still rise from the
            // a-file to the h-file.
            EXPECT_EQ(tables.at(1, 4, a1 + file + 5 * cols), file + 1); // Black's rank 6
        }
        // The shipped pawn table: White's rank 7 is worth 40, so is Black's rank 2.
        EXPECT_EQ(tables.at(0, 1, a1 + 6 * cols), 40);
        EXPECT_EQ(tables.at(1, 1, a1 + 1 * cols), 40);
        EXPECT_EQ(tables.at(0, 7, a1), -50);
        EXPECT_EQ(tables.at(0, 6, a1 + 7 + 7 * cols), -30);
        if (rows == 12) {
            // Nothing outside the real squares.
            for (int side = 0; side < 2; ++side)
                for (int square = 0; square < rows * cols; ++square) {
                    // Border squares give a file or rank below 0 or above 7. Square 155 gives 155
                    // % 16 - 4 = 7 and 155 / 16 - 2 = 7, which is h8.
                    int file = square % cols - 4, rank = square / cols - 2;
                    if (file >= 0 && file <= 7 && rank >= 0 && rank <= 7)
                        continue;
                    for (int piece = 0; piece < 8; ++piece)
                        ASSERT_EQ(tables.at(side, piece, square), 0) << square;
                }
            EXPECT_EQ(tables.at(0, 5, 155), -20); // White's h8 queen value, the last real square
        }
    }
}

TEST(Evaluator, EchoesTablesAndSettingsOnTheConsoleOnly)
{
    ConfigFile config = testConfig();
    {
        // This instance must be built before ConsoleCapture exists, while construction prints
        // nothing.
        testing::internal::CaptureStdout();
        BaseOnly quiet(config, 8, 8);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    ConsoleCapture console;
    BaseOnly shown(config, 8, 8);
    std::string text = console.text();
    // Rows are printed from rank 8 down, so the 40s of rank 7 come second.
    EXPECT_EQ(text.substr(0, text.find("\n\n") + 2),
        "Evaluator.PositionTable.PawnScore:\n0 0 0 0 0 0 0 0 \n40 40 40 40 40 40 40 40 \n"
        "10 10 20 30 30 20 10 10 \n5 5 10 25 25 10 5 5 \n0 0 0 20 20 0 0 0 \n5 -5 -10 0 0 -10 -5 5 \n"
        "5 10 10 -20 -20 10 10 5 \n0 0 0 0 0 0 0 0 \n\n");
    for (const char* name :
        { "PawnScore", "KnightScore", "BishopScore", "RookScore", "QuenScore", "KingAtBeginScore", "KingAtEndScore" })
        EXPECT_NE(text.find(std::string("Evaluator.PositionTable.") + name + ":\n"), std::string::npos) << name;
    const std::string settings = "Evaluator.Material.AdditionalDynamicMaterialScoreInPercent = 20\n"
                                 "Evaluator.UseOnlyMaterialAndPositions = false\n"
                                 "Evaluator.PawnsAnalyse = true\n"
                                 "Evaluator.PawnsAnalyse.IsolatedPawnPenalty = 12\n"
                                 "Evaluator.PawnsAnalyse.DoublePawnPenalty = 8\n"
                                 "Evaluator.PawnsAnalyse.FreePawnMinAward = 10\n"
                                 "Evaluator.PawnsAnalyse.FreePawnMaxAward = 110\n"
                                 "Evaluator.PawnsAnalyse.KingProtectingPawnAtEndOrAfterCastlingAward = 12\n"
                                 "Evaluator.PawnsAnalyse.KingNearPawnAtEndOrAfterCastlingAward = 6\n"
                                 "Evaluator.King.MoveBeforeCastlingAtBeginPenalty = 30\n"
                                 "Evaluator.LazyEval = true\n"
                                 "Evaluator.LazyEval.Value = 250\n"
                                 "Evaluator.MaxRandomValue = 0\n"
                                 "\n";
    // The subtraction below is unsigned: shorter output would wrap it to a huge offset and make
    // substr throw.
    ASSERT_GE(text.size(), settings.size());
    EXPECT_EQ(text.substr(text.size() - settings.size()), settings);
    EXPECT_TRUE(shown.isPawnsAnalyse());
    EXPECT_TRUE(shown.isLazyEval());
    EXPECT_EQ(shown.maxRandomValue(), 0);
}

TEST(EvaluatorDeathTest, ATableLineOfFewerThanEightValuesIsFatal)
{
    ConfigFile config
        = ConfigFile::fromText(configText({ { "Evaluator.PositionTable.KnightScore.Line5", "{1, 2, 3}" } }));
    // Entered before the death test, so that the child process logs here and the parent can read
    // the log afterwards.
    testsupport::InWorkDir directory;
    EXPECT_EXIT(BaseOnly(config, 8, 8), testing::ExitedWithCode(255), "");
    EXPECT_NE(directory.log().find("Error in config file. Value Evaluator.PositionTable.KnightScore.Line5 not set "
                                   "properly."),
        std::string::npos);
}

} // namespace
