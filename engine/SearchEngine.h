#pragma once

#include "Move.h"
#include "OpeningBook.h"
#include "Score.h"
#include "TranspositionTable.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

class ConfigFile;
class Evaluator;
class MoveGenerator;
class MoveList;
class PonderThread;
class Position;
class SearchWorker;

// What limits a search: bit 1 the clock, bit 2 the depth limit.
namespace LevelMode {
inline constexpr int TIME = 1;
inline constexpr int DEPTH = 2;
inline constexpr int TIME_AND_DEPTH = TIME | DEPTH;
} // namespace LevelMode

// The one search of a Game: opening book, iterative deepening under the
// level's depth and clock limits, the final choice among equal moves, the
// clock and the settings. It speaks no protocol: the console and the window
// turn its results into text.
class SearchEngine {
public:
    // Score.h's, under the name callers of the engine know it by.
    static constexpr int MATE_SCORE = ::MATE_SCORE;
    // Iterative deepening ends here, so a position where every line is drawn
    // does not search (and print) forever.
    static constexpr int MAX_DEPTH = 100;
    static constexpr int ROOT_HISTORY_SQUARES = 192;
    // Every clock value the engine keeps (time per control, increment, time
    // used) and every time left it is told lies within this, about 31
    // years; beyond it a value counts as this. The time left counts at most
    // MAX_COUNTED_MOVES moves made, so that its products, its sums and the
    // budgets worked out from it stay far inside 64 bits.
    static constexpr int64_t MAX_CLOCK_MS = 1'000'000'000'000;
    static constexpr int MAX_COUNTED_MOVES = 1'000'000;

    SearchEngine(std::vector<Position*> positions, std::vector<MoveGenerator*> moveGenerators,
        std::vector<Evaluator*> evaluators, const ConfigFile& config);
    ~SearchEngine();
    SearchEngine(const SearchEngine&) = delete;
    SearchEngine& operator=(const SearchEngine&) = delete;

    // Driver.
    std::optional<Move> think();
    void prepareSearch();
    int searchRoot(int depth, int alpha, int beta);
    bool isTimeUp() const;
    void setAbort(bool value);
    bool isAborted() const;
    int64_t timeLeft() const;
    int64_t timeLeftNow() const;
    void setTimeLeft(int64_t ms);
    void setLevel(int moves, int64_t ms, int64_t incrementMs);
    // A fixed time for every move (the protocol's "st" with one argument).
    void setMoveTime(int64_t ms);
    void resetClock();
    // Gives back time a search used, so that the next one may use it again.
    void creditTime(int64_t ms);
    uint64_t totalNodes() const;
    // The thinking line of an iteration, its line of play starting with its
    // best legal root move; in XBoard mode a stopped one's goes to the log only.
    void printSearchInfo(int depth, int score);
    // The final choice of a completed iteration: its best-scoring root moves,
    // those of them found best in the most iterations, and the one drawn of these.
    struct FinalChoice {
        std::vector<Move> best;
        std::vector<Move> kept;
        Move move;
    };
    // Logs the choice and makes its moves the final candidates; returns the drawn move.
    Move chooseFinalMove(const FinalChoice& choice);
    void updateRootHistory(int score);
    int filterLegalRootMoves();

    // Search core.
    int search(
        int thread, int ply, int depth, int alpha, int beta, bool inCheck, bool scout, bool afterNull, bool reduced);
    // A split-node move a worker has made on its position: the serial search's
    // move step, never as a scout, after-null or reduced search.
    int searchSplitMove(
        int thread, const Move& move, int ply, int depth, int alpha, int beta, bool inCheck, bool first);
    int quiescence(int thread, int ply, int alpha, int beta, bool inCheck);
    // Orders the list for the search: partial sorts only its scored prefix.
    static void sortMoves(MoveList& list, bool partial);
    void recordBestMoveKiller(int thread, const Move& move, int ply);

    // Split search along the leftmost line, on every worker the thread count allows.
    int parallelSearch(int ply, int depth, int alpha, int beta, bool inCheck);
    // A worker's score for one move of the running split node; hands the worker the next move.
    void reportWorkerResult(SearchWorker& worker, int ply, int moveIndex, const Move& move, int score);
    // Drops the moves that leave the mover's king attacked, on position 0.
    void removeIllegalMoves(MoveList& list, bool inCheck);

    // Transposition table.
    void storeTransposition(const Position& position, int depth, int score, int bound, const Move& move);
    void addTranspositionMoveBonus(bool exactDepth, MoveList& list, int8_t promotion, int16_t to, int16_t from) const;
    void clearTranspositionTable() { transpositionTable->clear(); }
    int64_t usedTranspositionEntries() const { return transpositionTable->usedEntries(); }
    int64_t transpositionTableSize() const { return transpositionTable->size(); }
    TranspositionTable& table() { return *transpositionTable; }
    // The moves stored along the line from position 0, depths falling strictly.
    std::string principalVariation(int depth);

    // Pondering: the background search while the user thinks.
    // Starts it after a searched move since the clock was reset, when pondering is on.
    void startPondering();
    // Returns once no pondering search runs; at once when none does.
    void stopPondering();
    void notifyPonderIdle();
    int ponderState() const;

    // Analysis, hints and game paths, on position 0; each leaves the
    // positions and the engine's clock as it found them.
    // The best score of a quick deepening (1000 ms, or to maxDepth when
    // depthLimited); callers run prepareSearch first.
    int quickAnalysis(bool depthLimited, int maxDepth);
    // The best moves joined by ", " (the hint), or the verbose analysis;
    // nothing when userMove is among the best moves.
    std::optional<std::string> analyse(const std::optional<Move>& userMove, bool verbose);
    // A line of play of that many plies, each move followed by a blank; it
    // stops early where the side to move has no move.
    std::string gamePath(const std::optional<Move>& firstMove, int plies);
    std::string scoreText();
    bool isStaticEvalAtLeastPawn();
    int analysisDepth() const { return lastAnalysisDepth.load(std::memory_order_relaxed); }

    // Settings.
    bool useQuiescence() const { return switches.quiescence.load(std::memory_order_relaxed); }
    void setUseQuiescence(bool on) { switches.quiescence.store(on, std::memory_order_relaxed); }
    bool useOpeningBook() const { return switches.openingBook.load(std::memory_order_relaxed); }
    void setUseOpeningBook(bool on) { switches.openingBook.store(on, std::memory_order_relaxed); }
    bool usePondering() const { return switches.pondering.load(std::memory_order_relaxed); }
    void setPondering(bool on) { switches.pondering.store(on, std::memory_order_relaxed); }
    bool useNullMove() const { return switches.nullMove.load(std::memory_order_relaxed); }
    void setUseNullMove(bool on) { switches.nullMove.store(on, std::memory_order_relaxed); }
    bool useLateMoveReductions() const { return switches.lateMoveReductions.load(std::memory_order_relaxed); }
    void setUseLateMoveReductions(bool on) { switches.lateMoveReductions.store(on, std::memory_order_relaxed); }
    bool useSeeQuiescencePruning() const { return switches.seeQuiescencePruning.load(std::memory_order_relaxed); }
    void setUseSeeQuiescencePruning(bool on) { switches.seeQuiescencePruning.store(on, std::memory_order_relaxed); }
    bool useRazoring() const { return switches.razoring.load(std::memory_order_relaxed); }
    void setUseRazoring(bool on) { switches.razoring.store(on, std::memory_order_relaxed); }
    int levelMode() const { return level.mode.load(std::memory_order_relaxed); }
    void setLevelMode(int mode) { level.mode.store(mode, std::memory_order_relaxed); }
    int depthLimit() const { return level.depthLimit.load(std::memory_order_relaxed); }
    void setDepthLimit(int depth) { level.depthLimit.store(depth, std::memory_order_relaxed); }
    int randomMistakesPercent() const { return level.randomMistakes.load(std::memory_order_relaxed); }
    void setRandomMistakesPercent(int percent) { level.randomMistakes.store(percent, std::memory_order_relaxed); }
    void setFixedTimePerMove(bool on) { fixedTimePerMove.store(on, std::memory_order_relaxed); }
    // Whether the thinking lines reach an XBoard GUI ("post", "nopost"); the
    // text console always shows them.
    bool showThinking() const { return switches.showThinking.load(std::memory_order_relaxed); }
    void setShowThinking(bool on) { switches.showThinking.store(on, std::memory_order_relaxed); }
    bool isSearching() const { return searching.load(std::memory_order_relaxed); }
    bool hasMovedSinceReset() const { return engineMovedSinceReset.load(std::memory_order_relaxed); }
    bool isPonderingActive() const { return ponderingActive.load(std::memory_order_relaxed); }
    int threadCount() const { return allowedThreads.load(std::memory_order_relaxed); }
    int setThreadCount(int n);
    int workerCount() const { return static_cast<int>(positions.size()); }

    int movesPerControl() const { return level.movesPerControl.load(std::memory_order_relaxed); }
    int64_t timePerControl() const { return level.timePerControl.load(std::memory_order_relaxed); }
    int64_t incrementPerMove() const { return level.increment.load(std::memory_order_relaxed); }
    int movesMade() const { return clock.movesMade.load(std::memory_order_relaxed); }
    int64_t timeUsed() const { return clock.timeUsed.load(std::memory_order_relaxed); }
    int64_t timeCorrection() const { return clock.timeCorrection.load(std::memory_order_relaxed); }
    bool isMoveTimeLevel() const { return level.moveTime.load(std::memory_order_relaxed); }

    OpeningBook& openingBook() { return book; }
    const std::vector<Move>& rootMoveList() const { return rootMoves; }
    const std::vector<int>& rootScoreList() const { return rootScores; }
    const std::vector<Move>& finalCandidates() const { return candidates; }
    uint64_t mainNodes(int thread) const;
    uint64_t quiescenceNodes(int thread) const;
    // Killer of a kind (0 beta cut, 1 best move) at ply, or nothing.
    std::optional<Move> killer(int thread, int kind, int ply) const;
    int killerListLength(int thread, int kind) const;

private:
    struct ThreadState;
    template<class P, class G, class E> friend struct SearchCore;

    int64_t now() const;
    int64_t elapsed() const;
    int64_t fixedMoveAllowance() const;
    int64_t timeLeftWithoutCorrection() const;
    // One more move made, book moves included.
    void countMove();
    bool rootInCheck();
    // The legal root move with the best score, or the first legal move.
    std::optional<Move> fallbackMove();
    // The first legal root move with the best score, or nothing.
    std::optional<Move> bestLegalRootMove();
    // Nothing when no root move has the score.
    std::optional<FinalChoice> drawFinalChoice(int score);
    // stands: the iteration counts (in XBoard mode only such lines reach the GUI).
    void printSearchInfo(int depth, int score, const std::optional<Move>& first, bool stands);
    void logLine(const std::string& text) const;
    void readSettings(const ConfigFile& config);
    // The root moves and scores of the last completed iteration: kept after
    // each one, brought back when an iteration is discarded.
    void keepCompletedIteration()
    {
        lastRootMoves = rootMoves;
        lastRootScores = rootScores;
    }
    void restoreCompletedIteration()
    {
        rootMoves = lastRootMoves;
        rootScores = lastRootScores;
    }
    // A deeper iteration that finds the side to move mated, or was stopped,
    // is discarded with a log line, and the last completed one stands again.
    // False when it was discarded.
    bool deeperIterationStands(int depth, int score, const std::string& mateNote);
    // The legal root moves scoring best, in root order; score becomes their score.
    std::vector<Move> bestLegalRootMoves(int& score);
    void countMainNode(int thread);
    // One split node; searchThreads is the thread count read when the search began.
    int splitSearch(int ply, int depth, int alpha, int beta, bool inCheck, int searchThreads);

    std::vector<Position*> positions;
    std::vector<MoveGenerator*> moveGenerators;
    std::vector<Evaluator*> evaluators;
    // Bit-board worker sets take a search compiled for them; anything else the generic one.
    bool bitBoardStructure = false;

    int nullReduction = 3;
    int razorDepths = 4;
    int razorMargin = 100;
    bool verifiedNull = true;
    int betaCutBonus = 0;
    int bestMoveBonus = 0;
    int tableMoveBonus = 0;
    int tableExactBonus = 0;

    // What limits a search: the level the console and the window set between searches.
    struct Level {
        std::atomic<int> mode { LevelMode::TIME };
        std::atomic<int> movesPerControl { 0 };
        std::atomic<int64_t> timePerControl { 300000 };
        std::atomic<int64_t> increment { 0 };
        std::atomic<int> depthLimit { 4 };
        // The protocol's fixed time for every move.
        std::atomic<bool> moveTime { false };
        std::atomic<int> randomMistakes { 0 };
    };
    // The clock's accounting of the engine's moves in the current period.
    struct Clock {
        std::atomic<int> movesMade { 0 };
        std::atomic<int64_t> timeUsed { 0 };
        std::atomic<int64_t> timeCorrection { 0 };
    };
    // The parts of the search that can be switched off, and the thinking lines.
    struct Switches {
        std::atomic<bool> quiescence { true };
        std::atomic<bool> openingBook { true };
        std::atomic<bool> pondering { true };
        std::atomic<bool> nullMove { true };
        std::atomic<bool> lateMoveReductions { true };
        std::atomic<bool> seeQuiescencePruning { true };
        std::atomic<bool> razoring { true };
        // Read by the pondering thread as it prints.
        std::atomic<bool> showThinking { true };
    };

    Level level;
    Clock clock;
    // Held while a level is set and while a search charges its time, which
    // the window may do on two threads at once.
    std::mutex clockLock;
    Switches switches;
    std::atomic<int64_t> searchStartTime { 0 };
    // Threads a search may use (threadCount).
    std::atomic<int> allowedThreads { 1 };
    // The depth the last quick analysis completed.
    std::atomic<int> lastAnalysisDepth { 0 };

    std::atomic<bool> searching { false };
    std::atomic<bool> clockChecksOn { false };
    std::atomic<bool> ponderingActive { false };
    std::atomic<bool> quickAnalysisMode { false };
    std::atomic<bool> fixedTimePerMove { false };
    std::atomic<bool> engineMovedSinceReset { false };

    std::vector<Move> rootMoves;
    std::vector<int> rootScores;
    std::vector<Move> lastRootMoves;
    std::vector<int> lastRootScores;
    std::vector<Move> candidates;
    std::unique_ptr<std::array<std::array<int, ROOT_HISTORY_SQUARES>, ROOT_HISTORY_SQUARES>> rootHistory;
    std::mt19937_64 randomSource;

    OpeningBook book;
    // Per thread index: killers, node counters, abort flag, move lists.
    std::vector<std::unique_ptr<ThreadState>> threads;
    std::unique_ptr<TranspositionTable> transpositionTable;

    // Split-node state, guarded by splitLock; one split node runs at a time.
    std::mutex splitLock;
    std::condition_variable splitDone;
    const std::vector<Move>* splitMoves = nullptr;
    int splitNext = 0;
    int splitBusy = 0;
    int splitBestScore = 0;
    std::optional<Move> splitBestMove;
    // Set by the destructor: no split node hands out moves any more.
    bool splitStopping = false;
    // Threads the running search splits over: read once by prepareSearch,
    // so that a new thread count takes effect with the next search.
    int activeThreads = 1;
    // One per worker set when there are several; after everything they use,
    // so that the threads are gone first.
    std::vector<std::unique_ptr<SearchWorker>> workers;

    // Last, so that it is stopped and joined before anything it searches with goes.
    std::unique_ptr<PonderThread> ponderThread;
};
