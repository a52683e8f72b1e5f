/*
 * Runs callbacks after a delay measured in time or in frames, once or repeatedly, driven by
 * Update. A new task waits in a pending list; the next RunDue pass over its kind moves it to the
 * active list, runs whatever is due, and then re-arms or removes it. Time and frame tasks live in
 * separate lists but share one pool of identifiers, tidList, so a number in use by one kind is not
 * given to the other.
 */
#include "time/TimerSystem.h"

#include <algorithm>

#include "platform/Log.h"

// Delays are stored in milliseconds, so 1.5 with Minute becomes 90000.
float TimerSystem::TimeUnitConvert(float delay, PETimeMeasure unit) {
    switch (unit) {
        case PETimeMeasure::Millisecond: return delay;
        case PETimeMeasure::Second: return delay * 1000.f;
        case PETimeMeasure::Minute: return delay * 60000.f;
        case PETimeMeasure::Hour: return delay * 3600000.f;
        case PETimeMeasure::Day: return delay * 86400000.f;
    }
    // Reached only by a value outside the five units, which is then taken as milliseconds.
    return delay;
}

// A due time is meaningful only on the clock it was computed from, so each time task carries
// isRealtime and Update passes it back here.
float TimerSystem::NowMs(bool realtime) const {
    const auto& t = engine().time();
    return realtime ? static_cast<float>(t.realtimeSinceStartup * 1000.0) : t.time * 1000.f;
}

int32_t TimerSystem::FrameNow() const { return engine().time().frameCount; }

// The identifier is not reserved until the caller pushes it to tidList. After the wrap 0 is a
// valid identifier, so it cannot stand for "no task".
int32_t TimerSystem::GetTid() {
    std::lock_guard lk(lock_);
    // Identifiers run 1, 2, ... up to 2147483646, then start again at 0, skipping those in use.
    // Every identifier in use would loop forever; the list is bounded by the tasks alive, which is
    // far below that.
    do {
        tid = tid == 2147483646 ? 0 : tid + 1;
    } while (std::find(tidList.begin(), tidList.end(), tid) != tidList.end());
    return tid;
}

int32_t TimerSystem::AddTimeTask(std::function<void()> callback, float delay, int32_t count, bool isRealtime,
                                 PETimeMeasure unit) {
    float ms = TimeUnitConvert(delay, unit);
    destTime = ms + NowMs(isRealtime);
    int32_t id = GetTid();
    tidList.push_back(id);
    // Pending even when called from a callback, so the active list does not grow while RunDue
    // walks it.
    tempTaskTimeList.push_back(PETimeTask{id, destTime, ms, std::move(callback), count, isRealtime});
    return id;
}

// The unit is ignored because the delay counts frames: 5 added at frame 100 is due at frame 105.
int32_t TimerSystem::AddFrameTask(std::function<void()> callback, int32_t delay, int32_t count, PETimeMeasure) {
    int32_t id = GetTid();
    tidList.push_back(id);
    tempTaskFrameList.push_back(PEFrameTask{id, FrameNow() + delay, delay, std::move(callback), count});
    return id;
}

bool TimerSystem::ReplaceTimeTask(int32_t id, std::function<void()> callback, float delay, int32_t count,
                                  bool isRealtime, PETimeMeasure unit) {
    float ms = TimeUnitConvert(delay, unit);
    destTime = ms + NowMs(isRealtime);
    // The identifier stays the same, but the delay starts again from now and the old remaining
    // count is dropped.
    PETimeTask nt{id, destTime, ms, std::move(callback), count, isRealtime};
    for (auto* list : {&taskTimeList, &tempTaskTimeList}) {
        for (auto& t : *list)
            if (t.id == id) {
                t = std::move(nt);
                return true;
            }
    }
    pb::log::Error("替换计时任务{}失败，找不到这个ID的计时任务", id);
    return false;
}

bool TimerSystem::ReplaceFrameTask(int32_t id, std::function<void()> callback, int32_t delay, int32_t count,
                                   PETimeMeasure) {
    PEFrameTask nt{id, FrameNow() + delay, delay, std::move(callback), count};
    for (auto* list : {&taskFrameList, &tempTaskFrameList}) {
        for (auto& t : *list)
            if (t.id == id) {
                t = std::move(nt);
                return true;
            }
    }
    pb::log::Error("替换计时任务{}失败，找不到这个ID的计时任务", id);
    return false;
}

// An unknown identifier returns false without a log line, unlike DeleteFrameTask. On success the
// identifier is free again at once.
bool TimerSystem::DeleteTimeTask(int32_t id) {
    for (auto* list : {&taskTimeList, &tempTaskTimeList}) {
        auto it = std::find_if(list->begin(), list->end(), [id](const PETimeTask& t) { return t.id == id; });
        if (it != list->end()) {
            list->erase(it);
            tidList.erase(std::remove(tidList.begin(), tidList.end(), id), tidList.end());
            return true;
        }
    }
    return false;
}

bool TimerSystem::DeleteFrameTask(int32_t id) {
    for (auto* list : {&taskFrameList, &tempTaskFrameList}) {
        auto it = std::find_if(list->begin(), list->end(), [id](const PEFrameTask& t) { return t.id == id; });
        if (it != list->end()) {
            list->erase(it);
            tidList.erase(std::remove(tidList.begin(), tidList.end(), id), tidList.end());
            return true;
        }
    }
    pb::log::Error("删除计帧任务{}失败，找不到这个ID的计帧任务", id);
    return false;
}

template <typename Task>
bool TimerSystem::Run(Task& t) {
    if (!t.callBack) {
        pb::log::Error("定时任务的回调为空");
        // True makes RunDue drop the task whatever its count, since it could never do anything.
        return true;
    }
    auto cb = t.callBack;  // the callback may replace or delete its own task
    try {
        cb();
    } catch (const std::exception& e) {
        pb::log::Error("调用定时任务回调出错...:{}", e.what());
    } catch (...) {
        pb::log::Error("调用定时任务回调出错...:unknown");
    }
    // A callback that threw still counts as a run, so one failure neither stops a repeating task
    // nor the tasks after it.
    return false;
}

template <typename Task, typename Due, typename Advance>
void TimerSystem::RunDue(std::vector<Task>& list, std::vector<Task>& pending, Due due, Advance advance) {
    for (auto& t : pending) list.push_back(std::move(t));
    pending.clear();
    for (size_t i = 0; i < list.size();) {
        if (!due(list[i])) {
            ++i;
            continue;
        }
        int32_t id = list[i].id;
        bool finished = Run(list[i]);
        // The callback may have deleted or replaced tasks: find this one again by identifier.
        auto it = std::find_if(list.begin(), list.end(), [id](const Task& x) { return x.id == id; });
        // The index stays put because the erase moved the following task into this slot.
        if (it == list.end()) continue;  // deleted from inside its callback
        i = static_cast<size_t>(it - list.begin());
        if (!finished) {
            // Tested before the decrement because 0 means repeat forever: a count of 3 goes 3, 2,
            // 1 and is then removed, never reaching 0.
            if (it->count == 1) {
                finished = true;
            } else {
                if (it->count != 0) --it->count;
                // Steps from the old due time, not from now, so lateness does not add up. A 100 ms
                // task due at 1000 but run at 1250 is next due at 1100, and catches up by one run
                // per Update.
                advance(*it);
            }
        }
        if (finished) {
            // The identifier is released only at the end of Update, so callbacks still to run in
            // this Update cannot be handed it for a new task.
            tempTidList.push_back(id);
            list.erase(it);
        } else {
            ++i;
        }
    }
}

void TimerSystem::Update() {
    // Time tasks on their own clock, then frame tasks on the frame count.
    RunDue(
        taskTimeList, tempTaskTimeList, [this](const PETimeTask& t) { return NowMs(t.isRealtime) >= t.destTime; },
        [](PETimeTask& t) { t.destTime += t.dest; });
    // Running second means a frame task added by a time callback joins this same Update, and with
    // delay 0 runs in this frame.
    RunDue(
        taskFrameList, tempTaskFrameList, [this](const PEFrameTask& t) { return FrameNow() >= t.destFrame; },
        [](PEFrameTask& t) { t.destFrame += t.dest; });
    if (!tempTidList.empty()) {
        for (int32_t id : tempTidList) tidList.erase(std::remove(tidList.begin(), tidList.end(), id), tidList.end());
        tempTidList.clear();
    }
}
