#include "SearchEngine.h"

#include "BitBoardEvaluator.h"
#include "BitBoardMoveGenerator.h"
#include "BitBoardPosition.h"
#include "ConfigFile.h"
#include "Evaluator.h"
#include "Main.h"
#include "MoveGenerator.h"
#include "MoveList.h"
#include "PonderThread.h"
#include "Position.h"
#include "SearchWorker.h"
#include "TableSizing.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <climits>
#include <cstdio>
#include <thread>
#include <type_traits>

// What one search thread owns: its killers, counters, abort flag and one
// move list per ply, so that no node allocates.
struct alignas(64) SearchEngine::ThreadState {
    // Atomic because totalNodes() may add the counters up from another thread while the owner is
    // still searching.
    std::atomic<uint64_t> mainNodes { 0 };
    std::atomic<uint64_t> quiescenceNodes { 0 };
    // Polled at the top of each node. A copy per thread, in a structure aligned to 64 bytes, keeps
    // that read away from the counters other threads are writing.
    std::atomic<bool> abort { false };
    // Both killer tables are indexed by ply, and an empty entry means no killer at that ply. They
    // grow on demand in setKiller, so readers must check the length first.
    std::vector<std::optional<Move>> betaCutKillers;
    std::vector<std::optional<Move>> bestMoveKillers;
    std::vector<std::unique_ptr<MoveList>> moveLists;
    // Random mistakes draw here: one generator per thread needs no lock.
    std::mt19937_64 random;

    // The seed comes from the engine's own generator, so the threads draw different random
    // sequences. The 64 lists made here cover ordinary depths; listAt adds more when check
    // extensions or long capture lines go deeper.
    explicit ThreadState(uint64_t seed)
        : random(seed)
    {
        betaCutKillers.reserve(8);
        bestMoveKillers.reserve(8);
        for (int i = 0; i < 64; ++i)
            moveLists.push_back(std::make_unique<MoveList>());
    }

    // Lists are held through pointers: growing the table keeps the lists of
    // the plies above in place.
    MoveList& listAt(int ply)
    {
        // Asking for ply 64 with 64 lists present adds one, so the index below is in range
        // whatever ply is passed, as long as it is not negative.
        while (static_cast<int>(moveLists.size()) <= ply)
            moveLists.push_back(std::make_unique<MoveList>());
        return *moveLists[static_cast<size_t>(ply)];
    }

    // Only this thread writes its counters: a relaxed load and store is enough.
    static uint64_t bump(std::atomic<uint64_t>& counter)
    {
        uint64_t n = counter.load(std::memory_order_relaxed) + 1;
        counter.store(n, std::memory_order_relaxed);
        return n;
    }
};

namespace {

constexpr int MAX_DEPTH = SearchEngine::MAX_DEPTH;
// A move may earn both killer bonuses and a table bonus: with a generated
// score of at most 2 x 1000 (a capture that promotes, Position's tables)
// they stay inside the 16-bit ordering score.
constexpr int MAX_ORDERING_BONUS = 10000;
// A week: longer than any game a clock is set for.
constexpr int MAX_LEVEL_SECONDS = 7 * 24 * 3600;

int64_t clockValue(int64_t ms)
{
    return std::clamp(ms, -SearchEngine::MAX_CLOCK_MS, SearchEngine::MAX_CLOCK_MS);
}

// One killer per ply: the newest replaces the one before. Growing the table fills the skipped
// plies with empty entries, which addKillerBonus passes over.
void setKiller(std::vector<std::optional<Move>>& killers, int ply, const Move& move)
{
    if (static_cast<int>(killers.size()) <= ply)
        killers.resize(static_cast<size_t>(ply) + 1);
    killers[static_cast<size_t>(ply)] = move;
}

// Raises the move that equals the killer of this ply, if this position has it. The killer comes
// from a sibling node, so finding no match is normal and changes nothing.
void addKillerBonus(const std::vector<std::optional<Move>>& killers, int ply, MoveList& list, int bonus)
{
    if (ply >= static_cast<int>(killers.size()) || !killers[static_cast<size_t>(ply)])
        return;
    const Move& killer = *killers[static_cast<size_t>(ply)];
    // The loop stops at the first match, so one call raises at most one move.
    for (Move& move : list) {
        if (move.isSameMove(killer)) {
            move.orderingScore = static_cast<int16_t>(move.orderingScore + bonus);
            return;
        }
    }
}

// Stable: equal scores keep their order.
void insertionSortDescending(MoveList& list, int count)
{
    // Scores 0, 5, -3, 5 become 5, 5, 0, -3. The strict comparison in the inner loop is what keeps
    // the two fives in their old order; with <= they would change places.
    for (int i = 1; i < count; ++i) {
        Move moving = list[i];
        int j = i - 1;
        while (j >= 0 && list[j].orderingScore < moving.orderingScore) {
            list[j + 1] = list[j];
            --j;
        }
        list[j + 1] = moving;
    }
}

std::string boolText(bool value)
{
    return value ? "true" : "false";
}

void echo(const std::string& text)
{
    Main::showMessage(text, false);
}

} // namespace

// The search compiled for one set of concrete classes. With the final
// classes of a structure every make, unmake, generation and evaluation is a
// direct call; with the abstract bases it is the generic search.
template<class P, class G, class E> struct SearchCore {
    using ThreadState = SearchEngine::ThreadState;
    // True for the instantiation on the abstract bases. There the calls below must stay virtual,
    // because a qualified call would name the base's own function instead of the concrete class's.
    static constexpr bool generic = std::is_same_v<P, Position>;

    SearchEngine& engine;
    ThreadState& state;
    P& position;
    G& generator;
    E& evaluator;

    // The static casts check nothing at run time. They hold for the bit-board core because the
    // engine's constructor tested all worker sets with dynamic_cast before setting
    // bitBoardStructure. The object is just references, so building one per entry call costs next
    // to nothing.
    SearchCore(SearchEngine& searchEngine, int thread)
        : engine(searchEngine)
        , state(*searchEngine.threads[static_cast<size_t>(thread)])
        , position(static_cast<P&>(*searchEngine.positions[static_cast<size_t>(thread)]))
        , generator(static_cast<G&>(*searchEngine.moveGenerators[static_cast<size_t>(thread)]))
        , evaluator(static_cast<E&>(*searchEngine.evaluators[static_cast<size_t>(thread)]))
    {
    }

    void make(const Move& move)
    {
        // The class-qualified call switches virtual dispatch off, which lets the compiler inline
        // it. The wrappers below follow the same pattern.
        if constexpr (generic)
            position.makeMove(move);
        else
            position.P::makeMove(move);
    }
    void unmake()
    {
        if constexpr (generic)
            position.unmakeMove();
        else
            position.P::unmakeMove();
    }
    bool leavesKingAttacked(const Move& move, bool fullTest)
    {
        if constexpr (generic)
            return position.leavesKingAttacked(move, fullTest);
        else
            return position.P::leavesKingAttacked(move, fullTest);
    }
    bool givesCheck(const Move& move)
    {
        if constexpr (generic)
            return position.isCheck(&move);
        else
            return position.P::isCheck(&move);
    }
    void generate(MoveList& list, bool capturesOnly, bool pseudoLegal, bool withScores)
    {
        if constexpr (generic)
            generator.generateMoves(list, capturesOnly, pseudoLegal, withScores);
        else
            generator.G::generateMoves(list, capturesOnly, pseudoLegal, withScores);
    }
    int evaluate(int alpha, int beta)
    {
        if constexpr (generic)
            return evaluator.evaluate(alpha, beta);
        else
            return evaluator.E::evaluate(alpha, beta);
    }

    // Relaxed order is enough: the flag carries no other data with it, and seeing it a few nodes
    // late only delays the stop.
    bool aborted() const { return state.abort.load(std::memory_order_relaxed); }

    // Tells whether a node may stop the search for time. The answer is no while pondering, which
    // runs on the opponent's time, and no until think() has a finished first iteration to fall
    // back on.
    bool clockAllowsCheck(bool mainSearch) const
    {
        if (engine.ponderingActive.load(std::memory_order_relaxed)
            || !engine.clockChecksOn.load(std::memory_order_relaxed))
            return false;
        if (engine.levelMode() != LevelMode::DEPTH)
            return true;
        // At a pure depth level the clock matters only for quick analysis, and there only the main
        // search asks it, not quiescence.
        return mainSearch && engine.quickAnalysisMode.load(std::memory_order_relaxed);
    }

    // Negamax: the score is from the side to move, and it may lie outside the window given. The
    // caller says whether the side to move is in check. scout, afterNull and reduced are handed
    // down unchanged once set, so a line from the root contains at most one null move and one
    // late-move reduction. After an abort the result is 0 and must be thrown away, so callers test
    // aborted() before using it.
    int search(int ply, int depth, int alpha, int beta, bool inCheck, bool scout, bool afterNull, bool reduced)
    {
        // Step 1. Abort
        if (aborted())
            return 0;

        // Step 2. Count the node; the clock is asked every 1024 nodes
        if ((ThreadState::bump(state.mainNodes) & 1023) == 0 && clockAllowsCheck(true) && engine.isTimeUp()) {
            // Sets the flag of all threads, not just this one, so split workers stop together with
            // the thread that noticed the time.
            engine.setAbort(true);
            return 0;
        }

        // Step 3. Check extension
        int effectiveDepth = inCheck ? depth + 1 : depth;

        // Step 4. Transposition table
        TranspositionHint hint;
        // The probe uses the extended depth, the same one the stores below use, so entries and
        // lookups are compared on one scale. Even without a usable score it can leave a move in
        // the hint for step 11.
        int tableScore = 0;
        if (engine.transpositionTable->probe(position.hashKey, effectiveDepth, ply, alpha, beta, tableScore, hint))
            return tableScore;

        // Step 5. Razoring
        if (engine.useRazoring() && ply > 0 && effectiveDepth > 0 && effectiveDepth < engine.razorDepths && !inCheck) {
            // This quiescence call fills the move list of this same ply, which is why it has to
            // come before step 8 generates into that list. With beta 100 and a margin of 50, a
            // result of 150 or more takes one ply off. The depth test is strict: a setting of 4
            // covers depths 1 to 3, and 0 turns razoring off in effect.
            int q = quiescence(ply, alpha, beta, false);
            if (q >= beta + engine.razorMargin)
                effectiveDepth -= 1;
        }

        // Step 6. Null move
        if (engine.useNullMove() && !afterNull && !inCheck && ply > 0 && effectiveDepth > 1) {
            // If passing the turn still scores at least beta, a real move is expected to do so
            // too. Being in check rules this out, since a side in check may not pass, and so does
            // a pass earlier in the line.
            int v = nullMoveSearch(ply, effectiveDepth, beta, scout, reduced);
            if (v >= beta) {
                if (!engine.verifiedNull)
                    return v;
                // In verified mode the null result is not trusted as a cutoff; it only makes the
                // real search one ply shallower. The depth was at least 2, so at least 1 remains
                // and the moves are still searched.
                effectiveDepth -= 1;
            }
        }

        // Step 7. Horizon
        if (effectiveDepth <= 0)
            return engine.useQuiescence() ? quiescence(ply, alpha, beta, inCheck) : evaluate(alpha, beta);

        // Step 8. Moves
        MoveList& moves = state.listAt(ply);
        // Pseudo-legal generation: moves that leave the king attacked are dropped in step 14 after
        // being made, which saves testing moves that a cutoff makes unnecessary.
        generate(moves, false, true, false);

        // Step 9. Random mistakes
        int percent = engine.randomMistakesPercent();
        // The root is left out, so all the engine's own moves are considered and the mistakes come
        // from overlooked replies further down.
        if (percent > 0 && ply > 0) {
            // Integer division rounds down: 40 moves at 10 percent lose 4, but 9 moves at 10
            // percent lose none. The size test in the loop keeps at least one move even at 100
            // percent.
            int drops = moves.size() * percent / 100;
            for (int k = 0; k < drops; ++k) {
                if (moves.size() > 1)
                    moves.removeAt(std::uniform_int_distribution<int>(0, moves.size() - 1)(state.random));
            }
        }

        // Step 10. Killer bonuses
        addKillerBonus(state.betaCutKillers, ply, moves, engine.betaCutBonus);
        // The same move may hold both killers of a ply, and then the two bonuses add up.
        addKillerBonus(state.bestMoveKillers, ply, moves, engine.bestMoveBonus);

        // Step 11. Transposition bonus
        if (hint.fromSquare >= 0)
            engine.addTranspositionMoveBonus(hint.exactDepth, moves, hint.promotion, hint.toSquare, hint.fromSquare);

        // Step 12. Order
        SearchEngine::sortMoves(moves, true);

        // Step 13. Root bookkeeping
        if (ply == 0) {
            // Copied after sorting, so index i means the same move in moves, rootMoves and
            // rootScores. Scores start at -MATE_SCORE, which is what a move that turns out to be
            // illegal keeps.
            engine.rootMoves.assign(moves.begin(), moves.end());
            engine.rootScores.assign(static_cast<size_t>(moves.size()), -MATE_SCORE);
        }

        // Step 14. The moves
        int best = -MATE_SCORE;
        // bestIndex follows the best score, alphaIndex only moves that raised alpha. Step 15 uses
        // the difference to tell an exact score from an upper bound. Both stay -1 when all legal
        // moves score -MATE_SCORE, and then nothing is stored.
        int bestIndex = -1;
        int alphaIndex = -1;
        bool anyLegal = false;
        bool first = true;
        for (int i = 0; i < moves.size(); ++i) {
            const Move& move = moves[i];
            // The legality test comes after the move has been made, so the skip path needs its own
            // unmake. first stays true across illegal moves, so the first legal one gets the full
            // window.
            make(move);
            if (leavesKingAttacked(move, inCheck)) {
                unmake();
                continue;
            }
            anyLegal = true;
            int v = searchMadeMove(
                move, ply, effectiveDepth, alpha, beta, inCheck, first, scout, afterNull, reduced, true);
            // Taken back before the abort test, so a stopped search unwinds with the position
            // exactly as the caller left it.
            unmake();
            first = false;
            if (aborted())
                return 0;
            // Recorded after the abort test: otherwise the 0 of a stopped search would stand as a
            // real root score.
            if (ply == 0)
                engine.rootScores[static_cast<size_t>(i)] = v;
            if (v >= beta) {
                // The opponent would avoid this position, so the remaining moves need no search.
                // The score is only a lower bound because they were not tried, and the refuting
                // move is remembered for siblings at this ply.
                setKiller(state.betaCutKillers, ply, move);
                engine.storeTransposition(position, effectiveDepth, v, TranspositionTable::BOUND_LOWER, move);
                return v;
            }
            if (v > best) {
                best = v;
                bestIndex = i;
                if (v > alpha) {
                    // Later moves are searched against the raised alpha, so they have to beat this
                    // one and not just the caller's bound.
                    alpha = v;
                    alphaIndex = i;
                }
            }
        }

        // Step 15. Result
        if (!anyLegal)
            return inCheck ? -MATE_SCORE : 0;
        // A move above alpha but below beta makes the score exact. Without one the best score is
        // only an upper bound, but its move is still worth storing for ordering.
        if (alphaIndex >= 0) {
            setKiller(state.bestMoveKillers, ply, moves[alphaIndex]);
            engine.storeTransposition(
                position, effectiveDepth, best, TranspositionTable::BOUND_EXACT, moves[alphaIndex]);
        } else if (bestIndex >= 0) {
            setKiller(state.bestMoveKillers, ply, moves[bestIndex]);
            engine.storeTransposition(
                position, effectiveDepth, best, TranspositionTable::BOUND_UPPER, moves[bestIndex]);
        }
        return best;
    }

    // The score of a move just made at a node of the given ply and effective
    // depth, for the serial search and the split search's workers alike: a
    // late-move reduction first, then the full window, or a null-window probe
    // searched again when it lands inside the window. The workers reduce only
    // moves scoring exactly 0 (reduceBelowZero off).
    int searchMadeMove(const Move& move, int ply, int depth, int alpha, int beta, bool inCheck, bool first, bool scout,
        bool afterNull, bool reduced, bool reduceBelowZero)
    {
        // The flag belongs to the position after the move, so it must be read before anything is
        // taken back.
        if (position.drawn)
            return 0;
        // At the root a move that ties the best comes back with its exact score.
        const int r = ply == 0 ? 1 : 0;
        // Also handed to the child as its inCheck, so the child need not work out the check again.
        const bool givesCheckNow = givesCheck(move);
        const bool unscored = reduceBelowZero ? move.orderingScore <= 0 : move.orderingScore == 0;
        if (engine.useLateMoveReductions() && !reduced && !inCheck && !first && depth > 1 && unscored
            && !givesCheckNow) {
            // One ply less than normal and a null window, just to ask whether the move beats
            // alpha. With alpha 20 below the root the child gets the window -21 to -20. At the
            // root r makes it -21 to -19, so a child score of -20 falls inside and a tie is exact.
            // A result above alpha is not believed and falls through to the full depth.
            int v = -search(ply + 1, std::max(0, depth - 2), -alpha - 1, -alpha + r, false, scout, afterNull, true);
            if (v <= alpha)
                return v;
        }
        // The first move has nothing to be compared with and takes the full window. Inside a
        // scout, null-move or reduced subtree later moves use it too, and the flags pass on
        // unchanged.
        if (first || scout || afterNull || reduced)
            return -search(ply + 1, depth - 1, -beta, -alpha + r, givesCheckNow, scout, afterNull, reduced);
        // A probe at full depth that only asks whether the move beats alpha. Searching the subtree
        // with scout set keeps it from starting probes and repeat searches of its own.
        int v = -search(ply + 1, depth - 1, -alpha - 1, -alpha + r, givesCheckNow, true, false, false);
        // With alpha 20, beta 50 and a probe result of 30, the child is searched again with -50 to
        // -30: the probe has already shown the move to be worth at least 30. A result at or above
        // beta cuts off as it is.
        if (alpha < v && v < beta)
            v = -search(ply + 1, depth - 1, -beta, -v + r, givesCheckNow, false, false, false);
        return v;
    }

    // The side passes. The en-passant right goes with the turn, and so does
    // its key, so that the key stays the one of the position searched.
    int nullMoveSearch(int ply, int effectiveDepth, int beta, bool scout, bool reduced)
    {
        // The fields are saved after the turn has passed and restored before it passes back, so
        // the second switch starts from the same key and fields the first one left.
        position.switchSide();
        int savedEpFile = position.epFile;
        int savedHalfMoveClock = position.halfMoveClock;
        int savedReversiblePlies = position.reversiblePlies;
        uint64_t savedKey = position.hashKey;
        if (savedEpFile >= 0)
            position.hashKey ^= position.enPassantKeys[savedEpFile];
        position.epFile = -1;
        // Both counters start from zero below the pass and get their old values back afterwards,
        // because no real move was played.
        position.halfMoveClock = 0;
        position.reversiblePlies = 0;
        // With depth 5 and a reduction of 2 the reply is searched to depth 2; the maximum stops
        // the depth going negative. The window is one point wide, since all the caller asks is
        // whether the score reaches beta.
        int v = -search(ply + 1, std::max(0, effectiveDepth - 1 - engine.nullReduction), -beta, -beta + 1, false, scout,
            true, reduced);
        position.epFile = savedEpFile;
        position.halfMoveClock = savedHalfMoveClock;
        position.reversiblePlies = savedReversiblePlies;
        position.hashKey = savedKey;
        position.switchSide();
        return v;
    }

    // Searches on until the position is quiet, so that evaluation does not stop in the middle of
    // an exchange. There is no depth limit: lines end when captures run out or a side stands pat.
    // A side in check may not stand pat and gets all its moves. As in search, the 0 returned after
    // an abort must be ignored.
    int quiescence(int ply, int alpha, int beta, bool inCheck)
    {
        // Step 1. Abort
        if (aborted())
            return 0;

        // Step 2. Count the node and ask the clock every 1024 nodes
        if ((ThreadState::bump(state.quiescenceNodes) & 1023) == 0 && clockAllowsCheck(false) && engine.isTimeUp()) {
            engine.setAbort(true);
            return 0;
        }

        // Step 3. Stand pat and captures, or every evasion when in check
        MoveList& moves = state.listAt(ply);
        int best;
        bool seePruning = engine.useSeeQuiescencePruning();
        if (!inCheck) {
            int stand = evaluate(alpha, beta);
            // The side to move need not capture, so its static score is a floor. If that already
            // reaches beta, no captures are generated at all.
            if (stand >= beta)
                return stand;
            // Captures have to improve on doing nothing: with alpha 10 and a stand-pat score of
            // 40, the captures are searched against 40.
            alpha = std::max(alpha, stand);
            best = stand;
            generate(moves, true, true, seePruning);
            if (moves.empty())
                return stand;
            // A full sort, because the pruning below stops at the first negative score and relies
            // on all the negative ones being at the end.
            SearchEngine::sortMoves(moves, false);
        } else {
            best = -MATE_SCORE;
            generate(moves, false, true, false);
            if (moves.empty())
                return -MATE_SCORE;
            // These evasions were generated without scores, so the partial sort has little or
            // nothing to move.
            SearchEngine::sortMoves(moves, true);
        }

        // Step 4. The moves
        for (int i = 0; i < moves.size(); ++i) {
            const Move& move = moves[i];
            // The list is sorted: from the first losing capture on nothing is better.
            if (seePruning && !inCheck && move.orderingScore < 0)
                return best;
            make(move);
            if (leavesKingAttacked(move, inCheck)) {
                unmake();
                continue;
            }
            // The drawn flag and the check test both refer to the position with the move on the
            // board, so they must come before the unmake.
            int v = position.drawn ? 0 : -quiescence(ply + 1, -beta, -alpha, givesCheck(move));
            unmake();
            if (aborted())
                return 0;
            if (v >= beta)
                return v;
            if (v > best) {
                best = v;
                if (v > alpha)
                    alpha = v;
            }
        }
        // In check with no legal evasion this is still -MATE_SCORE, which is mate. Out of check it
        // is at least the stand-pat score, so a position with only illegal captures is not
        // mistaken for a mate.
        return best;
    }
};

using BitBoardCore = SearchCore<BitBoardPosition, BitBoardMoveGenerator, BitBoardEvaluator>;
using GenericCore = SearchCore<Position, MoveGenerator, Evaluator>;

// Element i of the three vectors forms the worker set of thread i. The engine keeps plain pointers
// and its destructor does not delete them, so the objects must outlive it. Sets of different sizes
// throw before any thread has been started.
SearchEngine::SearchEngine(std::vector<Position*> workerPositions, std::vector<MoveGenerator*> workerGenerators,
    std::vector<Evaluator*> workerEvaluators, const ConfigFile& config)
    : positions(std::move(workerPositions))
    , moveGenerators(std::move(workerGenerators))
    , evaluators(std::move(workerEvaluators))
    , rootHistory(std::make_unique<std::array<std::array<int, ROOT_HISTORY_SQUARES>, ROOT_HISTORY_SQUARES>>())
    , randomSource(std::random_device {}())
    , book(config)
{
    // Step 1. Worker sets of one size; the settings' defaults, the root
    // history, the random generator and the book are the members' own.
    if (positions.size() != moveGenerators.size() || positions.size() != evaluators.size())
        throw std::invalid_argument("worker sets of different sizes");

    // Step 2. The pondering thread starts here and goes idle.
    ponderThread = std::make_unique<PonderThread>(*this);

    // Step 3. Per-thread state; with more than one worker set the search
    // workers start here and wait for work.
    int n = workerCount();
    for (int i = 0; i < n; ++i)
        threads.push_back(std::make_unique<ThreadState>(randomSource()));
    // A single set creates no workers, so activeThreads is 0 and searchRoot takes the serial path.
    if (n > 1) {
        for (int i = 0; i < n; ++i)
            workers.push_back(std::make_unique<SearchWorker>(i, *this));
    }
    allowedThreads.store(n, std::memory_order_relaxed);
    activeThreads = static_cast<int>(workers.size());

    // One set of another kind puts the whole engine on the generic core, because the choice is
    // made once for all threads and the fast core casts without checking. With no sets the flag is
    // false.
    bitBoardStructure = n > 0;
    for (int i = 0; i < n; ++i) {
        bitBoardStructure = bitBoardStructure && dynamic_cast<BitBoardPosition*>(positions[static_cast<size_t>(i)])
            && dynamic_cast<BitBoardMoveGenerator*>(moveGenerators[static_cast<size_t>(i)])
            && dynamic_cast<BitBoardEvaluator*>(evaluators[static_cast<size_t>(i)]);
    }

    // Step 4. Ordering bonuses
    betaCutBonus = config.getInt("MoveOrdering.KillerMove(Beta-Cut)", 0, MAX_ORDERING_BONUS);
    echo("MoveOrdering.KillerMove(Beta-Cut) = " + std::to_string(betaCutBonus));
    bestMoveBonus = config.getInt("MoveOrdering.KillerMove(Best-Move)", 0, MAX_ORDERING_BONUS);
    echo("MoveOrdering.KillerMove(Best-Move) = " + std::to_string(bestMoveBonus));
    tableMoveBonus = config.getInt("MoveOrdering.TranspositionTableMove", 0, MAX_ORDERING_BONUS);
    echo("MoveOrdering.TranspositionTableMove = " + std::to_string(tableMoveBonus));
    tableExactBonus = config.getInt("MoveOrdering.TranspositionTableMove.ExactDepth", 0, MAX_ORDERING_BONUS);
    echo("MoveOrdering.TranspositionTableMove.ExactDepth = " + std::to_string(tableExactBonus));

    // Step 5. Transposition table
    transpositionTable = std::make_unique<TranspositionTable>(transpositionTableEntries(config));

    // Step 6. Algorithm settings
    readSettings(config);

    // Step 7. The settings' echo ends with an empty line
    echo("");

    // Step 8. Opening book
    book.loadBook("Morvain.book");
}

// The order matters: both the pondering thread and the workers use the positions, the table and
// the thread states, so they must be gone before the members are destroyed.
SearchEngine::~SearchEngine()
{
    // The pondering search uses the worker sets and the table: it ends first.
    ponderThread.reset();
    // A search still running on another thread ends at once and hands out
    // nothing more; then every worker is stopped and joined.
    setAbort(true);
    {
        // The wait gives the lock up while it sleeps and takes it back to test splitBusy, so the
        // count can reach zero while the destructor waits here.
        std::unique_lock<std::mutex> guard(splitLock);
        splitStopping = true;
        splitDone.wait(guard, [this] { return splitBusy == 0; });
    }
    workers.clear();
}

// Keys with the optional prefix are looked up first and, when absent, leave the member's default
// in place. The others are read without that test. Most values are echoed through their getters,
// so the output shows what the engine took over and not just the text in the file.
void SearchEngine::readSettings(const ConfigFile& config)
{
    const std::string optional = "<OptionalValue>";
    if (config.containsKey(optional + "Algorithm.QuiescenceSearch.Default")) {
        setUseQuiescence(config.getBoolean(optional + "Algorithm.QuiescenceSearch.Default"));
        echo("Algorithm.QuiescenceSearch.Default = " + boolText(useQuiescence()));
    }
    setUseNullMove(config.getBoolean("Algorithm.NullMove"));
    echo("Algorithm.NullMove = " + boolText(useNullMove()));
    verifiedNull = config.getBoolean("Algorithm.NullMove.Verified");
    echo("Algorithm.NullMove.Verified = " + boolText(verifiedNull));
    nullReduction = config.getInt("Algorithm.NullMove.Reduce", 0, 20);
    echo("Algorithm.NullMove.Reduce = " + std::to_string(nullReduction));
    setUseRazoring(config.getBoolean("Algorithm.Razoring"));
    echo("Algorithm.Razoring = " + boolText(useRazoring()));
    razorDepths = config.getInt("Algorithm.Razoring.Depths", 0, MAX_DEPTH);
    echo("Algorithm.Razoring.Depths = " + std::to_string(razorDepths));
    razorMargin = config.getInt("Algorithm.Razoring.Margin", 0, 10000);
    echo("Algorithm.Razoring.Margin = " + std::to_string(razorMargin));
    setUseLateMoveReductions(config.getBoolean("Algorithm.LMR"));
    echo("Algorithm.LMR = " + boolText(useLateMoveReductions()));
    setUseSeeQuiescencePruning(config.getBoolean("Algorithm.SEEQuiescencePruning"));
    echo("Algorithm.SEEQuiescencePruning = " + boolText(useSeeQuiescencePruning()));
    setRandomMistakesPercent(config.getInt("Algorithm.RandomMistakesPercent", 0, 100));
    echo("Algorithm.RandomMistakesPercent = " + std::to_string(randomMistakesPercent()));
    if (config.containsKey(optional + "Algorithm.OpenBook.Default")) {
        setUseOpeningBook(config.getBoolean(optional + "Algorithm.OpenBook.Default"));
        echo(optional + "Algorithm.OpenBook.Default = " + boolText(useOpeningBook()));
    }
    if (config.containsKey(optional + "Algorithm.Pondering.Default")) {
        setPondering(config.getBoolean(optional + "Algorithm.Pondering.Default"));
        echo(optional + "Algorithm.Pondering.Default = " + boolText(usePondering()));
    }
    if (config.containsKey(optional + "Algorithm.Level.Mode.Default")) {
        const std::string key = optional + "Algorithm.Level.Mode.Default";
        std::string mode = config.getString(key);
        if (mode != "Time" && mode != "Depth" && mode != "Time&Depth")
            ConfigFile::fatal("Error in config file. Value " + key + " not set properly: " + Main::echoed(mode)
                + " is not Time, Depth or Time&Depth.");
        // The last arm takes anything that is neither Time nor Depth, so it depends on the check
        // above having let only the three valid words through.
        setLevelMode(mode == "Time" ? LevelMode::TIME : mode == "Depth" ? LevelMode::DEPTH : LevelMode::TIME_AND_DEPTH);
        echo("Algorithm.Level.Mode.Default = " + std::to_string(levelMode()));
    }
    if (config.containsKey(optional + "Algorithm.Level.TimeMoves.Default")) {
        level.movesPerControl.store(config.getInt(optional + "Algorithm.Level.TimeMoves.Default", 0, 1000));
        echo("Algorithm.Level.TimeMoves.Default = " + std::to_string(movesPerControl()));
    }
    if (config.containsKey(optional + "Algorithm.Level.Time.Default")) {
        // The setting is in seconds and the clock runs in milliseconds, so 300 is stored, and
        // echoed, as 300000. The increment below is converted the same way.
        level.timePerControl.store(
            int64_t { config.getInt(optional + "Algorithm.Level.Time.Default", 0, MAX_LEVEL_SECONDS) } * 1000);
        echo("Algorithm.Level.Time.Default = " + std::to_string(timePerControl()));
    }
    if (config.containsKey(optional + "Algorithm.Level.TimeIncrement.Default")) {
        level.increment.store(
            int64_t { config.getInt(optional + "Algorithm.Level.TimeIncrement.Default", 0, 3600) } * 1000);
        echo("Algorithm.Level.TimeIncrement.Default = " + std::to_string(incrementPerMove()));
    }
    if (config.containsKey(optional + "Algorithm.Level.Depth.Default")) {
        setDepthLimit(config.getInt(optional + "Algorithm.Level.Depth.Default", 1, MAX_DEPTH));
        echo("Algorithm.Level.Depth.Default = " + std::to_string(depthLimit()));
    }
}

// Clamps the request to the worker sets: with 4 sets, 9 gives 4 and 0 gives 1. With a single set
// it does nothing. The return value is the count in force, which the next prepareSearch turns into
// active threads.
int SearchEngine::setThreadCount(int n)
{
    int sets = workerCount();
    if (sets != 1 && n != threadCount())
        allowedThreads.store(std::max(1, std::min(n, sets)), std::memory_order_relaxed);
    return threadCount();
}

// ---------------------------------------------------------------------------
// Search core

int SearchEngine::search(
    int thread, int ply, int depth, int alpha, int beta, bool inCheck, bool scout, bool afterNull, bool reduced)
{
    // The core is chosen here once, and the recursion then stays inside it, so nodes below do not
    // pay for the test.
    if (bitBoardStructure)
        return BitBoardCore(*this, thread).search(ply, depth, alpha, beta, inCheck, scout, afterNull, reduced);
    return GenericCore(*this, thread).search(ply, depth, alpha, beta, inCheck, scout, afterNull, reduced);
}

// For a split worker: the move must already be made on this thread's position, and the caller
// takes it back. The scout, null and reduced flags start off, and just moves scoring exactly 0 may
// be reduced.
int SearchEngine::searchSplitMove(
    int thread, const Move& move, int ply, int depth, int alpha, int beta, bool inCheck, bool first)
{
    if (bitBoardStructure)
        return BitBoardCore(*this, thread)
            .searchMadeMove(move, ply, depth, alpha, beta, inCheck, first, false, false, false, false);
    return GenericCore(*this, thread)
        .searchMadeMove(move, ply, depth, alpha, beta, inCheck, first, false, false, false, false);
}

int SearchEngine::quiescence(int thread, int ply, int alpha, int beta, bool inCheck)
{
    if (bitBoardStructure)
        return BitBoardCore(*this, thread).quiescence(ply, alpha, beta, inCheck);
    return GenericCore(*this, thread).quiescence(ply, alpha, beta, inCheck);
}

// Orders moves best first. The partial form sorts only moves with a nonzero score, which saves
// work when a few bonuses are all there is. Scores 0, 5, 0, -2, 0 become -2, 5, 0, 0, 0 after
// gathering and 5, -2, 0, 0, 0 after sorting. A negative score thus comes before the zeros here,
// while the full sort puts it last.
void SearchEngine::sortMoves(MoveList& list, bool partial)
{
    int n = list.size();
    if (!partial) {
        insertionSortDescending(list, n);
        return;
    }
    // Gather the scored moves at the front; the unscored ones behind them
    // stay unsorted.
    int e = n - 1;
    while (e > 0 && list[e].orderingScore == 0)
        --e;
    int c = 0;
    // Two cursors close in: c passes scored moves from the front, while e rests on the last scored
    // move that may still have to come forward.
    while (c < e) {
        if (list[c].orderingScore != 0) {
            ++c;
        } else {
            std::swap(list[c], list[e]);
            ++c;
            --e;
            while (c < e && list[e].orderingScore == 0)
                --e;
        }
    }
    // When the cursors meet on a scored move it has not been counted yet. When they cross, c
    // points at a zero just swapped back and stays. For an empty list the first test prevents the
    // access.
    if (c < n && list[c].orderingScore != 0)
        ++c;
    insertionSortDescending(list, c);
}

void SearchEngine::recordBestMoveKiller(int thread, const Move& move, int ply)
{
    setKiller(threads[static_cast<size_t>(thread)]->bestMoveKillers, ply, move);
}

// Counts with a separate load and store, so it has to be called from the thread that owns the
// counter; two callers at once would lose counts.
void SearchEngine::countMainNode(int thread)
{
    ThreadState::bump(threads[static_cast<size_t>(thread)]->mainNodes);
}

// Kind 0 is the beta-cut table and any other value the best-move table. A ply outside the table
// and a ply without a killer both give an empty result.
std::optional<Move> SearchEngine::killer(int thread, int kind, int ply) const
{
    const ThreadState& state = *threads[static_cast<size_t>(thread)];
    const auto& killers = kind == 0 ? state.betaCutKillers : state.bestMoveKillers;
    if (ply < 0 || ply >= static_cast<int>(killers.size()))
        return std::nullopt;
    return killers[static_cast<size_t>(ply)];
}

// The length shows the deepest ply that ever set a killer and not that of the last search, because
// prepareSearch empties the entries but keeps the length.
int SearchEngine::killerListLength(int thread, int kind) const
{
    const ThreadState& state = *threads[static_cast<size_t>(thread)];
    return static_cast<int>(kind == 0 ? state.betaCutKillers.size() : state.bestMoveKillers.size());
}

uint64_t SearchEngine::mainNodes(int thread) const
{
    return threads[static_cast<size_t>(thread)]->mainNodes.load(std::memory_order_relaxed);
}

uint64_t SearchEngine::quiescenceNodes(int thread) const
{
    return threads[static_cast<size_t>(thread)]->quiescenceNodes.load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// Transposition table

void SearchEngine::storeTransposition(const Position& position, int depth, int score, int bound, const Move& move)
{
    transpositionTable->store(position.hashKey, position.material[0] + position.material[1], depth, score, bound, move);
}

// The hint may name a move this list lacks, for instance one dropped by the random mistakes; then
// no score changes. An entry of the exact depth can be given a different weight from one of
// another depth.
void SearchEngine::addTranspositionMoveBonus(
    bool exactDepth, MoveList& list, int8_t promotion, int16_t to, int16_t from) const
{
    int bonus = exactDepth ? tableExactBonus : tableMoveBonus;
    for (Move& move : list) {
        if (move.matches(from, to, promotion)) {
            move.orderingScore = static_cast<int16_t>(move.orderingScore + bonus);
            return;
        }
    }
}

// Rebuilds the expected line by following table moves from the root, playing them on the first
// position and taking them all back at the end. It must therefore not run while a search is using
// that position. Entries may have been overwritten, so the line can be shorter than the depth or
// empty.
std::string SearchEngine::principalVariation(int depth)
{
    Position& position = *positions[0];
    MoveGenerator& generator = *moveGenerators[0];
    MoveList legal;
    std::string text;
    int played = 0;
    int last = 0;
    while (true) {
        TranspositionEntry entry;
        // The required depth falls by one per move, and an entry must also be shallower than the
        // one before. Without the second rule a line that comes back to an earlier position would
        // go round in circles.
        if (!transpositionTable->lookup(position.hashKey, entry) || entry.depth < depth
            || (last > 0 && entry.depth >= last))
            break;
        // The stored move is played only if it is among the legal moves here, so an entry left by
        // a different position cannot damage the board.
        generator.generateMoves(legal, false, false, false);
        const Move* found = nullptr;
        for (const Move& move : legal) {
            if (move.matches(entry.fromSquare, entry.toSquare, entry.promotion)) {
                found = &move;
                break;
            }
        }
        if (!found)
            break;
        text += found->toString() + " ";
        // found points into the legal list, so the move has to be played before the next round
        // generates into that list again.
        position.makeMove(*found);
        ++played;
        last = entry.depth;
        --depth;
    }
    for (int i = 0; i < played; ++i)
        position.unmakeMove();
    return text;
}

// ---------------------------------------------------------------------------
// Driver and clock

int64_t SearchEngine::now() const
{
    // The steady clock does not follow changes of the system time, so a difference between two
    // readings is a true duration.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t SearchEngine::elapsed() const
{
    return now() - searchStartTime.load(std::memory_order_relaxed);
}

// An XBoard GUI reads the thinking lines and nothing else of a search: there
// the search's other lines go to the log alone.
void SearchEngine::logLine(const std::string& text) const
{
    Main::log(text, Main::interfaceMode() != InterfaceMode::XBOARD, false);
}

// With every term within MAX_CLOCK_MS and at most MAX_COUNTED_MOVES moves,
// periods x time per control and increment x moves each stay below 10^18;
// the correction is the difference of a reported time and that sum, so the
// whole stays below 4 x 10^18.
int64_t SearchEngine::timeLeftWithoutCorrection() const
{
    int64_t moves = std::min(movesMade(), MAX_COUNTED_MOVES);
    int perControl = movesPerControl();
    int64_t periods = perControl > 0 ? moves / perControl + 1 : 1;
    return periods * timePerControl() + incrementPerMove() * moves - timeUsed();
}

int64_t SearchEngine::timeLeft() const
{
    return timeLeftWithoutCorrection() + timeCorrection();
}

void SearchEngine::countMove()
{
    int moves = movesMade();
    if (moves < INT_MAX)
        clock.movesMade.store(moves + 1, std::memory_order_relaxed);
}

int64_t SearchEngine::timeLeftNow() const
{
    return timeLeft() - elapsed();
}

// The time one move may use under a fixed time per move: the whole period
// for the protocol's move time, what is left of the period otherwise.
int64_t SearchEngine::fixedMoveAllowance() const
{
    return isMoveTimeLevel() ? timePerControl() : timePerControl() - timeUsed();
}

void SearchEngine::setTimeLeft(int64_t ms)
{
    ms = clockValue(ms);
    int64_t computed = timeLeft();
    int64_t correction = ms - timeLeftWithoutCorrection();
    clock.timeCorrection.store(correction, std::memory_order_relaxed);
    if (computed != ms)
        Main::log("Time correction = " + std::to_string(correction), false, false);
}

void SearchEngine::setLevel(int moves, int64_t ms, int64_t incrementMs)
{
    // The window may set a level while a search runs. The time that search
    // spent belongs to the old level: the new clock starts full from now on,
    // and the search's own budget with it. The accounting is cleared before
    // the new level is stored, so that a clock drawn in between never shows
    // the new level charged with old time.
    std::lock_guard lock(clockLock);
    if (isSearching())
        searchStartTime.store(now(), std::memory_order_relaxed);
    clock.movesMade.store(0, std::memory_order_relaxed);
    clock.timeCorrection.store(0, std::memory_order_relaxed);
    clock.timeUsed.store(0, std::memory_order_relaxed);
    level.movesPerControl.store(std::max(moves, 0), std::memory_order_relaxed);
    level.timePerControl.store(std::clamp<int64_t>(ms, 0, MAX_CLOCK_MS), std::memory_order_relaxed);
    level.increment.store(std::clamp<int64_t>(incrementMs, 0, MAX_CLOCK_MS), std::memory_order_relaxed);
    level.moveTime.store(false, std::memory_order_relaxed);
}

void SearchEngine::setMoveTime(int64_t ms)
{
    setLevel(0, ms, 0);
    // Has to follow setLevel, which clears this flag.
    level.moveTime.store(true, std::memory_order_relaxed);
}

void SearchEngine::resetClock()
{
    clock.movesMade.store(0, std::memory_order_relaxed);
    clock.timeCorrection.store(0, std::memory_order_relaxed);
    clock.timeUsed.store(0, std::memory_order_relaxed);
    // Until think() next gets past the book, startPondering does nothing.
    engineMovedSinceReset.store(false, std::memory_order_relaxed);
}

void SearchEngine::creditTime(int64_t ms)
{
    clock.timeUsed.store(clockValue(timeUsed() - clockValue(ms)), std::memory_order_relaxed);
}

// Asked from inside the tree, where a yes aborts the running iteration. Whether to begin a new
// iteration is decided separately, and earlier, in think().
bool SearchEngine::isTimeUp() const
{
    int64_t spent = elapsed();
    if (quickAnalysisMode.load(std::memory_order_relaxed))
        return spent >= 1000;
    if (fixedTimePerMove.load(std::memory_order_relaxed) || isMoveTimeLevel())
        return spent >= fixedMoveAllowance();
    // Works out as an eighth of the time left when the search began: with 80000 left, 10000 spent
    // meets (80000 - 10000) / 7. That is the hard limit for one move.
    return spent >= (timeLeft() - spent) / 7;
}

void SearchEngine::setAbort(bool value)
{
    for (auto& state : threads)
        state->abort.store(value, std::memory_order_relaxed);
}

// One flag is enough: when any thread has stopped, the iteration's scores are incomplete.
bool SearchEngine::isAborted() const
{
    for (const auto& state : threads) {
        if (state->abort.load(std::memory_order_relaxed))
            return true;
    }
    return false;
}

// While a search runs this is a momentary figure, since the counters are read one after another.
uint64_t SearchEngine::totalNodes() const
{
    uint64_t sum = 0;
    for (const auto& state : threads)
        sum += state->mainNodes.load(std::memory_order_relaxed)
            + state->quiescenceNodes.load(std::memory_order_relaxed);
    return sum;
}

// Must run before the first iteration of a search, with no other search active, because it resets
// state the searching threads write without locks.
void SearchEngine::prepareSearch()
{
    // Step 1. Threads the machine has
    unsigned processors = std::thread::hardware_concurrency();
    // The library returns 0 when the number of processors is unknown, and then the setting stands.
    // A lowered count is stored, so it also holds for later searches until setThreadCount raises
    // it.
    if (processors > 0)
        allowedThreads.store(std::min(threadCount(), static_cast<int>(processors)), std::memory_order_relaxed);
    activeThreads = std::min(threadCount(), static_cast<int>(workers.size()));
    // Step 2. Draw flags
    for (Position* position : positions)
        position->drawn = false;
    // Step 3. Counters and abort flags
    for (auto& state : threads) {
        state->mainNodes.store(0, std::memory_order_relaxed);
        state->quiescenceNodes.store(0, std::memory_order_relaxed);
        // An abort applies to the search under way; one set before this point is forgotten.
        state->abort.store(false, std::memory_order_relaxed);
    }
    // Step 4. No clock checks until the first iteration is done
    clockChecksOn.store(false, std::memory_order_relaxed);
    // Step 5. Killers, lengths kept
    for (auto& state : threads) {
        // Killers belong to the tree of one position, so last search's moves would only mislead
        // the ordering.
        std::fill(state->betaCutKillers.begin(), state->betaCutKillers.end(), std::nullopt);
        std::fill(state->bestMoveKillers.begin(), state->bestMoveKillers.end(), std::nullopt);
    }
    // Step 6. Root history
    for (auto& row : *rootHistory)
        row.fill(0);
    // Step 7. The clock starts
    searchStartTime.store(now(), std::memory_order_relaxed);
}

bool SearchEngine::rootInCheck()
{
    Position& position = *positions[0];
    // The last move allows the test to start from what it did. A position without one, such as a
    // position just set up, has its king square examined instead.
    if (const Move* last = position.lastMove())
        return position.isCheck(last);
    return position.isAttacked(position.kingSquares[position.sideToMove]);
}

// Every iteration uses the full window, so it never has to be repeated because the score fell
// outside. Zero or one active thread means the serial search on thread 0.
int SearchEngine::searchRoot(int depth, int, int)
{
    bool inCheck = rootInCheck();
    if (activeThreads > 1)
        return splitSearch(0, depth, -MATE_SCORE, MATE_SCORE, inCheck, activeThreads);
    return search(0, 0, depth, -MATE_SCORE, MATE_SCORE, inCheck, false, false, false);
}

void SearchEngine::printSearchInfo(int depth, int score)
{
    printSearchInfo(depth, score, bestLegalRootMove(), !isAborted());
}

// The line of play starts with the iteration's move, not with what the
// table holds for the root: the root's entry may be missing (a mate score is
// never stored, another position may have kept the slot) or older than the
// iteration, and of equal moves the table holds only one.
void SearchEngine::printSearchInfo(int depth, int score, const std::optional<Move>& first, bool stands)
{
    std::string variation;
    if (first) {
        Position& position = *positions[0];
        variation = first->toString() + " ";
        // The moves below a one-ply iteration were never stored by it.
        if (depth > 1) {
            position.makeMove(*first);
            variation += principalVariation(depth - 1);
            position.unmakeMove();
        }
    }
    // An XBoard GUI reads the time in centiseconds, and shows the lines only
    // while it has asked for them ("post"). It takes the last line before
    // the move as the move's line and score: an iteration that was stopped,
    // or that is discarded, has none to give, so its line goes to the log only.
    const bool xboard = Main::interfaceMode() == InterfaceMode::XBOARD;
    const int64_t time = xboard ? elapsed() / 10 : elapsed();
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%2d  %5d  %5lld  %8llu  ", depth, score, static_cast<long long>(time),
        static_cast<unsigned long long>(totalNodes()));
    Main::log(buffer + variation, !xboard || (showThinking() && stands), false);
}

// Adds one to each root move that shares the iteration's best score. This needs ties to have exact
// scores, which is what the widened window at the root provides. The counts later break ties in
// chooseFinalMove.
void SearchEngine::updateRootHistory(int score)
{
    for (size_t i = 0; i < rootMoves.size() && i < rootScores.size(); ++i) {
        if (rootScores[i] != score)
            continue;
        const Move& move = rootMoves[i];
        assert(move.fromSquare >= 0 && move.fromSquare < ROOT_HISTORY_SQUARES);
        assert(move.toSquare >= 0 && move.toSquare < ROOT_HISTORY_SQUARES);
        (*rootHistory)[static_cast<size_t>(move.fromSquare)][static_cast<size_t>(move.toSquare)] += 1;
    }
}

// Removes root moves that leave the mover's own king attacked and returns the best score among the
// rest, or -MATE_SCORE when none remain. Moves and scores are filtered together so their indexes
// still match.
int SearchEngine::filterLegalRootMoves()
{
    Position& position = *positions[0];
    std::vector<Move> keptMoves;
    std::vector<int> keptScores;
    int mover = position.sideToMove;
    for (size_t i = 0; i < rootMoves.size(); ++i) {
        position.makeMove(rootMoves[i]);
        // After makeMove the opponent is to move, while isAttacked asks about attacks on the side
        // to move. Switching the turn makes it test the mover's king, and switching back lets
        // unmakeMove find the state it expects.
        position.switchSide();
        bool attacked = position.isAttacked(position.kingSquares[mover]);
        position.switchSide();
        position.unmakeMove();
        if (!attacked) {
            keptMoves.push_back(rootMoves[i]);
            keptScores.push_back(rootScores[i]);
        }
    }
    if (keptMoves.size() != rootMoves.size()) {
        rootMoves = std::move(keptMoves);
        rootScores = std::move(keptScores);
    }
    int best = -MATE_SCORE;
    for (int score : rootScores)
        best = std::max(best, score);
    return best;
}

std::optional<SearchEngine::FinalChoice> SearchEngine::drawFinalChoice(int score)
{
    // Step 1. The best-scoring root moves
    FinalChoice choice;
    for (size_t i = 0; i < rootMoves.size() && i < rootScores.size(); ++i) {
        if (rootScores[i] == score)
            choice.best.push_back(rootMoves[i]);
    }
    if (choice.best.empty())
        return std::nullopt;
    // Step 2. Those found best most often over the iterations
    auto found = [this](const Move& move) {
        return (*rootHistory)[static_cast<size_t>(move.fromSquare)][static_cast<size_t>(move.toSquare)];
    };
    int most = 0;
    for (const Move& move : choice.best)
        most = std::max(most, found(move));
    for (const Move& move : choice.best) {
        if (found(move) == most)
            choice.kept.push_back(move);
    }
    // Step 3. A random one of them
    choice.move = choice.kept[std::uniform_int_distribution<size_t>(0, choice.kept.size() - 1)(randomSource)];
    return choice;
}

Move SearchEngine::chooseFinalMove(const FinalChoice& choice)
{
    logLine("Best Moves Count = " + std::to_string(choice.best.size()));
    std::string text = "Best Moves: ";
    for (const Move& move : choice.best)
        text += move.toString() + " ";
    logLine(text);
    text = "Final Moves: ";
    for (const Move& move : choice.kept)
        text += move.toString() + " ";
    logLine(text);
    candidates = choice.kept;
    return choice.move;
}

std::optional<Move> SearchEngine::bestLegalRootMove()
{
    Position& position = *positions[0];
    int mover = position.sideToMove;
    std::optional<Move> best;
    int bestScore = 0;
    for (size_t i = 0; i < rootMoves.size() && i < rootScores.size(); ++i) {
        position.makeMove(rootMoves[i]);
        position.switchSide();
        bool legal = !position.isAttacked(position.kingSquares[mover]);
        position.switchSide();
        position.unmakeMove();
        if (legal && (!best || rootScores[i] > bestScore)) {
            best = rootMoves[i];
            bestScore = rootScores[i];
        }
    }
    return best;
}

std::optional<Move> SearchEngine::fallbackMove()
{
    if (std::optional<Move> best = bestLegalRootMove()) {
        candidates = { *best };
        return best;
    }
    MoveList legalMoves;
    moveGenerators[0]->generateMoves(legalMoves, false, false, false);
    if (legalMoves.empty())
        return std::nullopt;
    candidates = { legalMoves[0] };
    return legalMoves[0];
}

std::optional<Move> SearchEngine::think()
{
    candidates.clear();
    Position& position = *positions[0];
    position.requirePlayable();
    // No pondering search runs while the engine thinks; a pondering search
    // that ended by itself must not leave the clock checks off.
    ponderingActive.store(false, std::memory_order_relaxed);

    // Step 1. Book
    if (useOpeningBook() && position.fromStartPosition) {
        if (std::optional<std::string> text = book.bookMove(position.history)) {
            if (std::optional<Move> move = moveGenerators[0]->findMove(*text)) {
                countMove();
                return move;
            }
        }
    }

    // Step 2. Preparation and the log's headers
    engineMovedSinceReset.store(true, std::memory_order_relaxed);
    prepareSearch();
    logLine("turn: " + std::to_string(position.historySize() / 2 + 1) + ".");
    int mode = levelMode();
    bool fixedTime = fixedTimePerMove.load(std::memory_order_relaxed) || isMoveTimeLevel();
    if (mode & LevelMode::TIME) {
        if (fixedTime)
            logLine("timeForPuzzle = " + std::to_string(fixedMoveAllowance()));
        else
            logLine("timeLeft = " + std::to_string(timeLeftNow()));
    }
    logLine("ply  score  time     nodes  pv");

    // Step 3. Depth 1
    searching.store(true, std::memory_order_relaxed);
    int c = searchRoot(1, -MATE_SCORE, MATE_SCORE);

    auto finish = [this]() {
        std::lock_guard lock(clockLock);
        clock.timeUsed.store(clockValue(timeUsed() + elapsed()), std::memory_order_relaxed);
        countMove();
        searching.store(false, std::memory_order_relaxed);
    };

    // Step 4. A first iteration that was stopped, or that sees every move
    // mated, still plays a legal move when there is one; a mated one's line
    // shows it.
    if (isAborted() || c <= -MATE_SCORE) {
        std::optional<Move> move = fallbackMove();
        printSearchInfo(1, c, move, !isAborted());
        if (move)
            finish();
        else
            searching.store(false, std::memory_order_relaxed);
        return move;
    }

    // Step 5. The first iteration stands; the clock is checked from now on.
    // Each completed iteration draws the move it would play, which its line
    // then begins with; the last one's is played.
    updateRootHistory(c);
    keepCompletedIteration();
    std::optional<FinalChoice> choice = drawFinalChoice(c);
    printSearchInfo(1, c, choice ? std::optional<Move>(choice->move) : bestLegalRootMove(), true);
    clockChecksOn.store(true, std::memory_order_relaxed);
    int completed = 1;

    // Step 6. Iterative deepening
    while (true) {
        int next = completed + 1;
        if (next > MAX_DEPTH)
            break;
        if ((mode & LevelMode::DEPTH) && depthLimit() < next)
            break;
        if (mode & LevelMode::TIME) {
            int64_t spent = elapsed();
            if (fixedTime) {
                if (3 * spent >= 2 * fixedMoveAllowance() - spent)
                    break;
            } else if (next > 3) {
                int64_t left = timeLeft();
                if (3 * spent >= left / 8)
                    break;
                int64_t togo = std::max(3 * std::min(position.pieceCount(0), position.pieceCount(1)) + 10, next);
                int perControl = movesPerControl();
                if (perControl > 0)
                    togo = std::min<int64_t>(togo, perControl - movesMade() % perControl);
                int64_t budget = std::min(left / 8, left / togo + incrementPerMove());
                if (3 * spent >= 2 * budget - spent)
                    break;
            }
        }
        if (c >= MATE_SCORE || c <= -MATE_SCORE)
            break;
        int f = searchRoot(next, -MATE_SCORE, MATE_SCORE);
        if (f <= -MATE_SCORE || isAborted()) {
            printSearchInfo(next, f, bestLegalRootMove(), false);
            deeperIterationStands(next, f, "found hit checkmate but continue playing");
            break;
        }
        updateRootHistory(f);
        keepCompletedIteration();
        c = f;
        completed = next;
        choice = drawFinalChoice(c);
        printSearchInfo(next, f, choice ? std::optional<Move>(choice->move) : bestLegalRootMove(), true);
    }

    // Step 7. Clock, then the final choice among the best moves. Dropping
    // illegal root moves leaves the best ones as they were: an illegal move
    // keeps the score of a mate.
    finish();
    if (completed == 1 && !useQuiescence())
        c = filterLegalRootMoves();
    if (choice)
        return chooseFinalMove(*choice);
    return fallbackMove();
}

// Decides whether an iteration replaces the one before. A stopped one has incomplete scores. One
// that finds the engine mated is rejected too, so the move comes from the shallower search, which
// still saw a defence, and the opponent has to find the mate.
bool SearchEngine::deeperIterationStands(int depth, int score, const std::string& mateNote)
{
    if (score > -MATE_SCORE && !isAborted())
        return true;
    logLine("Depth " + std::to_string(depth) + " " + (score <= -MATE_SCORE ? mateNote : "aborted"));
    restoreCompletedIteration();
    return false;
}

void SearchEngine::startPondering()
{
    if (!engineMovedSinceReset.load(std::memory_order_relaxed) || !usePondering())
        return;
    // Set before the request, so the pondering search finds the clock checks already off at its
    // first node.
    ponderingActive.store(true, std::memory_order_relaxed);
    ponderThread->requestPonder();
}

// Also with pondering switched off: a search started before the switch must
// end before anyone changes the positions.
void SearchEngine::stopPondering()
{
    // Must not be called from the pondering thread, which would wait for itself to go idle. When
    // that thread is already idle the callback does not run and the flag stays set, so think()
    // clears it as well.
    ponderThread->stopAndWait([this] { ponderingActive.store(false, std::memory_order_relaxed); });
}

void SearchEngine::notifyPonderIdle()
{
    ponderThread->notifyIdle();
}

int SearchEngine::ponderState() const
{
    return ponderThread->ponderState();
}
