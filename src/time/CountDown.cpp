/*
 * Keeps countdowns as a start time and a length, and works out the remainder from the run clock
 * when asked, so nothing has to tick in between. Queries also clean up: one that finds a countdown
 * below zero removes it. CountDownMgr loads the map from the save store and writes it back from a
 * once-a-second timer. Because the start is a point in time, a loaded countdown also counts the
 * time spent away.
 */
#include "time/CountDown.h"

#include <nlohmann/json.hpp>

#include "core/CoreApi.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Stores.h"
#include "time/TimeExtension.h"
#include "util/UtilApi.h"

// The cast cuts off fractions: 9.9 seconds count as 9, so a countdown of 10 still has 1 left.
int32_t CountDown::ElapsedSeconds(const CountDownAttribute& a) const {
    return static_cast<int32_t>((CoreImports::Get().runClock() - a.ActiveTime).TotalSeconds());
}

void CountDown::Active(CountDownType type, int32_t addSeconds) {
    // A running countdown keeps its start and length; call Stop first to begin it anew.
    if (mDic_Type_Seconds.count(type)) return;
    mDic_Type_Seconds[type] = CountDownAttribute{CoreImports::Get().runClock(), addSeconds};
}

void CountDown::Stop(CountDownType type) { mDic_Type_Seconds.erase(type); }

void CountDown::AddTime(CountDownType type, int32_t addSeconds) {
    auto it = mDic_Type_Seconds.find(type);
    if (it == mDic_Type_Seconds.end()) {
        Active(type, addSeconds);
        return;
    }
    // Only the length grows. With 50 of 60 seconds gone, adding 30 leaves 90 - 50 = 40.
    it->second.AllSeconds += addSeconds;
}

// The result refers to one shared member that the next call overwrites, so copy it to keep it. The
// slider is not clamped: 30 seconds left with a fullSlider of 120 gives 0.25, and an overrun gives
// a negative value.
const CountDown::RemainInfo& CountDown::RemainTime(CountDownType type, float fullSlider) {
    auto it = mDic_Type_Seconds.find(type);
    if (it == mDic_Type_Seconds.end()) {
        mRemainInfo = RemainInfo{0, mDefaultTime, 0};
        return mRemainInfo;
    }
    mRemainInfo.RemainSecons = it->second.AllSeconds - ElapsedSeconds(it->second);
    // A negative count has no clock text of its own: show it as the elapsed overrun.
    mRemainInfo.RemainTime =
        mRemainInfo.RemainSecons >= 0
            ? TimeExtension::Second_TransFrom_Math(mRemainInfo.RemainSecons)
            : std::string("-").append(TimeExtension::Second_TransFrom_Math(-mRemainInfo.RemainSecons));
    mRemainInfo.RemainSlider = fullSlider != 0 ? static_cast<float>(mRemainInfo.RemainSecons) / fullSlider : 0.f;
    // Zero keeps the entry. The first query below zero still reports the overrun, such as -1, and
    // the next one finds no entry and gives 0 with the default text.
    if (mRemainInfo.RemainSecons < 0) Stop(type);
    return mRemainInfo;
}

int32_t CountDown::RemainTimeSeconds(CountDownType type, float) {
    auto it = mDic_Type_Seconds.find(type);
    if (it == mDic_Type_Seconds.end()) {
        mEampSeconds = 0;
        return 0;
    }
    mEampSeconds = it->second.AllSeconds - ElapsedSeconds(it->second);
    if (mEampSeconds < 0) Stop(type);
    return mEampSeconds;
}

CountDownMgr::CountDownMgr() {
    auto j = pb::SaveStore::Load(mLocalKey);
    bool skipped = j && !j->is_object();
    if (skipped) pb::log::Error("{} is not a map of countdowns; starting with none", mLocalKey);
    if (j && j->is_object()) {
        for (auto& [k, v] : j->items()) {
            auto type = numtext::ReadInt(k);
            auto when = v.is_object() && v.contains("ActiveTime") && v["ActiveTime"].is_string()
                            ? pb::DateTime::ParseInvariant(v["ActiveTime"].get<std::string>())
                            : std::nullopt;
            // One bad entry is skipped and the others still load; skipped then has the stored data
            // set aside below.
            if (!type || !when || !v.contains("AllSeconds") || !v["AllSeconds"].is_number_integer()) {
                pb::log::Warn("{}: skipping malformed countdown {}", mLocalKey, k);
                skipped = true;
                continue;
            }
            mCountDown.mDic_Type_Seconds[static_cast<CountDownType>(*type)] =
                CountDownAttribute{*when, v["AllSeconds"].get<int32_t>()};
        }
    }
    // What could not be read is kept before the once-a-second save writes over it.
    if (skipped) pb::SaveStore::KeepAside(mLocalKey, "has countdowns that cannot be read");
    if (auto* e = pb::Engine::Current()) timer_ = e->AddTimer(1, 1, [this] { Save(); });
}

CountDownMgr::~CountDownMgr() {
    // The timer's callback captures this, so it must not fire after the manager is gone.
    if (auto* e = pb::Engine::Current(); e && timer_) e->CancelTimer(timer_);
}

void CountDownMgr::Save() const {
    nlohmann::json j = nlohmann::json::object();
    for (auto& [type, a] : mCountDown.mDic_Type_Seconds)
        j[std::to_string(static_cast<int>(type))] = {{"ActiveTime", a.ActiveTime.ToInvariantString()},
                                                     {"AllSeconds", a.AllSeconds}};
    // A countdown's start and length do not change as it runs: most seconds have nothing to write.
    std::string text = j.dump();
    // lastSaved_ changes only after a successful write, so a failed one is tried again at the next
    // tick.
    if (text == lastSaved_) return;
    if (pb::SaveStore::Save(mLocalKey, j)) lastSaved_ = std::move(text);
}
