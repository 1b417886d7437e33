/*
 * Supplies the real time source for the animation: one shared object that reads a monotonic clock
 * in milliseconds and puts the calling thread to sleep.
 */
#include "AnimationClock.h"

#include <chrono>
#include <thread>

namespace {

class SteadyClock : public AnimationClock {
public:
    int64_t nowMillis() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void sleepMillis(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

} // namespace

AnimationClock& AnimationClock::system()
{
    static SteadyClock clock;
    return clock;
}
