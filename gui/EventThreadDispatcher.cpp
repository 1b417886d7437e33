#include "EventThreadDispatcher.h"

#include "Main.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

// Calls handed to the event thread wait in a queue of our own, guarded by a
// standard mutex, and the event thread learns of them from a counter on a
// descriptor it watches. So every hand-over is ordered by a lock the thread
// sanitizer sees (Qt's own queue and its blocking connection synchronise in
// ways it cannot follow), and no object, neither ours nor Qt's, is made on
// one thread for the other: a posted event would be, and the event thread's
// filters read every event it takes.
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
    EventThreadQueue()
        : wakeUp(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
        if (wakeUp < 0)
            return;
        auto* notifier = new QSocketNotifier(static_cast<qintptr>(wakeUp), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] { drain(); });
    }

    void add(Job job)
    {
        if (wakeUp < 0)
            throw std::system_error(errno, std::generic_category(), "no descriptor to wake the event thread with");
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        // Adds one to the counter; only an overflow of 64 bits could refuse.
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(wakeUp, &one, sizeof one);
    }

private:
    void drain()
    {
        // The counter goes back to zero first: a call added from now on wakes
        // the event thread again.
        uint64_t count = 0;
        [[maybe_unused]] ssize_t read = ::read(wakeUp, &count, sizeof count);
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
            } else if (error) {
                // Nobody waits for a posted call: its failure is told here.
                Main::reportException(error);
            }
        }
    }

    const int wakeUp;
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
