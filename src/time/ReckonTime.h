#pragma once
// Foreground seconds of the current day, kept in the save store under "Utils_ReckonTime": counted
// once a second while the app is in the foreground, saved every kSaveEverySeconds counted, when
// the app leaves the foreground and at teardown. The count restarts when the run clock reaches a
// later day than the record's, at load or while the game runs; a clock set back to an earlier day
// keeps counting on the record's day.
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/DateTime.h"
#include "platform/Reactive.h"

struct RunTimeAttribute {
    pb::DateTime NowTime;  // the day the count belongs to
    int32_t Seconds = 0;

    nlohmann::json ToJson() const;
    // Nothing when the stored object is not a record of this shape.
    static std::optional<RunTimeAttribute> FromJson(const nlohmann::json& j);
};

class ReckonTime {
public:
    static constexpr const char* DataKey = "Utils_ReckonTime";
    static constexpr int kSaveEverySeconds = 10;

    static pb::ReactiveProperty<int32_t>& RunTime_Minute();
    static pb::ReactiveProperty<int32_t>& RunTime_Second();
    // The record in use; empty until loaded.
    static std::optional<RunTimeAttribute>& RunTime();

    // Makes the accountant: loads the record and starts counting. Once per start.
    static void AutoRun();
    static void Init();
    static int32_t GetRunTime_Second();
    static void LoadData();
    static void SaveData();
    static void CheckGameRunForward();
};
