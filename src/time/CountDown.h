#pragma once
// Named countdowns that survive a restart: their start (on the run clock) and length are kept in
// the save store under "GAME_TOOL_COUNTTIME", looked at every second while the game runs and
// written when they changed.
#include <cstdint>
#include <map>
#include <string>

#include "core/CoreApi.h"
#include "platform/DateTime.h"

enum class CountDownType { AttackFull = 0, AutoMerge = 1 };

struct CountDownAttribute {
    pb::DateTime ActiveTime;
    int32_t AllSeconds = 0;
};

class CountDown {
public:
    struct RemainInfo {
        int32_t RemainSecons = 0;
        std::string RemainTime;
        float RemainSlider = 0;
    };

    void Active(CountDownType type, int32_t addSeconds);
    void Stop(CountDownType type);
    void AddTime(CountDownType type, int32_t addSeconds);
    const RemainInfo& RemainTime(CountDownType type, float fullSlider);
    int32_t RemainTimeSeconds(CountDownType type, float fullSlider);

    std::map<CountDownType, CountDownAttribute> mDic_Type_Seconds;
    RemainInfo mRemainInfo;
    static constexpr const char* mDefaultTime = "00:00";
    int32_t mEampSeconds = 0;

private:
    int32_t ElapsedSeconds(const CountDownAttribute& a) const;
};

class CountDownMgr : public LazyInstance<CountDownMgr> {
public:
    static constexpr const char* mLocalKey = "GAME_TOOL_COUNTTIME";
    // Reads the stored map and starts saving it every second (a write only when it changed).
    CountDownMgr();
    ~CountDownMgr();
    void Init() {}
    void Save() const;
    CountDown mCountDown;

private:
    uint64_t timer_ = 0;
    mutable std::string lastSaved_;  // the text last written, to skip writing it again
};
