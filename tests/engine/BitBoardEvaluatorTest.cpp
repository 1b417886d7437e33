// The bit-board evaluator on small positions, each with only the terms it
// shows switched on, and its colour symmetry under the shipped settings.
#include "GameTestSupport.h"

#include "BitBoardEvaluator.h"
#include "Evaluator.h"

#include <algorithm>
#include <cctype>
#include <sstream>

using gametest::InWorkDir;
using gametest::makeGame;

namespace {

// Every table and every weight 0, no random term: a test turns on what it needs.
std::map<std::string, std::string> silentSettings(std::map<std::string, std::string> changes)
{
    std::map<std::string, std::string> values;
    // Fills 7 tables of 8 lines, under keys such as Evaluator.PositionTable.PawnScore.Line1, so
    // that a piece's square adds nothing to a score.
    for (const char* name :
        { "PawnScore", "KnightScore", "BishopScore", "RookScore", "QuenScore", "KingAtBeginScore", "KingAtEndScore" })
        for (int line = 1; line <= 8; ++line)
            values["Evaluator.PositionTable." + std::string(name) + ".Line" + std::to_string(line)]
                = "{0, 0, 0, 0, 0, 0, 0, 0}";
    for (const char* key : { "Evaluator.Material.AdditionalDynamicMaterialScoreInPercent",
             "Evaluator.PawnsAnalyse.IsolatedPawnPenalty", "Evaluator.PawnsAnalyse.DoublePawnPenalty",
             "Evaluator.PawnsAnalyse.FreePawnMinAward", "Evaluator.PawnsAnalyse.FreePawnMaxAward",
             "Evaluator.PawnsAnalyse.KingProtectingPawnAtEndOrAfterCastlingAward",
             "Evaluator.PawnsAnalyse.KingNearPawnAtEndOrAfterCastlingAward",
             "Evaluator.King.MoveBeforeCastlingAtBeginPenalty", "Evaluator.LazyEval.Value", "Evaluator.MaxRandomValue",
             "Evaluator.BitBoard.ProtectingPieceScore", "Evaluator.BitBoard.AttackingPieceScore",
             "Evaluator.BitBoard.AttackingNotProtectedPieceScore",
             "Evaluator.BitBoard.AttackingNonCenterFriendlyFieldScore",
             "Evaluator.BitBoard.AttackingNonCenterEnemyFieldScore",
             "Evaluator.BitBoard.AttackingCenterFriendlyFieldScore",
             "Evaluator.BitBoard.AttackingCenterEnemyFieldScore", "Evaluator.BitBoard.WeakFieldInPawnStructurePenalty",
             "Evaluator.BitBoard.AttackNotProtectedKingNeighbourFieldScoreAtBegin" })
        values[key] = "0";
    // The switches are off as well as the weights, so a test of pawn or advanced terms must turn
    // on both the switch and the weight it wants.
    values["Evaluator.UseOnlyMaterialAndPositions"] = "false";
    values["Evaluator.PawnsAnalyse"] = "false";
    values["Evaluator.LazyEval"] = "false";
    values["Evaluator.BitBoard.UseAdvanceStrategyAnalyse"] = "false";
    // Applied last, so that a test's own values replace the silent ones.
    for (auto& [key, value] : changes)
        values[key] = value;
    return values;
}

struct Case {
    // Also becomes the end of the test's name, so it must be unique and hold no spaces or
    // punctuation.
    const char* name;
    std::map<std::string, std::string> settings;
    const char* fen;
    // Seen from the side to move, with a pawn worth 100: White's extra queen is -900 when Black is
    // to move.
    int expected;
};

// GoogleTest finds this overload by argument type and prints the name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class Scores : public testing::TestWithParam<Case> { };

TEST_P(Scores, OfOnePosition)
{
    // Declared before the game, so it is destroyed after it.
    InWorkDir cwd;
    std::unique_ptr<Game> game = makeGame(1, silentSettings(GetParam().settings));
    game->setBoardFromFen(GetParam().fen);
    EXPECT_EQ(game->getEvaluator(0).evaluateFullWindow(), GetParam().expected);
}

const std::map<std::string, std::string> pawns = { { "Evaluator.PawnsAnalyse", "true" },
    { "Evaluator.PawnsAnalyse.DoublePawnPenalty", "8" }, { "Evaluator.PawnsAnalyse.IsolatedPawnPenalty", "12" } };
// The two awards are the ends of a scale: a free pawn on its home rank earns 10, one on the
// seventh rank 110.
const std::map<std::string, std::string> freePawns = { { "Evaluator.PawnsAnalyse", "true" },
    { "Evaluator.PawnsAnalyse.FreePawnMinAward", "10" }, { "Evaluator.PawnsAnalyse.FreePawnMaxAward", "110" } };
const std::map<std::string, std::string> hanging = { { "Evaluator.BitBoard.UseAdvanceStrategyAnalyse", "true" },
    { "Evaluator.BitBoard.AttackingNotProtectedPieceScore", "15" } };
const std::map<std::string, std::string> weak = { { "Evaluator.BitBoard.UseAdvanceStrategyAnalyse", "true" },
    { "Evaluator.BitBoard.WeakFieldInPawnStructurePenalty", "3" } };

// Expected values start from material and add the one term under test. In MaterialFactor the
// division drops the fraction: 1380 / 78 is 17, and 900 at 117 percent is 1053. In the hanging
// pair, rook against knight is 200; the attack on the loose knight adds 15 with White to move and
// nothing with Black to move. Two pawns side by side have no weak square, while the lone h-pawn
// costs 3. In KingMoved the rooks cancel, and Black pays 7 for having no castling right, though
// his king stands on e8.
INSTANTIATE_TEST_SUITE_P(Terms, Scores,
    testing::Values(
        // Factor 100 + (78 - 9) x 20 / 78 = 117 on a queen up.
        Case { "MaterialFactor", { { "Evaluator.Material.AdditionalDynamicMaterialScoreInPercent", "20" } },
            "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 117 * 9 },
        Case { "MaterialFromBlack", {}, "4k3/8/8/8/8/8/8/3QK3 b - - 0 1", -900 },
        // Two on c doubled and isolated (-16 - 24); Black's h-pawn isolated (-12).
        Case { "DoubledAndIsolated", pawns, "4k3/7p/8/8/8/2P5/2P5/4K3 w - - 0 1", 100 - 40 + 12 },
        Case { "FreePawnOnSeventh", freePawns, "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", 100 + 110 },
        Case { "FreePawnAtHome", freePawns, "4k3/8/8/8/8/8/P7/4K3 w - - 0 1", 100 + 10 },
        Case { "NotFreeBesideAnEnemyPawn", freePawns, "4k3/1p6/8/8/8/8/P7/4K3 w - - 0 1", 0 },
        Case { "HangingWhiteToMove", hanging, "7k/8/8/n7/8/8/8/R6K w - - 0 1", 200 + 15 },
        Case { "HangingBlackToMove", hanging, "7k/8/8/n7/8/8/8/R6K b - - 0 1", -200 },
        Case { "CoveredPawns", weak, "4k3/8/8/8/8/6PP/8/4K3 w - - 0 1", 200 },
        Case { "WeakSquareInFront", weak, "4k3/8/8/8/8/7P/8/4K3 w - - 0 1", 100 - 3 },
        Case { "KingMoved",
            { { "Evaluator.PawnsAnalyse", "true" }, { "Evaluator.King.MoveBeforeCastlingAtBeginPenalty", "7" } },
            "r3k3/8/8/8/8/8/8/4K2R w K - 0 1", 7 }),
    [](const auto& p) { return std::string(p.param.name); });

TEST(BitBoardEvaluator, LazyExitOutsideTheWindowOnly)
{
    InWorkDir cwd;
    // A knight up (300) and 7 for Black's lost castling: 307 in full.
    std::unique_ptr<Game> game = makeGame(1,
        silentSettings(
            { { "Evaluator.PawnsAnalyse", "true" }, { "Evaluator.King.MoveBeforeCastlingAtBeginPenalty", "7" },
                { "Evaluator.LazyEval", "true" }, { "Evaluator.LazyEval.Value", "50" } }));
    game->setBoardFromFen("r3k3/8/8/8/8/8/8/3NK2R w K - 0 1");
    Evaluator& evaluator = game->getEvaluator(0);
    // The quick score is 300 and the margin 50. 300 - 50 = 250 is above the upper bound 200, so
    // the evaluator returns 300 without the other terms; against 260 it is not, and the full 307
    // comes back.
    EXPECT_EQ(evaluator.evaluate(-1000, 200), 300);
    EXPECT_EQ(evaluator.evaluate(-1000, 260), 307);
    // The lower bound works the other way: 300 + 50 = 350 does not exceed 350, so the quick score
    // is returned. With 349 it does, by one point, and the full score is needed. The pair pins the
    // exact edge.
    EXPECT_EQ(evaluator.evaluate(350, 1000), 300);
    EXPECT_EQ(evaluator.evaluate(349, 1000), 307);
}

// The same position with the colours swapped, the board turned upside down.
std::string mirrored(const std::string& fen)
{
    auto swapCase = [](char c) {
        // The character functions are undefined for negative values, which a plain char may hold.
        // Digits pass through unchanged, so the counts of empty squares survive.
        unsigned char u = static_cast<unsigned char>(c);
        return static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u));
    };
    // Only the first four FEN fields are read; the result always ends in "0 1", whatever the
    // counters were.
    std::istringstream in(fen);
    std::string board, side, castling, ep;
    in >> board >> side >> castling >> ep;
    // Starts with one empty row, so that back() is valid before the first slash.
    std::vector<std::string> rows { "" };
    for (char c : board) {
        if (c == '/')
            rows.emplace_back();
        else
            rows.back() += swapCase(c);
    }
    std::string turned;
    // Only the order of the ranks is reversed. Files stay where they are, so the king side remains
    // the king side and castling rights need just a change of colour.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        turned += (turned.empty() ? "" : "/") + *row;
    std::string rights;
    // Walking the letters in fixed order keeps the result in the usual FEN order. A right is given
    // when the other colour had it: "KQ" turns into "kq", and "-" yields none.
    for (char c : std::string("KQkq"))
        if (castling.find(swapCase(c)) != std::string::npos)
            rights += c;
    // The file stays and the rank flips between 3 and 6, so e3 becomes e6. A bare "-" has no rank
    // and is passed on as it is.
    std::string passant = ep == "-" ? "-" : ep.substr(0, 1) + (ep[1] == '3' ? "6" : "3");
    return turned + " " + (side == "w" ? "b" : "w") + " " + (rights.empty() ? "-" : rights) + " " + passant + " 0 1";
}

// The scores must be equal, not opposite: a score is seen from the side to move, and mirroring
// swaps that side along with the pieces.
TEST(BitBoardEvaluator, ScoresBothColoursAlike)
{
    InWorkDir cwd;
    // The random term would make two evaluations differ by chance, and a lazy exit could leave out
    // the very terms being compared.
    std::unique_ptr<Game> game
        = makeGame(1, { { "Evaluator.MaxRandomValue", "0" }, { "Evaluator.LazyEval", "false" } });
    for (const char* fen : { "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
             "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 0 1",
             "2kr3r/ppp2ppp/2n5/3qp3/1b6/2NP1N2/PPPB1PPP/R2QK2R w KQ - 0 1",
             "8/3k4/1p1p4/pP1P2p1/P5P1/4K3/8/8 w - - 0 1", "6k1/5ppp/8/8/8/8/q4PPP/1R4K1 b - - 0 1" }) {
        game->setBoardFromFen(fen);
        int score = game->getEvaluator(0).evaluateFullWindow();
        game->setBoardFromFen(mirrored(fen));
        EXPECT_EQ(game->getEvaluator(0).evaluateFullWindow(), score) << fen << " against " << mirrored(fen);
    }
}

} // namespace
