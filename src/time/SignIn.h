#pragma once
// A reusable sign-in calendar over a cycle of days: which day of the cycle today is, whether it
// is signed, whether a cycle is complete, which days of the cycle are unsigned, and late sign-in
// for a past day. One record for the whole process, kept in the save store under
// "DGZ_IIRJAHG_POWG_SigninInfo". Every date is taken from the run clock and reduced to its day;
// days move forward only (see Today).
// SignInItemMgr and SignIn_Item run it for a row of day buttons.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/DateTime.h"

enum class SignInType { Order = 0, Skip = 1, Month = 2 };

struct SignInfo {
    int32_t SigninIndex = 0;  // today's place in the cycle, 1 to OrderDistance
    bool IsHadSingin = false;
    bool IsCompleteOnceLoop = false;
};

struct SignInfoData {
    bool IsSetedStartTime = false;
    pb::DateTime StartTime;  // the earliest date until set
    std::map<pb::DateTime, bool> mDic_Signin_state;
    // The latest day the calendar has seen: today never goes back before it, so a clock set back
    // cannot open a day that has passed. The earliest date until a day is seen.
    pb::DateTime LastSeenDay;

    nlohmann::json ToJson() const;
    // Reads what it can; entries that are no dates are dropped with a warning.
    static SignInfoData FromJson(const nlohmann::json& j);
};

class ISignIn {
public:
    virtual ~ISignIn() = default;
    virtual bool IsLoop() const = 0;
    virtual void SetIsLoop(bool v) = 0;
    virtual int32_t OrderDistance() const = 0;
    virtual void SetOrderDistance(int32_t v) = 0;
    virtual bool IsEndSignIn(SignInType type) = 0;
    virtual void StartSignIn() = 0;
    virtual void ReStartSignIn() = 0;
    virtual const SignInfo& GetSignInfo_order() = 0;
    virtual const SignInfo& GetSignInfo_Skip(std::vector<int32_t>& noSignIndex) = 0;
    virtual std::optional<SignInfo> GetSignInfo_Month() = 0;
    virtual void Retroactive(const pb::DateTime& dateTime) = 0;
};

class SignIn : public ISignIn {
public:
    static constexpr const char* LocalKeyBase = "DGZ_IIRJAHG_POWG_";

    SignIn(bool isLoop, int orderDistance);

    bool IsLoop() const override { return isLoop_; }
    void SetIsLoop(bool v) override { isLoop_ = v; }
    int32_t OrderDistance() const override { return orderDistance_; }
    // A cycle is at least one day long.
    void SetOrderDistance(int32_t v) override;

    bool IsEndSignIn(SignInType type) override;
    void StartSignIn() override;
    void ReStartSignIn() override;
    // Each query fills and returns the one shared answer; a later query overwrites it.
    const SignInfo& GetSignInfo_order() override;
    const SignInfo& GetSignInfo_Skip(std::vector<int32_t>& noSignIndex) override;
    // Not implemented: logs so and gives nothing.
    std::optional<SignInfo> GetSignInfo_Month() override;
    void Retroactive(const pb::DateTime& dateTime) override;
    void AddSignIn(const pb::DateTime& time);

    // Positions (1 to OrderDistance) of the days of today's cycle that are not today and unsigned.
    std::vector<int32_t> GetNoSignIndex(const pb::DateTime& startTime, const pb::DateTime& today,
                                        const std::map<pb::DateTime, bool>& dic) const;

    static void LoadData();
    static void SaveData();
    static std::string GetLocakKey(const std::string& key) { return LocalKeyBase + key; }
    static SignInfo& mSigninfo();
    static SignInfoData& mSignInfoData();
    // Today of the run clock, reduced to its day, and never before the latest day seen (which it
    // raises, and saves, when the clock has moved on).
    static pb::DateTime Today();

private:
    // Whole days from the start date to today (negative if the clock went back).
    int32_t DaysFromStart(const pb::DateTime& today) const;
    bool isLoop_ = false;
    int32_t orderDistance_ = 1;
};
