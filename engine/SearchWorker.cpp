/*
 * Runs one thread that scores moves of a split node for the engine. The task is filled by setTask
 * and released by wakeUp; run then copies it, searches the move and reports the score, after which
 * it takes another move or sleeps. One mutex guards the task and both flags, and run holds it
 * neither while searching nor while reporting.
 */
#include "SearchWorker.h"

#include "Main.h"
#include "Position.h"
#include "SearchEngine.h"

#include <exception>

// The thread may enter run before this constructor returns, so whatever run reads must be
// initialised before the thread member.
SearchWorker::SearchWorker(int index, SearchEngine& searchEngine)
    : workerIndex(index)
    , engine(searchEngine)
    , thread([this] { run(); })
{
}

SearchWorker::~SearchWorker()
{
    {
        // Changing the flag under the lock keeps run from missing it between its check and its
        // sleep.
        std::lock_guard<std::mutex> guard(lock);
        running = false;
    }
    wake.notify_one();
    thread.join();
}

void SearchWorker::setTask(Position* position, const std::vector<Move>* moves, const Move& move, int moveIndex,
    bool isFirst, int ply, int depth, int alpha, int beta, bool inCheck)
{
    std::lock_guard<std::mutex> guard(lock);
    task.position = position;
    task.moves = moves;
    task.move = move;
    task.moveIndex = moveIndex;
    task.isFirst = isFirst;
    task.ply = ply;
    task.depth = depth;
    task.alpha = alpha;
    task.beta = beta;
    task.inCheck = inCheck;
}

// Position, ply, depth, beta and inCheck stay as setTask left them; alpha is passed again because
// it can rise between moves.
void SearchWorker::setNextMove(const Move& move, int moveIndex, bool isFirst, int alpha)
{
    std::lock_guard<std::mutex> guard(lock);
    task.move = move;
    task.moveIndex = moveIndex;
    task.isFirst = isFirst;
    task.alpha = alpha;
}

void SearchWorker::clearWork()
{
    std::lock_guard<std::mutex> guard(lock);
    hasWork = false;
}

void SearchWorker::wakeUp()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        hasWork = true;
    }
    wake.notify_one();
}

void SearchWorker::run()
{
    std::unique_lock<std::mutex> guard(lock);
    while (true) {
        wake.wait(guard, [this] { return hasWork || !running; });
        if (!running)
            return;
        // The report either hands this worker the node's next move (hasWork
        // stays set) or clears hasWork before the node may finish, so a
        // wake-up for the next node is never lost.
        Task current = task;
        // The mutex is not recursive, so setNextMove or clearWork called on this thread during the
        // report would deadlock if it were still held.
        guard.unlock();
        int score = 0;
        try {
            score = searchTask(current);
        } catch (const std::exception& error) {
            // The node still needs this move's report, or it waits forever.
            Main::reportException(error);
            engine.setAbort(true);
        }
        engine.reportWorkerResult(*this, current.ply, current.moveIndex, current.move, score);
        guard.lock();
    }
}

int SearchWorker::searchTask(const Task& t)
{
    Position& position = *t.position;
    position.makeMove(t.move);
    const int v = engine.searchSplitMove(workerIndex, t.move, t.ply, t.depth, t.alpha, t.beta, t.inCheck, t.isFirst);
    position.unmakeMove();
    return v;
}
