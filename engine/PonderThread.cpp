#include "PonderThread.h"

#include "Main.h"
#include "SearchEngine.h"

#include <exception>

PonderThread::PonderThread(SearchEngine& searchEngine)
    : engine(searchEngine)
    , thread([this] { run(); })
{
}

PonderThread::~PonderThread()
{
    {
        std::lock_guard lock(mutex);
        running.store(false, std::memory_order_relaxed);
        if (state != IDLE)
            requestStopLocked();
        changed.notify_all();
    }
    thread.join();
}

void PonderThread::requestStop()
{
    std::lock_guard lock(mutex);
    requestStopLocked();
}

void PonderThread::requestPonder()
{
    std::lock_guard lock(mutex);
    setStateLocked(PONDER_REQUESTED);
}

void PonderThread::setState(int value)
{
    std::lock_guard lock(mutex);
    setStateLocked(value);
}

int PonderThread::ponderState() const
{
    std::lock_guard lock(mutex);
    return state;
}

void PonderThread::notifyIdle()
{
    // Every change of the state is made under the mutex and every waiter
    // tests a predicate, so the notification itself needs no lock.
    changed.notify_all();
}

void PonderThread::requestStopLocked()
{
    state = STOP_REQUESTED;
    engine.setAbort(true);
    changed.notify_all();
}

void PonderThread::setStateLocked(int value)
{
    state = value;
    changed.notify_all();
}

void PonderThread::run()
{
    std::unique_lock lock(mutex);
    while (true) {
        // Step 1. Wait for a request. The state starts idle; setting it here
        // instead could drop a request made before the thread first ran.
        changed.wait(lock, [this] { return state != IDLE || !running.load(std::memory_order_relaxed); });

        // Step 2. Shut down
        if (!running.load(std::memory_order_relaxed))
            return;

        // Step 3. Ponder. The search runs without the lock, so that a stopper
        // can take it. A stop that came before the search began leaves
        // nothing to do.
        if (state == PONDER_REQUESTED) {
            lock.unlock();
            try {
                ponder();
            } catch (const std::exception& error) {
                Main::reportException(error);
            }
            lock.lock();
        }

        // Step 4. Idle again: tell a waiting stopper.
        state = IDLE;
        notifyIdle();
    }
}

void PonderThread::ponder()
{
    // This also clears the abort flags. A stop requested before it is seen
    // below in the state, one requested after it in the abort flags.
    engine.prepareSearch();
    // The depth cap keeps a position where every line is drawn from
    // deepening (and printing) without end.
    for (int depth = 1; depth <= SearchEngine::MAX_DEPTH; ++depth) {
        if (ponderState() != PONDER_REQUESTED || !running.load(std::memory_order_relaxed))
            return;
        int score = engine.searchRoot(depth, -MATE_SCORE, MATE_SCORE);
        // A stopped iteration is discarded.
        if (engine.isAborted())
            return;
        // The line shows the score from the engine's side.
        engine.printSearchInfo(depth, -score);
        if (score >= MATE_SCORE || score <= -MATE_SCORE)
            return;
    }
}
