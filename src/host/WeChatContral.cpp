/*
 * Keeps the player's WeChat account in observable properties and turns the host's text answers
 * into changes to them. A profile text goes through ApplyProfile; the address it sets makes
 * LoadAvatar fetch the picture, which is then saved together with the name. At set-up the saved
 * record fills the same properties without asking the host. Requests go out through Wechat, and an
 * answer may come much later or, without a host, before the call returns.
 */
#include "host/WeChatContral.h"

#include <cstring>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/CoreApi.h"
#include "host/AdControl.h"
#include "host/HostImports.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Stores.h"
#include "util/UtilApi.h"

namespace {
Wechat& WX() { return Wechat::Instance(); }

// Keeps empty pieces: "a##" cut at '#' gives "a", "" and "", and an empty text gives one empty
// piece. ApplyProfile relies on this to find its fields by position.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const std::string& in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        // The bytes go through uint8_t because a negative char would spread its sign over the
        // higher bits. "Man" becomes 0x4D616E, cut into 19, 22, 5 and 46, which reads "TWFu".
        uint32_t n = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
        for (int k = 18; k >= 0; k -= 6) out += kB64[(n >> k) & 63];
    }
    // One or two bytes are left; the lacking ones count as zero and '=' fills the group. "M" gives
    // "TQ==", "Ma" gives "TWE=".
    if (i < in.size()) {
        uint32_t n = uint8_t(in[i]) << 16;
        if (i + 1 < in.size()) n |= uint8_t(in[i + 1]) << 8;
        out += kB64[(n >> 18) & 63];
        out += kB64[(n >> 12) & 63];
        out += i + 1 < in.size() ? kB64[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Collects six bits per character and takes a byte out once eight are there. For "TQ==", 19 and 16
// make 1232 in 12 bits; shifted right by 4 that is 77, 'M', and the four bits left over are
// dropped. Empty input gives an empty string, not nullopt.
std::optional<std::string> Unbase64(const std::string& in) {
    if (in.size() % 4) return std::nullopt;
    std::string out;
    out.reserve(in.size() / 4 * 3);
    uint32_t n = 0;
    int bits = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '=') {
            if (i + 2 < in.size()) return std::nullopt;
            break;
        }
        const char* p = std::strchr(kB64, c);
        // strchr also finds the terminating zero of kB64, so a zero character needs its own test
        // or it would count as value 64.
        if (!p || !c) return std::nullopt;
        n = (n << 6) | uint32_t(p - kB64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((n >> bits) & 0xFF);
        }
    }
    return out;
}
}  // namespace

WeChatContral& WeChatContral::Instance() {
    auto& w = LazyInstance<WeChatContral>::Instance();
    if (mIsInit && !mIsInit2) w.SetUp();
    return w;
}

WeChatContral::WeChatContral() = default;

WeChatContral::~WeChatContral() {
    for (auto& s : subscriptions_) s.Dispose();
    // The flags belong to this run's account; a fresh one starts over.
    mIsInit = false;
    mIsInit2 = false;
}

void WeChatContral::Init() {
    mIsInit = true;
    SetUp();
}

void WeChatContral::SetUp() {
    // Set first: an Instance() call made while the set-up runs, say by an observer of UserName,
    // would otherwise start it again.
    mIsInit2 = true;
    pb::log::Debug("WeChatContral初始化");
    subscriptions_.push_back(UserUrl.Subscribe([this](const std::string& url) { LoadAvatar(url); }));
    subscriptions_.push_back(User_ConverCoin.Subscribe([](const int32_t&) {}));
    LoadLocalUserData();
}

void WeChatContral::LoadAvatar(const std::string& url) {
    pb::log::Debug("头像地址发生改动");
    if (url.empty()) return;
    pb::log::Info("加载头像");
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        pb::log::Warn("avatar address {} is not a web address; not fetched", pb::host::Shorten(url));
        return;
    }
    // The answer can come after this object is gone. alive_ dies with it, so the callback tests
    // the weak pointer before it touches any member.
    std::weak_ptr<int> alive = alive_;
    HostImports::Get().httpGet(url, [this, alive, url](bool ok, const std::string& body) {
        if (!alive.lock()) return;
        // A slow answer for an old address must not replace the picture of a newer one.
        if (UserUrl.Value() != url) {
            pb::log::Info("avatar {} arrived after the address changed; dropped", pb::host::Shorten(url));
            return;
        }
        if (!ok) {
            pb::log::Warn("avatar {} could not be fetched", pb::host::Shorten(url));
            return;
        }
        AvatarSprite pic;
        if (!HostImports::Get().makePicture(body, pic) || !pic.valid()) {
            pb::log::Warn("avatar {} is no picture ({} bytes)", pb::host::Shorten(url), body.size());
            return;
        }
        pb::log::Info("加载头像成功");
        UserUrl_sprite.SetValue(std::move(pic));
        SaveLocalUserData();
    });
}

bool WeChatContral::ApplyProfile(const std::string& text) {
    if (text.find('#') == std::string::npos) {
        pb::log::Warn("WeChat profile \"{}\" has no '#'; not taken as a nickname", pb::host::Shorten(text));
        return false;
    }
    auto parts = Split(text, '#');
    if (parts.size() < 3) {
        pb::log::Warn("WeChat profile \"{}\" has {} of its 3 fields; the missing ones read as empty",
                      pb::host::Shorten(text), parts.size());
    }
    // Pads to three so the reads below stay in range; extra fields are kept but not read.
    parts.resize(std::max<size_t>(parts.size(), 3));
    // Name before address: setting UserUrl can start the download, and its end saves UserName,
    // which must already be the one from this profile.
    UserName.SetValue(parts[0]);
    UserUrl.SetValue(parts[1]);
    // An empty coin field leaves the count as it was. The hostless sample profile ends in '#' and
    // so takes this path.
    if (!parts[2].empty()) User_ConverCoin.SetValue(TryParseExtension::TryParseInt(parts[2]));
    mWexinIsLogin.SetValue(true);
    return true;
}

// Splits the text between the braces at commas. {"0.3":2,"5"} gives one entry, amount 0.3 with
// count 2; the second piece has no colon and is skipped. The amount stays text and is not checked
// for being a number.
std::vector<WeChatContral::HistoryEntry> WeChatContral::ParseHistory(const std::string& text) {
    std::vector<HistoryEntry> out;
    std::string_view t = numtext::Trim(text);
    if (t.size() < 2 || t.front() != '{' || t.back() != '}') {
        pb::log::Warn("withdrawal history \"{}\" is not in braces; no entries read", pb::host::Shorten(text));
        return out;
    }
    std::string inner(t.substr(1, t.size() - 2));
    // Without this, "{}" would split into one empty piece and be logged as a bad entry.
    if (numtext::Trim(inner).empty()) return out;
    for (const auto& raw : Split(inner, ',')) {
        std::string_view e = numtext::Trim(raw);
        size_t colon = e.find(':');
        std::string_view amount = colon == std::string_view::npos ? e : numtext::Trim(e.substr(0, colon));
        if (amount.size() >= 2 && amount.front() == '"' && amount.back() == '"')
            amount = amount.substr(1, amount.size() - 2);
        auto count = colon == std::string_view::npos ? std::nullopt : numtext::ReadInt(e.substr(colon + 1));
        if (!count || amount.empty()) {
            pb::log::Warn("withdrawal history entry \"{}\" is not \"amount\":count; skipped", pb::host::Shorten(e));
            continue;
        }
        out.push_back({std::string(amount), *count});
    }
    return out;
}

// The history is asked for only from within the sign-in answer, and each path through the answers
// ends in a single callback. The lambdas hold copies of callback since they can outlive this call.
void WeChatContral::Login(BoolCallback callback) {
    auto failed = [callback] {
        pb::log::Info("登陆失败...");
        if (callback) callback(false);
    };
    WX().Login(
        [callback, failed](const std::string& text) {
            if (!Instance().ApplyProfile(text)) {
                failed();
                return;
            }
            WX().WithdrawHistory(
                [callback](const std::string& history) {
                    auto entries = ParseHistory(history);
                    pb::log::Info("历史记录:{}", pb::host::Shorten(history));
                    (void)entries;  // read, not kept
                    if (callback) {
                        pb::log::Info("获取历史记录");
                        callback(true);
                    }
                },
                // The sign-in itself went through; the history is not kept, so the caller goes on.
                [callback](const std::string&) {
                    pb::log::Warn("withdrawal history failed; the sign-in stands");
                    if (callback) callback(true);
                });
        },
        [failed](const std::string&) { failed(); });
}

void WeChatContral::IsLogin() {
    WX().IsLogin(
        [](const std::string& text) {
            // Only "1" leads to fetching the profile. Without a host Wechat answers "0", so such a
            // run stops here.
            if (text != "1") {
                pb::log::Info("登陆过期...");
                return;
            }
            WX().GetUserData([](const std::string& profile) { Instance().ApplyProfile(profile); }, nullptr);
        },
        nullptr);
}

void WeChatContral::PushCoins(int32_t gateLevel, const std::string& hongbaoKey, float progress, BoolCallback callback) {
    if (!AdControl::Instance().isShowAd) return;
    auto complete = [callback](const std::string& text) {
        pb::log::Info("微信_提交兑换币回调:{}", pb::host::Shorten(text));
        // The answer is taken as the new total: it replaces the count and is not added to it.
        Instance().User_ConverCoin.SetValue(TryParseExtension::TryParseInt(text));
        if (callback) callback(true);
    };
    auto fail = [callback](const std::string&) {
        if (callback) callback(false);
    };
    // Nobody waits for this answer: a newer progress for the key replaces one still waiting.
    if (!callback) WX().PushLatestCoins(gateLevel, hongbaoKey, progress, std::move(complete), std::move(fail));
    else WX().PushCoins(gateLevel, hongbaoKey, progress, std::move(complete), std::move(fail));
}

void WeChatContral::Withdraw(const std::string& key, BoolCallback callback, std::function<void()> onNoAnswer) {
    if (key.empty()) {
        pb::log::Error("withdrawal without a payout key; not sent");
        if (callback) callback(false);
        return;
    }
    // The method name and key must match what Wechat::Withdraw hands to the line, or a repeat goes
    // unnoticed. IsPending covers calls waiting to go out as well as the one that is out.
    if (WeChat_AndroidHelps::IsPending("wxTixian", key)) {
        pb::log::Warn("withdrawal {} is already waiting for its answer; not sent again", key);
        return;
    }
    WX().Withdraw(
        key,
        [callback](const std::string&) {
            if (callback) callback(true);
        },
        [callback](const std::string& text) {
            if (callback) callback(false);
            if (text.find("401") != std::string::npos) pb::log::Info("提现回调:出现提示");
        },
        [callback, onNoAnswer] {
            // The line runs this action in place of the failure one, so the fallback to
            // callback(false) has to be made here.
            if (onNoAnswer) onNoAnswer();
            else if (callback) callback(false);
        });
}

void WeChatContral::NiMing(Callback onComplete) { WX().ToNiMingInfo(std::move(onComplete)); }
void WeChatContral::WithdrawHistory(Callback complete, Callback fail) {
    WX().WithdrawHistory(std::move(complete), std::move(fail));
}
void WeChatContral::GetUserData(Callback complete, Callback fail) {
    WX().GetUserData(std::move(complete), std::move(fail));
}
void WeChatContral::Share(Callback complete, Callback fail) { WX().Share(std::move(complete), std::move(fail)); }
void WeChatContral::GetMessAge(Callback complete, Callback fail) {
    WX().GetMessAge(std::move(complete), std::move(fail));
}

void WeChatContral::SaveLocalUserData() {
    const AvatarSprite& pic = UserUrl_sprite.Value();
    nlohmann::json sprite = nullptr;
    // Base64 because JSON strings must be valid UTF-8, which raw picture bytes generally are not.
    // The load reads back only "image" and has the picture made again from it.
    if (pic.valid()) sprite = {{"width", pic.width}, {"height", pic.height}, {"image", Base64(*pic.bytes)}};
    pb::SaveStore::Save(kStoreId, {{"name", UserName.Value()}, {"UrlSprite", std::move(sprite)}});
}

void WeChatContral::LoadLocalUserData() {
    auto j = pb::SaveStore::Load(kStoreId);
    if (!j) return;
    auto bad = [](const std::string& why) {
        pb::log::Error("{}: {}; the account starts signed out", kStoreId, why);
        pb::fs::KeepAside(pb::paths::DataDir() / "store" / pb::SaveStore::FileName(kStoreId), ".corrupt", why);
    };
    if (!j->is_object() || !j->contains("name") || !(*j)["name"].is_string()) {
        bad("has no name");
        return;
    }
    UserData data;
    data.name = (*j)["name"].get<std::string>();
    if (auto it = j->find("UrlSprite"); it != j->end() && !it->is_null()) {
        std::optional<std::string> bytes;
        if (it->is_object() && it->contains("image") && (*it)["image"].is_string())
            bytes = Unbase64((*it)["image"].get<std::string>());
        // A broken picture costs only the picture: the name is still good, so the record is not
        // set aside.
        if (!bytes || !HostImports::Get().makePicture(*bytes, data.UrlSprite))
            pb::log::Warn("{}: the stored avatar is no picture; signed in without it", kStoreId);
    }
    // Reached only with a usable name; the earlier returns leave the properties untouched. A
    // stored record counts as signed in.
    UserName.SetValue(data.name);
    UserUrl_sprite.SetValue(data.UrlSprite);
    mWexinIsLogin.SetValue(true);
}
