#include "EventThreadDispatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// Calls handed to the event thread wait in a queue of our own, guarded by a
// standard mutex; a posted event only wakes the event thread to drain it. So every
// hand-over is ordered by a lock the thread sanitizer sees (Qt's own queue and
// its blocking connection synchronise in ways it cannot follow), and nothing
// the caller allocates is touched by Qt on the other side.
struct Job {
    std::function<void()> fn;
    // Set for a call whose caller waits: it learns here that the call has run.
    std::mutex* doneMutex = nullptr;
    std::condition_variable* doneSignal = nullptr;
    bool* done = nullptr;
    std::exception_ptr* failure = nullptr;
};

class EventThreadQueue : public QObject {
public:
    void add(Job job)
    {
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        // A plain user event, freed by Qt once delivered and never read here:
        // nothing but the queue crosses to the other thread.
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }

protected:
    // Only the events posted above reach this object's customEvent.
    void customEvent(QEvent*) override { drain(); }

private:
    void drain()
    {
        for (;;) {
            Job job;
            {
                std::lock_guard lock(mutex);
                if (jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            std::exception_ptr error;
            try {
                job.fn();
            } catch (...) {
                error = std::current_exception();
            }
            if (job.done) {
                // Signalled under the lock: the caller's state goes once it is released.
                std::lock_guard lock(*job.doneMutex);
                *job.failure = error;
                *job.done = true;
                job.doneSignal->notify_one();
            }
        }
    }

    std::mutex mutex;
    std::deque<Job> jobs;
};

// Made by the application's constructor, on the event thread, before any
// other thread can hand work over; it lives as long as the process.
EventThreadQueue* queue = nullptr;

// Event thread only.
int nestedLoops = 0;

void createQueue()
{
    queue = new EventThreadQueue;
}

EventThreadQueue& jobQueue()
{
    if (!queue)
        throw std::logic_error("no event thread to hand work to: the application does not exist yet");
    return *queue;
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(createQueue)

bool EventThreadDispatcher::isCurrent()
{
    QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

void EventThreadDispatcher::run(const std::function<void()>& fn)
{
    if (isCurrent() || !QCoreApplication::instance()) {
        fn();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    std::exception_ptr failure;
    jobQueue().add({ fn, &doneMutex, &doneSignal, &done, &failure });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&done] { return done; });
    // The exception of fn travels back to the caller's thread.
    if (failure)
        std::rethrow_exception(failure);
}

void EventThreadDispatcher::post(std::function<void()> fn)
{
    jobQueue().add({ std::move(fn) });
}

void EventThreadDispatcher::waitUntil(const std::function<bool()>& done, int pollMs)
{
    if (done())
        return;
    if (!isCurrent()) {
        while (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
        return;
    }
    // Events are served directly rather than through a nested event loop,
    // which would return at once once the application has been told to exit.
    // The timer wakes the wait at least every pollMs.
    NestedLoop nested;
    QTimer timer;
    timer.start(pollMs);
    while (!done())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

EventThreadDispatcher::NestedLoop::NestedLoop()
{
    ++nestedLoops;
}

EventThreadDispatcher::NestedLoop::~NestedLoop()
{
    --nestedLoops;
}

bool EventThreadDispatcher::inNestedLoop()
{
    return nestedLoops > 0;
}

void EventThreadDispatcher::runAside(const std::function<void()>& fn)
{
    std::atomic<bool> finished { false };
    std::exception_ptr failure;
    std::thread aside([&] {
        try {
            fn();
        } catch (...) {
            failure = std::current_exception();
        }
        finished.store(true, std::memory_order_release);
    });
    waitUntil([&] { return finished.load(std::memory_order_acquire); }, 20);
    aside.join();
    if (failure)
        std::rethrow_exception(failure);
}
