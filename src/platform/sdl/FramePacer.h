#pragma once
// Keeps a window's frames to the target rate. Frame n is due at start + n / rate on the
// performance counter, so a wait cut short or long is made good by the next one and the rate
// holds exactly (60.0 frames a second, not 61 to 63). The wait sleeps in whole milliseconds to
// about a millisecond before the due time and yields the rest, so a frame starts within a few
// microseconds of its time without spinning a core for the whole wait. A frame later than a whole
// period starts the schedule afresh instead of rushing frames to catch up.
#include <cstdint>
#include <functional>

namespace pb::sdl {

class FramePacer {
public:
    // The counter, its ticks per second, a sleep of whole milliseconds and a short yield of the
    // processor (none: the last millisecond is slept too, rounded up).
    struct Clock {
        std::function<uint64_t()> now;
        uint64_t frequency = 1;
        std::function<void(uint32_t)> sleepMs;
        std::function<void()> yield;
    };
    explicit FramePacer(Clock clock) : clock_(std::move(clock)) {}
    // The SDL performance counter, SDL_Delay and the thread's yield.
    static FramePacer Sdl();

    // Waits until the next frame is due at targetFps frames a second.
    void Wait(int targetFps);

private:
    Clock clock_;
    uint64_t due_ = 0;
    int fps_ = 0;
    uint64_t frame_ = 0;  // frames since the schedule started
    uint64_t start_ = 0;
};

}  // namespace pb::sdl
