/*
 * Counts the seconds the game has been running forward on the current day and keeps the count in
 * the save store. Init loads or starts the record, then sets up a one-second timer; its ticks go
 * to CountOneSecond, which updates the record, publishes it to the two observable values and saves
 * from time to time. The record, the timer and the subscriptions share one lazily made state.
 */
#include "time/ReckonTime.h"

#include "core/CoreApi.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Stores.h"
#include "time/GameClock.h"
#include "time/TimeExtension.h"

nlohmann::json RunTimeAttribute::ToJson() const {
    return {{"NowTime", TimeExtension::DateTimeToString(NowTime)}, {"Seconds", Seconds}};
}

std::optional<RunTimeAttribute> RunTimeAttribute::FromJson(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    auto t = j.find("NowTime");
    auto s = j.find("Seconds");
    if (t == j.end() || !t->is_string() || s == j.end() || !s->is_number_integer()) return std::nullopt;
    auto day = pb::DateTime::Parse(t->get<std::string>());
    int64_t secs = s->get<int64_t>();
    // The range is checked in 64 bits, before the cast could cut a large value down to a wrong
    // count. LoadData treats an empty result as an unusable record.
    if (!day || secs < 0 || secs > INT32_MAX) return std::nullopt;
    return RunTimeAttribute{*day, static_cast<int32_t>(secs)};
}

namespace {
struct ReckonState {
    pb::ReactiveProperty<int32_t> minute{0};
    pb::ReactiveProperty<int32_t> second{0};
    std::optional<RunTimeAttribute> record;
    pb::Engine* engine = nullptr;
    uint64_t timer = 0;
    int unsaved = 0;  // seconds counted since the record was last written
    pb::Subscription teardown, runForward;
    ~ReckonState() {
        teardown.Dispose();
        runForward.Dispose();
        if (timer && engine && pb::Engine::Current() == engine) engine->CancelTimer(timer);
    }
};
ReckonState& St() { return LazyInstance<ReckonState>::Instance(); }

// second carries the whole count, not what is left after the minutes: 125 seconds are published as
// second 125 and minute 2.
void Publish() {
    auto& s = St();
    int32_t secs = s.record ? s.record->Seconds : 0;
    s.second.SetValue(secs);
    s.minute.SetValue(secs / 60);
}

// Days move forward only: the count starts again when the run clock shows a later day than the
// record's, never on an earlier one (a device clock set back keeps counting on the later day).
bool StartsLaterDay(const RunTimeAttribute& r, const pb::DateTime& now) { return now.Date() > r.NowTime.Date(); }

void CountOneSecond() {
    auto& s = St();
    if (!s.record || !ListenGameRunState::GameStatue_RunForward().Value()) return;
    // A game left running across midnight counts the new day from 0.
    if (pb::DateTime now = GameClock::GetGameTime(); StartsLaterDay(*s.record, now))
        *s.record = RunTimeAttribute{now, 0};
    // This also runs after a day change, so the first tick of a new day leaves 1. At INT32_MAX the
    // count stays put instead of overflowing.
    if (s.record->Seconds < INT32_MAX) s.record->Seconds += 1;
    Publish();
    // Written every kSaveEverySeconds, and when the app leaves the foreground or ends: a killed
    // game loses at most those seconds of the count.
    if (++s.unsaved >= ReckonTime::kSaveEverySeconds) ReckonTime::SaveData();
}
}  // namespace

pb::ReactiveProperty<int32_t>& ReckonTime::RunTime_Minute() { return St().minute; }
pb::ReactiveProperty<int32_t>& ReckonTime::RunTime_Second() { return St().second; }
std::optional<RunTimeAttribute>& ReckonTime::RunTime() { return St().record; }

void ReckonTime::AutoRun() { Init(); }

void ReckonTime::Init() {
    if (St().timer) {
        pb::log::Warn("the run-time count is already running");
        return;
    }
    LoadData();
    CheckGameRunForward();
}

int32_t ReckonTime::GetRunTime_Second() { return St().record ? St().record->Seconds : 0; }

void ReckonTime::LoadData() {
    auto& s = St();
    pb::DateTime now = GameClock::GetGameTime();
    std::optional<RunTimeAttribute> rec;
    if (auto j = pb::SaveStore::Load(DataKey)) {
        rec = RunTimeAttribute::FromJson(*j);
        if (!rec) {
            pb::log::Error("{} in {} is not a run-time record; counting starts again", DataKey,
                           pb::SaveStore::FileName(DataKey));
            // This has to come before the SaveData below, which writes a new record under the same
            // key.
            pb::SaveStore::KeepAside(DataKey, "is not a run-time record");
        }
    }
    if (!rec) {
        s.record = RunTimeAttribute{now, 0};
        SaveData();
    } else {
        s.record = rec;
        // A record of 4 March read on 5 March restarts at 0 with the new date and is saved at
        // once; read on 3 March it keeps its date and count.
        if (StartsLaterDay(*s.record, now)) {
            s.record->Seconds = 0;
            s.record->NowTime = now;
            SaveData();
        } else if (now.Date() < s.record->NowTime.Date()) {
            pb::log::Warn("the run clock's day {} is before the run-time record's day {}; counting on that day",
                          now.ToIsoString().substr(0, 10), s.record->NowTime.ToIsoString().substr(0, 10));
        }
    }
    Publish();
}

void ReckonTime::SaveData() {
    auto& s = St();
    if (!s.record) return;
    // Cleared before the write, so after a failure the next periodic try comes kSaveEverySeconds
    // counted seconds later, not on the next tick.
    s.unsaved = 0;
    if (!pb::SaveStore::Save(DataKey, s.record->ToJson())) pb::log::Error("the run-time record could not be saved");
}

void ReckonTime::CheckGameRunForward() {
    auto& s = St();
    auto& e = pb::engine();
    // A second timer on the same engine would count every second twice.
    if (s.timer && s.engine == &e) return;
    s.engine = &e;
    s.timer = e.AddTimer(
        1.f, 1.f, [] { CountOneSecond(); }, false, nullptr, "ReckonTime");
    s.teardown.Dispose();
    s.teardown = ListenGameBeDestroy::GameIsBeDestroy().Subscribe([](const bool& gone) {
        if (gone) ReckonTime::SaveData();
    });
    s.runForward.Dispose();
    s.runForward = ListenGameRunState::GameStatue_RunForward().Subscribe([](const bool& forward) {
        if (!forward && St().unsaved > 0) ReckonTime::SaveData();
    });
}
