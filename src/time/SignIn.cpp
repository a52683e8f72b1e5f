/*
 * Answers where a day stands in a cycle from one record that the whole process shares; an object
 * adds only its cycle length and its loop flag. Today() loads the record on first use, takes the
 * day from the run clock and raises LastSeenDay, and the order and skip queries build on that day.
 * The order query counts signed days, so missed days cost no place, while the skip query counts
 * calendar days from StartTime. Signing and the start operations change the record in memory and
 * save it straight away.
 */
#include "time/SignIn.h"

#include <algorithm>

#include "core/CoreApi.h"
#include "platform/Log.h"
#include "platform/Stores.h"
#include "time/GameClock.h"
#include "time/TimeExtension.h"

namespace {
struct SignState {
    SignInfo info;
    SignInfoData data;
    // Set before the store is read, so the read happens once per process; from then on memory
    // holds the record and the store is only written.
    bool loaded = false;
    // Today() runs with each order or skip query, so this limits the warning about a clock that is
    // behind to one per process.
    bool behindLogged = false;
};
SignState& St() { return LazyInstance<SignState>::Instance(); }

// Division and remainder rounding down, so that days before the start still land in 1..d.
int32_t FloorDiv(int32_t a, int32_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }
// For a day before the start, FloorDiv(-1, 7) is -1 and the result is -1 + 7 = 6, where plain %
// would give -1.
int32_t FloorMod(int32_t a, int32_t b) { return a - FloorDiv(a, b) * b; }

const char* StoreId() {
    // Static so that the pointer handed out stays valid after the return.
    static const std::string id = SignIn::GetLocakKey("SigninInfo");
    return id.c_str();
}
}  // namespace

nlohmann::json SignInfoData::ToJson() const {
    nlohmann::json days = nlohmann::json::object();
    for (const auto& [d, v] : mDic_Signin_state) days[d.ToIsoString()] = v;
    return {{"IsSetedStartTime", IsSetedStartTime},
            {"StartTime", StartTime.ToIsoString()},
            {"mDic_Signin_state", std::move(days)},
            {"LastSeenDay", LastSeenDay.ToIsoString()}};
}

SignInfoData SignInfoData::FromJson(const nlohmann::json& j) {
    SignInfoData d;
    if (!j.is_object()) {
        pb::log::Error("sign-in record {} is not an object; starting an empty one", StoreId());
        return d;
    }
    if (auto it = j.find("IsSetedStartTime"); it != j.end() && it->is_boolean()) d.IsSetedStartTime = it->get<bool>();
    if (auto it = j.find("StartTime"); it != j.end() && it->is_string()) {
        if (auto t = pb::DateTime::Parse(it->get<std::string>())) d.StartTime = TimeExtension::GetTimeSpan_day(*t);
        else pb::log::Warn("sign-in record {}: StartTime is no date", StoreId());
    }
    if (auto it = j.find("mDic_Signin_state"); it != j.end() && it->is_object()) {
        for (const auto& [k, v] : it->items()) {
            auto t = pb::DateTime::Parse(k);
            if (!t || !v.is_boolean()) {
                pb::log::Warn("sign-in record {}: entry \"{}\" dropped", StoreId(), k.substr(0, 40));
                continue;
            }
            // Keys are reduced to their day, so two entries for one day become one and the entry
            // read later wins.
            d.mDic_Signin_state[TimeExtension::GetTimeSpan_day(*t)] = v.get<bool>();
        }
    }
    if (auto it = j.find("LastSeenDay"); it != j.end() && it->is_string()) {
        if (auto t = pb::DateTime::Parse(it->get<std::string>())) d.LastSeenDay = TimeExtension::GetTimeSpan_day(*t);
        else pb::log::Warn("sign-in record {}: LastSeenDay is no date", StoreId());
    }
    // A record from before the day was kept has seen at least its start and its signed days.
    if (d.IsSetedStartTime) d.LastSeenDay = std::max(d.LastSeenDay, d.StartTime);
    // The map is ordered by date, so its last key is the latest signed day; an empty map has no
    // last key to read.
    if (!d.mDic_Signin_state.empty()) d.LastSeenDay = std::max(d.LastSeenDay, d.mDic_Signin_state.rbegin()->first);
    return d;
}

SignInfo& SignIn::mSigninfo() { return St().info; }
SignInfoData& SignIn::mSignInfoData() { return St().data; }

pb::DateTime SignIn::Today() {
    LoadData();
    auto& d = St().data;
    const pb::DateTime day = TimeExtension::GetTimeSpan_day(GameClock::GetGameTime());
    // Writes only when the day moves on, so repeated queries within one day cost no save. With 10
    // May already seen, a clock showing 9 May still yields 10 May.
    if (day > d.LastSeenDay) {
        d.LastSeenDay = day;
        SaveData();
    } else if (day < d.LastSeenDay && !St().behindLogged) {
        St().behindLogged = true;
        pb::log::Warn("the run clock's day {} is before the sign-in calendar's latest day {}; today stays that day",
                      day.ToIsoString().substr(0, 10), d.LastSeenDay.ToIsoString().substr(0, 10));
    }
    return d.LastSeenDay;
}

SignIn::SignIn(bool isLoop, int orderDistance) {
    LoadData();
    SetOrderDistance(orderDistance);
    isLoop_ = isLoop;
}

void SignIn::SetOrderDistance(int32_t v) {
    // The queries divide by this length, so a value below 1 must never reach orderDistance_; the
    // constructor goes through here for the same reason.
    if (v < 1) {
        pb::log::Error("a sign-in cycle of {} days is not possible; using 1", v);
        v = 1;
    }
    orderDistance_ = v;
}

void SignIn::LoadData() {
    auto& s = St();
    if (s.loaded) return;
    s.loaded = true;
    if (auto j = pb::SaveStore::Load(StoreId())) {
        s.data = SignInfoData::FromJson(*j);
        // A value that is no object gives an empty record, and the next SaveData writes that under
        // the same key, so the old value is set aside first.
        if (!j->is_object()) pb::SaveStore::KeepAside(StoreId(), "is not a sign-in record");
    } else {
        s.data = SignInfoData{};
    }
}

void SignIn::SaveData() {
    if (!pb::SaveStore::Save(StoreId(), St().data.ToJson())) pb::log::Error("the sign-in record could not be saved");
}

void SignIn::AddSignIn(const pb::DateTime& time) {
    // The key is the day, so signing a day twice leaves one entry and does not advance the order
    // query's count.
    St().data.mDic_Signin_state[TimeExtension::GetTimeSpan_day(time)] = true;
    SaveData();
}

void SignIn::Retroactive(const pb::DateTime& dateTime) {
    // Today() is the start of the day, so a moment within today is refused as well as later days.
    if (dateTime >= Today()) {
        pb::log::Warn("补签失败:补签日期大于当前日期");
        return;
    }
    AddSignIn(dateTime);
}

// The start operations save at once: a start date kept only in memory would be lost with the
// process if no sign-in followed.
void SignIn::StartSignIn() {
    auto& d = St().data;
    if (d.IsSetedStartTime) {
        pb::log::Warn("已经设置过签到初始时间,如果需要更改,ReStartSignIn()");
        return;
    }
    d.StartTime = Today();
    d.IsSetedStartTime = true;
    SaveData();
}

void SignIn::ReStartSignIn() {
    St().data.StartTime = Today();
    SaveData();
}

int32_t SignIn::DaysFromStart(const pb::DateTime& today) const {
    return (today - TimeExtension::GetTimeSpan_day(St().data.StartTime)).Days();
}

const SignInfo& SignIn::GetSignInfo_order() {
    auto& s = St();
    const auto& dic = s.data.mDic_Signin_state;
    const int32_t n = static_cast<int32_t>(dic.size());
    const int32_t d = orderDistance_;
    const pb::DateTime today = Today();
    SignInfo& info = s.info;
    info.IsCompleteOnceLoop = n / d > 0;
    // Whether the day is present decides; the bool stored with it is not looked at.
    if (dic.count(today)) {
        info.IsHadSingin = true;
        // Today is already among the n signed days here, so n itself is the place: the third
        // signed day gives 3.
        info.SigninIndex = n % d;
    } else {
        info.IsHadSingin = false;
        // Unsigned today takes the place after the signed days, so 3 signed days of 7 give 4. On
        // the start date it is place 1 whatever was signed before.
        info.SigninIndex = today == s.data.StartTime ? 1 : (n + 1) % d;
    }
    // A remainder of 0 means the last place: 7 signed days of 7 give 7 % 7 = 0, which becomes 7.
    if (info.SigninIndex == 0) info.SigninIndex = d;
    // With isLoop_ set the calendar stops after one full cycle; without it the places start over,
    // so the eighth signed day of 7 is place 1.
    if (isLoop_ && info.IsCompleteOnceLoop) {
        // The calendar stays on its last day, signed.
        info.SigninIndex = d;
        info.IsHadSingin = true;
    }
    return info;
}

const SignInfo& SignIn::GetSignInfo_Skip(std::vector<int32_t>& noSignIndex) {
    auto& s = St();
    const pb::DateTime today = Today();
    const int32_t D = DaysFromStart(today);
    const int32_t d = orderDistance_;
    SignInfo& info = s.info;
    // Complete once a whole cycle of days lies behind the start.
    info.IsCompleteOnceLoop = FloorDiv(D, d) > 0;
    info.IsHadSingin = s.data.mDic_Signin_state.count(today) > 0;
    // The start date has D = 0 and place 1. With 7 days, D = 6 gives 0 and so place 7, and D = 7
    // is place 1 of the next cycle.
    info.SigninIndex = FloorMod(D + 1, d);
    if (info.SigninIndex == 0) info.SigninIndex = d;
    noSignIndex = GetNoSignIndex(s.data.StartTime, today, s.data.mDic_Signin_state);
    return info;
}

std::vector<int32_t> SignIn::GetNoSignIndex(const pb::DateTime& startTime, const pb::DateTime& today,
                                            const std::map<pb::DateTime, bool>& dic) const {
    const pb::DateTime start = TimeExtension::GetTimeSpan_day(startTime);
    const pb::DateTime day = TimeExtension::GetTimeSpan_day(today);
    const int32_t d = orderDistance_;
    // Finds the cycle that holds today. With a start on 1 May, today 10 May and 7 days, k is 9 / 7
    // = 1 and the cycle runs from 8 to 14 May. Unsigned days after today are listed too.
    const int32_t k = FloorDiv((day - start).Days(), d);
    const pb::DateTime first = start.AddDays(static_cast<double>(k) * d);
    std::vector<int32_t> out;
    for (int32_t p = 1; p <= d; ++p) {
        pb::DateTime date = first.AddDays(p - 1);
        if (date != day && !dic.count(date)) out.push_back(p);
    }
    return out;
}

std::optional<SignInfo> SignIn::GetSignInfo_Month() {
    pb::log::Warn("sign-in mode Month is not implemented");
    return std::nullopt;
}

// Asks the matching query, which overwrites the shared SignInfo, so a reference kept from an
// earlier query changes as well. Without isLoop_ the calendar has no end and no query runs.
bool SignIn::IsEndSignIn(SignInType type) {
    if (!isLoop_) return false;
    switch (type) {
        case SignInType::Order: return GetSignInfo_order().IsCompleteOnceLoop;
        case SignInType::Skip: {
            std::vector<int32_t> unused;
            return GetSignInfo_Skip(unused).IsCompleteOnceLoop;
        }
        case SignInType::Month: return false;
    }
    return false;
}
