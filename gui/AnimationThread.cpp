/*
 * Runs a background loop that alternates one tick with the wait for the next. A tick measures the
 * time since the last one and passes it to the event thread; when that reports a slide ended
 * during automatic replay, the loop thread pauses and has the next move played. The lastTick stamp
 * ties the steps together: ticks set it, pacing measures from it and replay pauses push it
 * forward.
 */
#include "AnimationThread.h"

#include "AnimationClock.h"
#include "ChessBoarPanel.h"
#include "Dialogs.h"
#include "EventThreadDispatcher.h"
#include "GameController.h"
#include "Main.h"

#include <algorithm>
#include <climits>

AnimationThread::AnimationThread(ChessBoarPanel& boardPanel, GameController& gameController, AnimationClock& time)
    : panel(boardPanel)
    , controller(gameController)
    , clock(time)
{
}

AnimationThread::~AnimationThread()
{
    stop();
}

void AnimationThread::start()
{
    stopping.store(false, std::memory_order_relaxed);
    finished.store(false, std::memory_order_release);
    thread = std::thread([this] {
        run();
        finished.store(true, std::memory_order_release);
    });
}

void AnimationThread::stop()
{
    stopping.store(true, std::memory_order_relaxed);
    if (!thread.joinable())
        return;
    // The thread may be waiting for the event thread to run its tick.
    EventThreadDispatcher::waitUntil([this] { return finished.load(std::memory_order_acquire); }, 10);
    thread.join();
}

void AnimationThread::sleepAndAdvance(int ms)
{
    // Moving the stamp along with the sleep cancels it out: a stamp of 5000 and a pause of 750
    // make the next tick count from 5750.
    pacing.lastTick.fetch_add(ms, std::memory_order_relaxed);
    clock.sleepMillis(ms);
}

void AnimationThread::run()
{
    while (!stopping.load(std::memory_order_relaxed)) {
        try {
            tick();
        } catch (const std::exception& error) {
            Main::showMessage("AnimationThread: " + Main::errorText(error), true);
        }
        pace();
    }
}

void AnimationThread::tick()
{
    int64_t now = clock.nowMillis();
    // The first tick sees the whole time since the clock's start.
    int elapsed
        = static_cast<int>(std::clamp<int64_t>(now - pacing.lastTick.load(std::memory_order_relaxed), 0, INT_MAX));
    pacing.lastTick.store(now, std::memory_order_relaxed);
    bool autoPlayDue = false;
    EventThreadDispatcher::run([&] {
        controller.tickClocks(elapsed);
        autoPlayDue = panel.animationTick(elapsed);
        panel.update();
    });
    // Done after the event thread's call has returned, so that the pause does not freeze the
    // window.
    if (autoPlayDue)
        autoPlayStep();
}

void AnimationThread::pace()
{
    int64_t spent = clock.nowMillis() - pacing.lastTick.load(std::memory_order_relaxed);
    // With a period of 200, a limit of 50 and 30 ms spent, the sleeps are 50, 50, 50 and 20. The
    // period and the stop flag are read again before each one.
    while (spent < tickPeriod() && !stopping.load(std::memory_order_relaxed)) {
        int step = static_cast<int>(std::min<int64_t>(tickLimit(), tickPeriod() - spent));
        clock.sleepMillis(step);
        spent += step;
    }
}

// The slide of a move of the automatic replay has ended: after a pause (and,
// when analysing, the analysis of the next move) the next move follows.
void AnimationThread::autoPlayStep()
{
    if (controller.mode() == ControllerMode::ANALYSE) {
        std::optional<std::string> text;
        if (controller.analyseNextAutoPlayMove(text)) {
            if (text && panel.isPlaying())
                EventThreadDispatcher::run([&] { controller.dialogs().information(*text); });
            // Leaves the time the analysis took out of the next tick's elapsed time.
            pacing.lastTick.store(clock.nowMillis(), std::memory_order_relaxed);
            sleepAndAdvance(1000);
        }
    } else {
        sleepAndAdvance(750);
    }
    EventThreadDispatcher::run([this] {
        // Asked again because STOP may have been pressed during the pause. When no move could be
        // replayed, the replay switches itself off.
        if (panel.isPlaying() && !controller.replayNext())
            panel.setPlaying(false);
    });
}
