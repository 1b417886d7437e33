/*
 * Brings work to the thread that owns the application object and lets that thread wait without
 * freezing the window. run blocks its caller until the function is done, post returns at once, and
 * runAside starts a thread and relies on waitUntil to keep events served until it finishes.
 */
#include "EventThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

bool EventThread::isCurrent()
{
    QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

void EventThread::run(const std::function<void()>& fn)
{
    // A blocking call queued to the caller's own thread would deadlock, so there fn is called
    // directly.
    if (isCurrent() || !QCoreApplication::instance()) {
        fn();
        return;
    }
    // The exception of fn travels back to the caller's thread.
    std::exception_ptr failure;
    // Capturing by reference works because the caller's frame stays alive until the blocking call
    // returns.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            try {
                fn();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

void EventThread::post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

void EventThread::waitUntil(const std::function<bool()>& done, int pollMs)
{
    if (done())
        return;
    if (!isCurrent()) {
        while (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
        return;
    }
    // The timer sets how late the end can be noticed: up to about pollMs after done() turns true.
    QEventLoop loop;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    timer.start(pollMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void EventThread::runAside(const std::function<void()>& fn)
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
    // The thread must be joined before failure is read and before the captured locals go.
    aside.join();
    if (failure)
        std::rethrow_exception(failure);
}
