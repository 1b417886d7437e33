#include "SearchWorker.h"

#include "Main.h"
#include "Position.h"
#include "SearchEngine.h"

#include <algorithm>
#include <exception>

SearchWorker::SearchWorker(int index, SearchEngine& searchEngine)
    : workerIndex(index)
    , engine(searchEngine)
    , thread([this] { run(); })
{
}

SearchWorker::~SearchWorker()
{
    {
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
    // At the root a move that ties the best comes back with its exact score.
    const int r = t.ply == 0 ? 1 : 0;
    Position& position = *t.position;
    position.makeMove(t.move);
    int v = 0;
    if (!position.drawn) {
        bool givesCheck = position.isCheck(&t.move);
        bool done = false;
        // Only moves without any ordering score are reduced here.
        if (engine.useLateMoveReductions() && !t.inCheck && t.depth > 1 && !t.isFirst && t.move.orderingScore == 0
            && !givesCheck) {
            v = -engine.search(workerIndex, t.ply + 1, std::max(0, t.depth - 2), -t.alpha - 1, -t.alpha + r, false,
                false, false, true);
            done = v <= t.alpha;
        }
        if (!done) {
            if (t.isFirst) {
                v = -engine.search(
                    workerIndex, t.ply + 1, t.depth - 1, -t.beta, -t.alpha + r, givesCheck, false, false, false);
            } else {
                v = -engine.search(
                    workerIndex, t.ply + 1, t.depth - 1, -t.alpha - 1, -t.alpha + r, givesCheck, true, false, false);
                if (t.alpha < v && v < t.beta)
                    v = -engine.search(
                        workerIndex, t.ply + 1, t.depth - 1, -t.beta, -v + r, givesCheck, false, false, false);
            }
        }
    }
    position.unmakeMove();
    return v;
}
