#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class SearchEngine;

// The background search while the user thinks: idle until asked to ponder,
// then deepening on the game's position until a stop or a mate. One mutex
// guards the state and one condition variable carries every change of it,
// so the thread and its stopper wait on predicates and never miss a change.
class PonderThread {
public:
    static constexpr int IDLE = 0;
    static constexpr int STOP_REQUESTED = 1;
    static constexpr int PONDER_REQUESTED = 2;

    // Starts the thread; it goes idle at once.
    explicit PonderThread(SearchEngine& engine);
    // Stops a running search and joins the thread.
    ~PonderThread();
    PonderThread(const PonderThread&) = delete;
    PonderThread& operator=(const PonderThread&) = delete;

    // State 1 and every abort flag set.
    void requestStop();
    // State 2 and the thread woken.
    void requestPonder();
    void setState(int value);
    int ponderState() const;
    // Wakes whoever waits for the thread to go idle.
    void notifyIdle();
    // Stops a search that is not idle and returns once the thread is idle:
    // at once when it already is (also when it went idle by itself).
    // onStop runs under the lock right after the stop request.
    template<class F> void stopAndWait(F onStop)
    {
        std::unique_lock lock(mutex);
        if (state == IDLE)
            return;
        requestStopLocked();
        onStop();
        changed.wait(lock, [this] { return state == IDLE; });
    }

private:
    void run();
    // The deepening of one ponder request; returns when it ends by itself or
    // is stopped.
    void ponder();
    void requestStopLocked();
    void setStateLocked(int value);

    SearchEngine& engine;
    mutable std::mutex mutex;
    std::condition_variable changed;
    int state = IDLE;
    std::atomic<bool> running { true };
    // Last: it starts once everything above exists.
    std::thread thread;
};
