// The hand-over to the event thread from the program's other threads.
#include "EventThreadDispatcher.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The first hand-over of the process comes from another thread, as the
// animation thread's first tick may: the queue it lands in was made on the
// event thread before.
TEST(EventThreadDispatcherTest, AFirstHandOverFromAnotherThreadRunsOnTheEventThread)
{
    std::atomic<bool> ranHere { false };
    std::atomic<bool> posted { false };
    std::atomic<bool> done { false };
    std::thread other([&] {
        EventThreadDispatcher::run([&] { ranHere.store(EventThreadDispatcher::isCurrent()); });
        EventThreadDispatcher::post([&] { posted.store(EventThreadDispatcher::isCurrent()); });
        done.store(true);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load() && posted.load(); }, 10000));
    other.join();
    EXPECT_TRUE(ranHere.load());
    EXPECT_TRUE(posted.load());
}

// A function run from another thread that throws hands its exception back.
TEST(EventThreadDispatcherTest, AnExceptionTravelsBackToTheCaller)
{
    std::atomic<bool> caught { false };
    std::atomic<bool> done { false };
    std::thread other([&] {
        try {
            EventThreadDispatcher::run([] { throw std::runtime_error("refused"); });
        } catch (const std::runtime_error&) {
            caught.store(true);
        }
        done.store(true);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
    other.join();
    EXPECT_TRUE(caught.load());
}

} // namespace
