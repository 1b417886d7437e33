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

    int tickPeriod() const { return period.load(std::memory_order_relaxed); }
    void setTickPeriod(int ms) { period.store(ms, std::memory_order_relaxed); }
    int tickLimit() const { return limit.load(std::memory_order_relaxed); }
    void setTickLimit(int ms) { limit.store(ms, std::memory_order_relaxed); }
    int64_t lastTick() const { return lastTickValue.load(std::memory_order_relaxed); }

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
    std::atomic<int64_t> lastTickValue { 0 };
    std::atomic<int> period { 50 };
    std::atomic<int> limit { 50 };
    std::atomic<bool> stopping { false };
    std::atomic<bool> finished { true };
    std::thread thread;
};
