#pragma once
// What the crash child and the crash suite agree on: the step number each file carries, how it
// is read back from the file, and the lines the child prints.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "platform/DateTime.h"

namespace crashproto {

inline constexpr const char* kUmengKey = "crash_seq";
inline constexpr const char* kSettingsKey = "crash_seq";
inline constexpr const char* kWechatPrefix = "player";

// The device clock of every run: a fixed day, so the run-time count never starts a new day.
inline pb::DateTime DeviceStart() { return pb::DateTime::Make(2026, 3, 1, 9, 0, 0); }
// The sign-in record carries the step as its start date, that many days after this one.
inline pb::DateTime SigninBase() { return pb::DateTime::Make(2000, 1, 1); }
inline pb::DateTime SigninDate(long seq) { return SigninBase().AddDays(static_cast<double>(seq)); }
inline long SigninSeq(bool set, const pb::DateTime& start) { return set ? (start - SigninBase()).Days() : 0; }
inline std::string WechatName(long seq) { return kWechatPrefix + std::to_string(seq); }
inline long WechatSeq(const std::string& name) {
    if (name.rfind(kWechatPrefix, 0) != 0) return 0;
    return std::strtol(name.c_str() + std::char_traits<char>::length(kWechatPrefix), nullptr, 10);
}

// The step each file holds (0: a file that does not carry one yet).
struct Seqs {
    long record = 0, umeng = 0, reckon = 0, countdown = 0, signin = 0, wechat = 0, settings = 0;

    std::string Text() const {
        std::ostringstream s;
        s << "record=" << record << " umeng=" << umeng << " reckon=" << reckon << " countdown=" << countdown
          << " signin=" << signin << " wechat=" << wechat << " settings=" << settings;
        return s.str();
    }
    static std::optional<Seqs> FromText(const std::string& text) {
        Seqs q;
        int n = std::sscanf(text.c_str(),
                            "record=%ld umeng=%ld reckon=%ld countdown=%ld signin=%ld wechat=%ld settings=%ld",
                            &q.record, &q.umeng, &q.reckon, &q.countdown, &q.signin, &q.wechat, &q.settings);
        if (n != 7) return std::nullopt;
        return q;
    }
    bool operator==(const Seqs&) const = default;
};

}  // namespace crashproto
