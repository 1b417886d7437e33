// The split search: only the leftmost line of the tree is split. At a split
// node the calling thread searches the first move itself (as a split node
// again), then hands every other move to the workers, one move per worker at
// a time, and waits until all are done. The workers search their moves with
// the serial search on their own worker sets.
#include "SearchEngine.h"

#include "MoveGenerator.h"
#include "MoveList.h"
#include "Position.h"
#include "SearchWorker.h"

#include <algorithm>

int SearchEngine::parallelSearch(int ply, int depth, int alpha, int beta, bool inCheck)
{
    if (activeThreads < 1)
        return search(0, ply, depth, alpha, beta, inCheck, false, false, false);
    return splitSearch(ply, depth, alpha, beta, inCheck, activeThreads);
}

void SearchEngine::removeIllegalMoves(MoveList& list, bool inCheck)
{
    Position& position = *positions[0];
    int kept = 0;
    for (int i = 0; i < list.size(); ++i) {
        position.makeMove(list[i]);
        bool illegal = position.leavesKingAttacked(list[i], inCheck);
        position.unmakeMove();
        if (!illegal)
            list[kept++] = list[i];
    }
    list.truncate(kept);
}

// Workers are idle whenever the calling thread is outside the wait below:
// every worker of the previous node has reported under splitLock before the
// node returned. So the caller may use every worker's position and killers
// here without a lock.
int SearchEngine::splitSearch(int ply, int depth, int alpha, int beta, bool inCheck, int searchThreads)
{
    // Step 1. Count the node; no abort or clock test here
    countMainNode(0);
    Position& position = *positions[0];

    // Step 2. Transposition table, with the depth before the check extension
    TranspositionHint hint;
    int tableScore = 0;
    if (transpositionTable->probe(position.hashKey, depth, ply, alpha, beta, tableScore, hint))
        return tableScore;

    // Step 3. Legal moves
    auto list = std::make_unique<MoveList>();
    moveGenerators[0]->generateMoves(*list, false, true, false);
    removeIllegalMoves(*list, inCheck);

    // Step 4. No legal move
    if (list->empty())
        return inCheck ? -MATE_SCORE : 0;

    // Step 5. Order: the table's move first, no killers
    if (hint.fromSquare >= 0)
        addTranspositionMoveBonus(hint.exactDepth, *list, hint.promotion, hint.toSquare, hint.fromSquare);
    sortMoves(*list, true);
    const std::vector<Move> moves(list->begin(), list->end());
    const int n = static_cast<int>(moves.size());

    // Step 6. Root bookkeeping
    if (ply == 0) {
        rootMoves = moves;
        rootScores.assign(moves.size(), -MATE_SCORE);
    }

    // Step 7. Effective depth and the node's best so far
    const int effectiveDepth = inCheck ? depth + 1 : depth;
    int best = -MATE_SCORE;
    std::optional<Move> bestMove;
    int first = 0;

    // Step 8. The first move on this thread, as a split node again, on every
    // participating position so that the nested node's workers start there
    if (effectiveDepth > 1) {
        const Move& move = moves[0];
        for (int j = 0; j < searchThreads; ++j)
            positions[static_cast<size_t>(j)]->makeMove(move);
        int v = 0;
        if (!position.drawn)
            v = -splitSearch(ply + 1, effectiveDepth - 1, -beta, -alpha, position.isCheck(&move), searchThreads);
        for (int j = 0; j < searchThreads; ++j)
            positions[static_cast<size_t>(j)]->unmakeMove();
        if (ply == 0)
            rootScores[0] = v;
        if (v > best) {
            best = v;
            bestMove = move;
        }
        first = 1;
    }

    // Step 9. Hand out one move per worker and wait for every report
    const int count = std::min(searchThreads, n - first);
    std::unique_lock<std::mutex> guard(splitLock);
    if (count > 0 && !splitStopping) {
        splitBestScore = best;
        splitBestMove = bestMove;
        splitMoves = &moves;
        for (int j = 0; j < count; ++j) {
            int index = first + j;
            SearchWorker& worker = *workers[static_cast<size_t>(j)];
            worker.setTask(positions[static_cast<size_t>(j)], &moves, moves[static_cast<size_t>(index)], index,
                index == 0, ply, effectiveDepth, splitBestScore, beta, inCheck);
            worker.wakeUp();
        }
        splitNext = first + count;
        splitBusy = count;
        splitDone.wait(guard, [this] { return splitBusy == 0; });
        best = splitBestScore;
        bestMove = splitBestMove;
        splitMoves = nullptr;
    }
    guard.unlock();

    // Step 10. An aborted node's scores mean nothing: neither killers nor the
    // table get them. A fail-high is only a lower bound; anything else is
    // stored as an upper bound.
    if (isAborted())
        return 0;
    if (bestMove) {
        for (int j = 0; j < searchThreads; ++j)
            recordBestMoveKiller(j, *bestMove, ply);
        int bound = best >= beta ? TranspositionTable::BOUND_LOWER : TranspositionTable::BOUND_UPPER;
        storeTransposition(position, effectiveDepth, best, bound, *bestMove);
    }

    // Step 11. No cut-off at a split node: every move was searched.
    return best;
}

void SearchEngine::reportWorkerResult(SearchWorker& worker, int ply, int moveIndex, const Move& move, int score)
{
    std::lock_guard<std::mutex> guard(splitLock);
    if (ply == 0)
        rootScores[static_cast<size_t>(moveIndex)] = score;
    if (score > splitBestScore) {
        splitBestScore = score;
        splitBestMove = move;
    }
    if (splitNext < static_cast<int>(splitMoves->size())) {
        worker.setNextMove((*splitMoves)[static_cast<size_t>(splitNext)], splitNext, splitNext == 0, splitBestScore);
        ++splitNext;
        return;
    }
    worker.clearWork();
    // The node's thread waits here, and so may the engine's destructor.
    if (--splitBusy == 0)
        splitDone.notify_all();
}
