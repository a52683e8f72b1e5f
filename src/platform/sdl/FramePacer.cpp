#include "platform/sdl/FramePacer.h"

#include <thread>

#include <SDL.h>

namespace pb::sdl {

FramePacer FramePacer::Sdl() {
    Clock c;
    c.now = [] { return static_cast<uint64_t>(SDL_GetPerformanceCounter()); };
    c.frequency = static_cast<uint64_t>(SDL_GetPerformanceFrequency());
    c.sleepMs = [](uint32_t ms) { SDL_Delay(ms); };
    c.yield = [] { std::this_thread::yield(); };
    return FramePacer(std::move(c));
}

void FramePacer::Wait(int targetFps) {
    if (targetFps <= 0) targetFps = 60;
    const uint64_t f = clock_.frequency;
    uint64_t now = clock_.now();
    // Due times from the start of the schedule, so rounding never adds up.
    auto dueOf = [&](uint64_t n) { return start_ + n * f / static_cast<uint64_t>(targetFps); };
    if (targetFps != fps_ || due_ == 0 || now > due_ + f / static_cast<uint64_t>(targetFps)) {
        fps_ = targetFps;
        start_ = now;
        frame_ = 0;
    }
    due_ = dueOf(++frame_);
    if (now >= due_) return;
    if (!clock_.yield) {
        // Sleeping to the next whole millisecond past the due time: the frame is at most that
        // late, and the one after is due on the schedule all the same.
        clock_.sleepMs(static_cast<uint32_t>(((due_ - now) * 1000 + f - 1) / f));
        return;
    }
    // A sleep may run over by a good part of a millisecond: sleep whole milliseconds while more
    // than two are left, then yield to the due time.
    const uint64_t ms = f / 1000 > 0 ? f / 1000 : 1;
    while (now < due_ && due_ - now > 2 * ms) {
        clock_.sleepMs(static_cast<uint32_t>((due_ - now) / ms - 1));
        now = clock_.now();
    }
    while (now < due_) {
        clock_.yield();
        now = clock_.now();
    }
}

}  // namespace pb::sdl
