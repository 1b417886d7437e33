// Quick analyses, hints and game paths on position 0.
#include "EngineFixture.h"

#include <set>
#include <sstream>

namespace {

constexpr const char* MIDDLE_GAME = "r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16";
// Either capture leaves too little material to mate: the two tie.
constexpr const char* TWO_DRAWS = "8/8/8/8/8/8/n7/Kn5k w - - 0 1";
// Either pawn move is answered by h8h1 mate.
constexpr const char* EVERY_MOVE_LOSES = "7r/8/4b3/8/8/8/P1k5/K7 w - - 0 1";
// White is mated; f1 and h1 are generated but attacked.
constexpr const char* MATED = "6k1/8/8/8/8/8/5PPP/3r2K1 w - - 0 1";
constexpr const char* STALEMATED = "8/8/8/8/8/1q6/8/K6k w - - 0 1";
// White mates with a1a8.
constexpr const char* MATE_IN_ONE = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";

std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + separator.size();
    }
}

class AnalysisTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        build();
    }

    // Everything an analysis must leave as it found it.
    struct State {
        uint64_t key;
        int history;
        int movesMade;
        int64_t timeUsed;
        bool movedSinceReset;
        int levelMode;
        int depthLimit;
        bool useBook;
        bool operator==(const State&) const = default;
    };
    State state()
    {
        SearchEngine& e = engine();
        return { position().hashKey, position().historySize(), e.movesMade(), e.timeUsed(), e.hasMovedSinceReset(),
            e.levelMode(), e.depthLimit(), e.useOpeningBook() };
    }

    // Plays the moves of a path one by one, each legal where it is played,
    // and takes them back; the number of moves, or -1 at an illegal one.
    int replayPath(const std::string& path)
    {
        std::istringstream in(path);
        std::string text;
        int played = 0;
        bool legal = true;
        while (legal && in >> text) {
            std::optional<Move> move = game->getMoveGenerator(0).findMove(text);
            legal = move.has_value();
            if (legal) {
                game->makeMove(*move);
                ++played;
            }
        }
        for (int i = 0; i < played; ++i)
            game->unmakeMove();
        return legal ? played : -1;
    }

    // The verbose text's best moves.
    static std::vector<std::string> bestMoves(const std::string& text)
    {
        const std::string heading = "Best move(s) are:\n";
        size_t at = text.find(heading);
        size_t end = text.find(" (score: ", at);
        if (at == std::string::npos || end == std::string::npos)
            return {};
        return split(text.substr(at + heading.size(), end - at - heading.size()), ", ");
    }

    // The verbose text's game paths, one per best move.
    static std::vector<std::string> gamePaths(const std::string& text)
    {
        const std::string heading = "Game path(s) could be:\n";
        size_t at = text.find(heading);
        size_t end = text.find("\nQuick analyse depth = ");
        if (at == std::string::npos || end == std::string::npos)
            return {};
        std::vector<std::string> paths = split(text.substr(at + heading.size(), end - at - heading.size()), "\n");
        if (!paths.empty() && paths.back().empty())
            paths.pop_back();
        return paths;
    }
};

// A hint and the verbose analysis offer legal moves only, with quiescence on
// and off, also where every move loses and where there is no move at all.
TEST_F(AnalysisTest, HintsAndGamePathsHoldLegalMovesOnly)
{
    struct Case {
        const char* name;
        const char* fen;
        std::set<std::string> allowed; // empty: any legal move
        bool none; // no move may be offered
        // The tie's drawn captures let the analysis run deep, and a path
        // searches every ply of it to that depth: far too long for a test.
        bool verbose;
    };
    const Case cases[] = {
        { "middle game", MIDDLE_GAME, {}, false, true },
        { "tie", TWO_DRAWS, { "a1a2", "a1b1" }, false, false },
        { "every move loses", EVERY_MOVE_LOSES, { "a2a3", "a2a4" }, false, true },
        { "mated", MATED, {}, true, true },
        { "stalemated", STALEMATED, {}, true, true },
    };
    for (bool quiescence : { true, false }) {
        engine().setUseQuiescence(quiescence);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (quiescence ? "" : ", no quiescence"));
            setFen(c.fen);
            State before = state();
            std::optional<std::string> hint = engine().analyse(std::nullopt, false);
            ASSERT_TRUE(hint);
            std::vector<std::string> moves = split(*hint, ", ");
            EXPECT_EQ(moves.empty(), c.none) << *hint;
            std::set<std::string> distinct(moves.begin(), moves.end());
            EXPECT_EQ(distinct.size(), moves.size()) << *hint;
            for (const std::string& move : moves) {
                EXPECT_EQ(replayPath(move), 1) << move;
                if (!c.allowed.empty()) {
                    EXPECT_TRUE(c.allowed.count(move)) << move;
                }
            }
            if (std::string(c.name) == "tie") {
                EXPECT_EQ(distinct, c.allowed) << *hint;
            }
            EXPECT_EQ(state(), before);
            if (!c.verbose)
                continue;

            std::optional<std::string> text = engine().analyse(std::nullopt, true);
            ASSERT_TRUE(text);
            std::vector<std::string> paths = gamePaths(*text);
            EXPECT_EQ(paths.size(), bestMoves(*text).size()) << *text;
            for (const std::string& path : paths)
                EXPECT_GT(replayPath(path), 0) << path;
            EXPECT_EQ(state(), before);
        }
    }
}

TEST_F(AnalysisTest, TheUsersMoveAmongTheBestIsNotCommentedOn)
{
    setFen(TWO_DRAWS);
    for (bool verbose : { false, true })
        EXPECT_EQ(engine().analyse(legalMove("a1a2"), verbose), std::nullopt) << verbose;

    // Giving the queen away is no best move.
    setFen(MIDDLE_GAME);
    State before = state();
    std::optional<std::string> text = engine().analyse(legalMove("h5h7"), true);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->rfind("Current position score: ", 0), 0u) << *text;
    EXPECT_NE(text->find("\nYour move h5h7 (score: -"), std::string::npos) << *text;
    EXPECT_NE(text->find("\n\nBest move(s) are:\n"), std::string::npos) << *text;
    EXPECT_NE(text->find("\nQuick analyse depth = "), std::string::npos) << *text;
    EXPECT_EQ(state(), before);
}

TEST_F(AnalysisTest, GamePathsStopWhereTheGameEndsAndTakeBackWhatTheyPlayed)
{
    setFen(MATE_IN_ONE);
    State before = state();
    EXPECT_EQ(engine().gamePath(std::nullopt, 0), "");
    EXPECT_EQ(state(), before);
    // No reply to the mate: the path ends after it.
    EXPECT_EQ(engine().gamePath(std::nullopt, 4), "a1a8 ");
    EXPECT_EQ(state(), before);
    // The clock is untouched, so pondering still waits for a real move.
    EXPECT_FALSE(engine().hasMovedSinceReset());

    setFen(STALEMATED);
    EXPECT_EQ(engine().gamePath(std::nullopt, 3), "");

    game->newGame();
    before = state();
    std::string path = engine().gamePath(legalMove("g1f3"), 3);
    EXPECT_EQ(path.rfind("g1f3 ", 0), 0u) << path;
    EXPECT_EQ(replayPath(path), 3) << path;
    EXPECT_EQ(state(), before);
}

TEST_F(AnalysisTest, QuickAnalysisDepthsAndTheMatedSide)
{
    engine().prepareSearch();
    engine().quickAnalysis(true, 1);
    EXPECT_EQ(engine().analysisDepth(), 1);
    engine().prepareSearch();
    engine().quickAnalysis(true, 3);
    EXPECT_EQ(engine().analysisDepth(), 3);

    setFen(MATED);
    engine().prepareSearch();
    EXPECT_EQ(engine().quickAnalysis(false, 0), -SearchEngine::MATE_SCORE);
    EXPECT_EQ(engine().analysisDepth(), 3);

    setFen(MATE_IN_ONE);
    std::string text = engine().scoreText();
    EXPECT_EQ(text, "Current position after 1 move(s) score: 300.00");
}

// An evaluator that scores every position the same.
class FixedEvaluator : public Evaluator {
public:
    FixedEvaluator(const ConfigFile& config, int value)
        : Evaluator(config, 8, 8)
        , score(value)
    {
    }
    int evaluate(int, int) override { return score; }

private:
    int score;
};

TEST_F(AnalysisTest, ADrawIsOfferedFromAPawnAhead)
{
    for (auto [score, offered] : { std::pair { 99, false }, { 100, true }, { 101, true }, { -100, false } }) {
        FixedEvaluator evaluator(*config, score);
        SearchEngine fixed({ &position() }, { &game->getMoveGenerator(0) }, { &evaluator }, *config);
        EXPECT_EQ(fixed.isStaticEvalAtLeastPawn(), offered) << score;
    }
}

} // namespace
