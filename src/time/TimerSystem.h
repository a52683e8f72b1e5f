#pragma once
// The game's one general delay service: callbacks after a delay in time or in frames, once, a
// number of times or forever, with identifiers to replace or delete them.
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "core/CoreApi.h"

enum class PETimeMeasure { Millisecond = 0, Second = 1, Minute = 2, Hour = 3, Day = 4 };

struct PETimeTask {
    int32_t id = 0;
    float destTime = 0;  // ms: when it is next due
    float dest = 0;      // ms: the delay, also the period
    std::function<void()> callBack;
    int32_t count = 1;  // runs left; 0 = forever
    bool isRealtime = false;
};

struct PEFrameTask {
    int32_t id = 0;
    int32_t destFrame = 0;
    int32_t dest = 0;
    std::function<void()> callBack;
    int32_t count = 1;
};

class TimerSystem : public ComponentSingleton<TimerSystem> {
public:
    static constexpr const char* obj = "lock";

    int32_t AddTimeTask(std::function<void()> callback, float delay, int32_t count = 1, bool isRealtime = false,
                        PETimeMeasure unit = PETimeMeasure::Second);
    int32_t AddFrameTask(std::function<void()> callback, int32_t delay, int32_t count = 1,
                         PETimeMeasure unit = PETimeMeasure::Second);
    bool ReplaceTimeTask(int32_t tid, std::function<void()> callback, float delay, int32_t count = 1,
                         bool isRealtime = false, PETimeMeasure unit = PETimeMeasure::Second);
    bool ReplaceFrameTask(int32_t tid, std::function<void()> callback, int32_t delay, int32_t count = 1,
                          PETimeMeasure unit = PETimeMeasure::Second);
    bool DeleteTimeTask(int32_t tid);
    bool DeleteFrameTask(int32_t tid);
    static float TimeUnitConvert(float delay, PETimeMeasure unit);

    void Update() override;

    // Inspection for tests and the state dump.
    size_t pendingCount() const {
        return taskTimeList.size() + tempTaskTimeList.size() + taskFrameList.size() + tempTaskFrameList.size();
    }
    const std::vector<int32_t>& ids() const { return tidList; }
    // Test hook: the next identifier drawn follows this one.
    void SetLastId(int32_t t) { tid = t; }

private:
    int32_t GetTid();
    float NowMs(bool realtime) const;
    int32_t FrameNow() const;
    // True when the task is finished.
    template <typename Task>
    bool Run(Task& t);
    // Moves the pending tasks in, then runs those due in list order and advances or drops them.
    template <typename Task, typename Due, typename Advance>
    void RunDue(std::vector<Task>& list, std::vector<Task>& pending, Due due, Advance advance);

    std::mutex lock_;
    int32_t tid = 0;
    std::vector<int32_t> tidList;
    std::vector<int32_t> tempTidList;
    std::vector<PETimeTask> taskTimeList, tempTaskTimeList;
    std::vector<PEFrameTask> taskFrameList, tempTaskFrameList;
    float destTime = 0;
};
