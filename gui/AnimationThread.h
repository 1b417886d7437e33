#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

class AnimationClock;
class ChessBoarPanel;
class GameController;

// The one thread that ticks every tickPeriod ms: it advances the running
// human clock, lets the board panel advance its slide, repaints the panel and,
// when a slide ends during automatic replay, pauses and plays the next loaded
// move. The tick's work runs on the event thread through a blocking invoke;
// the pacing, the pauses and the analyses of the automatic replay stay here.
class AnimationThread {
public:
    AnimationThread(ChessBoarPanel& panel, GameController& controller, AnimationClock& clock);
    ~AnimationThread();
    AnimationThread(const AnimationThread&) = delete;
    AnimationThread& operator=(const AnimationThread&) = delete;

    void start();
    // Ends the loop after its current tick and joins the thread.
    void stop();

    int tickPeriod() const { return pacing.period.load(std::memory_order_relaxed); }
    void setTickPeriod(int ms) { pacing.period.store(ms, std::memory_order_relaxed); }
    int tickLimit() const { return pacing.limit.load(std::memory_order_relaxed); }
    void setTickLimit(int ms) { pacing.limit.store(ms, std::memory_order_relaxed); }
    int64_t lastTick() const { return pacing.lastTick.load(std::memory_order_relaxed); }

    // Sleeps without the time slept counting as elapsed for the next tick.
    void sleepAndAdvance(int ms);

    // One tick without its pacing: clocks, slide and repaint, and the
    // automatic replay's step when a slide has just ended.
    void tick();
    // Sleeps until tickPeriod has passed since the last tick, in steps of at
    // most tickLimit.
    void pace();

private:
    void run();
    void autoPlayStep();

    ChessBoarPanel& panel;
    GameController& controller;
    AnimationClock& clock;
    // The time stamp of the last tick, the time from one tick's start to the
    // next's and the longest single sleep while pacing, all in ms.
    struct Pacing {
        std::atomic<int64_t> lastTick { 0 };
        std::atomic<int> period { 50 };
        std::atomic<int> limit { 50 };
    };
    Pacing pacing;
    std::atomic<bool> stopping { false };
    std::atomic<bool> finished { true };
    std::thread thread;
};
