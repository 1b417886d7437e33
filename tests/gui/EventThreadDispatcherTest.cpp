// The hand-over to the event thread from the program's other threads.
#include "EventThreadDispatcher.h"
#include "GameTestSupport.h"
#include "Main.h"
#include "QtDialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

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

// A call posted from another thread that fails is reported on the event
// thread, where nobody waits for it.
TEST(EventThreadDispatcherTest, APostedCallThatFailsIsReported)
{
    gametest::InWorkDir dir;
    Main::setInterfaceMode(InterfaceMode::GRAPHIC);
    std::vector<std::string> shown;
    Main::setErrorDialog([&shown](const std::string& text) { shown.push_back(text); });
    std::thread other([] { EventThreadDispatcher::post([] { throw std::runtime_error("refused"); }); });
    other.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 10000));
    Main::setErrorDialog(nullptr);
    EXPECT_EQ(shown, std::vector<std::string>({ "std::runtime_error: refused" }));
    EXPECT_NE(dir.log().find("std::runtime_error: refused"), std::string::npos);
}

// While a box is open its input filter sees every event the event thread
// takes, the dispatcher's wake-ups among them: those made on another thread
// must be ordered before it reads them.
TEST(EventThreadDispatcherTest, HandOversWhileABoxIsOpenAreSeenByItsFilterInOrder)
{
    QtDialogs dialogs;
    std::atomic<int> handedOver { 0 };
    std::atomic<bool> done { false };
    std::thread other;
    QTimer::singleShot(0, [&] {
        other = std::thread([&] {
            for (int i = 0; i < 2000; ++i)
                EventThreadDispatcher::post([&] { handedOver.fetch_add(1); });
            done.store(true);
        });
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, &handedOver] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && handedOver.load() == 2000) {
                timer->stop();
                timer->deleteLater();
                QTest::keyClick(modal, Qt::Key_Return);
            }
        });
        timer->start(10);
    });
    dialogs.information("Quick analyse depth = 11");
    other.join();
    EXPECT_EQ(handedOver.load(), 2000);
}
