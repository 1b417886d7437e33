#pragma once

#include <cstdint>

// The animation thread's time: the real clock in the program, a scripted one
// in tests, so that they need no real waits.
class AnimationClock {
public:
    virtual ~AnimationClock() = default;
    virtual int64_t nowMillis() = 0;
    virtual void sleepMillis(int ms) = 0;

    // The process's steady clock.
    static AnimationClock& system();
};
