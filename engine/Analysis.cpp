// Analysis, hints and game paths of SearchEngine: quick deepenings on
// position 0 and lines of play from it.
#include "SearchEngine.h"

#include "Evaluator.h"
#include "MoveGenerator.h"
#include "MoveList.h"
#include "PonderThread.h"
#include "Position.h"

#include <algorithm>
#include <stdexcept>

namespace {

const Move* findIn(const MoveList& list, const Move& move)
{
    for (const Move& candidate : list) {
        if (candidate.isSameMove(move))
            return &candidate;
    }
    return nullptr;
}

} // namespace

int SearchEngine::quickAnalysis(bool depthLimited, int maxDepth)
{
    Position& position = *positions[0];
    position.requirePlayable();
    // A pondering search that ended by itself on a mate leaves its flag on,
    // which would keep the clock checks off and the analysis from ending.
    if (ponderState() == PonderThread::IDLE)
        ponderingActive.store(false, std::memory_order_relaxed);

    // Step 1. Move number
    logLine(std::to_string(position.historySize() / 2 + 1) + ".");

    // Step 2. Depth 1; a mated side has nothing to analyse
    searching.store(true, std::memory_order_relaxed);
    int score = searchRoot(1, -MATE_SCORE, MATE_SCORE);
    if (score <= -MATE_SCORE) {
        searching.store(false, std::memory_order_relaxed);
        return score;
    }

    // Step 3. A depth-limited analysis keeps the clock checks off
    keepCompletedIteration();
    if (!depthLimited)
        clockChecksOn.store(true, std::memory_order_relaxed);
    quickAnalysisMode.store(true, std::memory_order_relaxed);
    int completed = 1;

    // Step 4. Deepen; a stopped or mated iteration is discarded. The
    // depth cap ends a position where every line is drawn, whose iterations
    // are too small for the clock checks to come round.
    bool deepen = !(depthLimited && maxDepth < 2) && score < MATE_SCORE;
    while (deepen && completed < MAX_DEPTH) {
        logLine("Depth " + std::to_string(completed) + " done  Time passed " + std::to_string(elapsed()) + "ms");
        int next = completed + 1;
        int f = searchRoot(next, -MATE_SCORE, MATE_SCORE);
        if (!deeperIterationStands(next, f, "found his checkmate"))
            break;
        score = f;
        completed = next;
        keepCompletedIteration();
        if ((depthLimited && completed >= maxDepth) || score >= MATE_SCORE)
            break;
    }

    // Step 5. Done: the depth reached and the score go to the log
    searching.store(false, std::memory_order_relaxed);
    clockChecksOn.store(true, std::memory_order_relaxed);
    quickAnalysisMode.store(false, std::memory_order_relaxed);
    lastAnalysisDepth.store(completed, std::memory_order_relaxed);
    logLine("depth = " + std::to_string(completed) + " time(ms) = " + std::to_string(elapsed()));
    logLine("bestMoveValue = " + Evaluator::formatScore(score));
    return score;
}

// The root list holds every generated move; one that leaves the king
// attacked keeps the initial -MATE_SCORE, which is the best score when every move
// loses. Only legal moves are offered.
std::vector<Move> SearchEngine::bestLegalRootMoves(int& score)
{
    MoveList legal;
    moveGenerators[0]->generateMoves(legal, false, false, false);
    std::vector<Move> moves;
    std::vector<int> scores;
    for (size_t i = 0; i < rootMoves.size() && i < rootScores.size(); ++i) {
        if (const Move* move = findIn(legal, rootMoves[i])) {
            moves.push_back(*move);
            scores.push_back(rootScores[i]);
        }
    }
    if (moves.empty())
        return {};
    int best = scores[0];
    for (int s : scores)
        best = std::max(best, s);
    if (std::find(scores.begin(), scores.end(), score) == scores.end())
        score = best;
    std::vector<Move> result;
    for (size_t i = 0; i < moves.size(); ++i) {
        if (scores[i] == score)
            result.push_back(moves[i]);
    }
    return result;
}

std::optional<std::string> SearchEngine::analyse(const std::optional<Move>& userMove, bool verbose)
{
    // Step 1. Quick analysis of the position
    prepareSearch();
    int score = quickAnalysis(false, 0);
    int depth = analysisDepth();

    // Step 2. Nothing to say when the user's move is among the best
    std::vector<Move> best = bestLegalRootMoves(score);
    if (userMove) {
        for (const Move& move : best) {
            if (move.isSameMove(*userMove))
                return std::nullopt;
        }
    }

    // Step 3. The best moves: all the short answer says
    std::string list;
    for (const Move& move : best)
        list += (list.empty() ? "" : ", ") + move.toString();
    if (!verbose)
        return list;

    // Step 4. The position's score now and after the analysis
    std::string text
        = "Current position score: " + Evaluator::formatScore(evaluators[0]->evaluate(-MATE_SCORE, MATE_SCORE))
        + "\nCurrent position after " + std::to_string(depth) + " move(s) score: " + Evaluator::formatScore(score);

    // Step 5. The user's move, searched one ply less deep
    if (userMove) {
        MoveList legal;
        moveGenerators[0]->generateMoves(legal, false, false, false);
        const Move* played = findIn(legal, *userMove);
        if (!played)
            throw std::invalid_argument("not a legal move: " + userMove->toString());
        Move move = *played;
        for (Position* position : positions)
            position->makeMove(move);
        int reply = 0;
        try {
            prepareSearch();
            reply = quickAnalysis(true, depth - 1);
        } catch (...) {
            for (Position* position : positions)
                position->unmakeMove();
            throw;
        }
        for (Position* position : positions)
            position->unmakeMove();
        text += "\nYour move " + move.toString() + " (score: " + Evaluator::formatScore(-reply) + ")";
    }

    // Step 6. The best moves with a game path for each
    text += "\n\nBest move(s) are:\n" + list + " (score: " + Evaluator::formatScore(score) + ")"
        + "\n\nGame path(s) could be:\n";
    for (const Move& move : best)
        text += gamePath(move, depth) + "\n";
    text += "\nQuick analyse depth = " + std::to_string(depth);
    return text;
}

std::string SearchEngine::gamePath(const std::optional<Move>& firstMove, int plies)
{
    // Step 1. A path searches to a falling depth without the book. Its
    // searches are no moves of the game: the clock is left as it was. Each
    // search keeps the quick analysis's time limit: where nothing cuts the
    // tree (a lone knight against a king) a deep search would run for hours.
    struct Restore {
        SearchEngine& engine;
        int levelMode = engine.levelMode();
        int depthLimit = engine.depthLimit();
        bool useBook = engine.useOpeningBook();
        int movesMade = engine.movesMade();
        int64_t timeUsed = engine.timeUsed();
        bool movedSinceReset = engine.hasMovedSinceReset();
        std::vector<Move> candidates = engine.candidates;
        bool quickMode = engine.quickAnalysisMode.load(std::memory_order_relaxed);
        int played = 0;
        ~Restore()
        {
            for (int i = 0; i < played; ++i) {
                for (Position* position : engine.positions)
                    position->unmakeMove();
            }
            engine.setLevelMode(levelMode);
            engine.setDepthLimit(depthLimit);
            engine.setUseOpeningBook(useBook);
            engine.clock.movesMade.store(movesMade, std::memory_order_relaxed);
            engine.clock.timeUsed.store(timeUsed, std::memory_order_relaxed);
            engine.engineMovedSinceReset.store(movedSinceReset, std::memory_order_relaxed);
            engine.candidates = std::move(candidates);
            engine.quickAnalysisMode.store(quickMode, std::memory_order_relaxed);
        }
    } restore { *this };
    if (plies > 0)
        positions[0]->requirePlayable();
    // A path is no longer than the deepest search, so that one asked for
    // thousands of plies still ends within minutes.
    plies = std::min(plies, MAX_DEPTH);
    setLevelMode(LevelMode::DEPTH);
    setDepthLimit(plies);
    setUseOpeningBook(false);
    quickAnalysisMode.store(true, std::memory_order_relaxed);

    // Step 2. The line ends early where the side to move has no move.
    std::string text;
    MoveList legal;
    for (int k = plies; k >= 1; --k) {
        moveGenerators[0]->generateMoves(legal, false, false, false);
        if (legal.empty())
            break;
        std::optional<Move> move = k == plies && firstMove ? firstMove : think();
        const Move* found = move ? findIn(legal, *move) : nullptr;
        if (!found)
            break;
        Move chosen = *found;
        text += chosen.toString() + " ";
        for (Position* position : positions)
            position->makeMove(chosen);
        ++restore.played;
        setDepthLimit(k - 1);
    }

    // Step 3. Restore takes back the moves played and the saved fields.
    return text;
}

std::string SearchEngine::scoreText()
{
    prepareSearch();
    int score = quickAnalysis(false, 0);
    return "Current position after " + std::to_string(analysisDepth())
        + " move(s) score: " + Evaluator::formatScore(score);
}

bool SearchEngine::isStaticEvalAtLeastPawn()
{
    return evaluators[0]->evaluate(-MATE_SCORE, MATE_SCORE) >= 100;
}
