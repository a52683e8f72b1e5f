/*
 * Makes the process's run clock on first use and hands out the same one after that. GameClock()
 * first tries an atomic pointer without a lock and takes the mutex when there is no clock yet.
 * UsePace and UseThreadPace affect a clock made later, not one that exists, so they have to come
 * before the call that makes it.
 */
#include "time/GameClock2.h"

#include "core/CoreApi.h"

namespace {
std::mutex g_makeMu;
std::atomic<GameClockOnTimeStamp*> g_clock{nullptr};
bool g_stepped = false;
std::function<std::unique_ptr<IRunClockPace>()> g_makePace;

std::unique_ptr<IRunClockPace> DefaultPace() { return std::make_unique<SleepPace>(); }
}  // namespace

IGameClockOnTimestamp& GameClock2::GameClock() {
    GameClockOnTimeStamp* p = g_clock.load(std::memory_order_acquire);
    if (p) return *p;
    std::lock_guard lk(g_makeMu);
    // Another thread may have made the clock while this one waited for the lock; without this
    // second look there could be two.
    p = g_clock.load(std::memory_order_relaxed);
    if (!p) {
        static bool registered = (singletons::RegisterReset(&GameClock2::ResetForTests), true);
        (void)registered;
        std::unique_ptr<IRunClockPace> pace;
        if (!g_stepped) pace = g_makePace ? g_makePace() : DefaultPace();
        p = new GameClockOnTimeStamp(std::move(pace));
        g_clock.store(p, std::memory_order_release);
    }
    return *p;
}

void GameClock2::AutoRun() { (void)GameClock(); }

void GameClock2::UsePace(std::function<std::unique_ptr<IRunClockPace>()> makePace) {
    std::lock_guard lk(g_makeMu);
    g_stepped = !makePace;
    g_makePace = std::move(makePace);
}

void GameClock2::UseThreadPace() {
    std::lock_guard lk(g_makeMu);
    g_stepped = false;
    g_makePace = nullptr;
}

GameClockOnTimeStamp* GameClock2::Stepped() {
    auto* p = g_clock.load(std::memory_order_acquire);
    return p && !p->HasClockThread() ? p : nullptr;
}

void GameClock2::ResetForTests() {
    std::lock_guard lk(g_makeMu);
    delete g_clock.exchange(nullptr);
    g_stepped = false;
    g_makePace = nullptr;
}
