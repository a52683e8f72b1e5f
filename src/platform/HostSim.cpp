/*
 * Plays the host inside the process, with a clock that moves only in Update. Call records the
 * request and then opens or closes overlays, posts an ad answer at once, or queues a WeChat answer
 * through Account. Update counts the timed overlays down, posts what their end means to the game,
 * and then sends the queued answers that are due through Answer. Press is the other way an overlay
 * ends, by one of its buttons. The answers leave through host::Post, so the game gets them the
 * same way as from any other host.
 */
#include "platform/HostSim.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace pb {
namespace {

// Str, Int and Float give null when the argument is missing or holds another type. Nothing is
// converted: an int32_t 1 is not accepted where a float is wanted.
const std::string* Str(const HostArgs& a, size_t i) { return i < a.size() ? std::get_if<std::string>(&a[i]) : nullptr; }
const int32_t* Int(const HostArgs& a, size_t i) { return i < a.size() ? std::get_if<int32_t>(&a[i]) : nullptr; }
const float* Float(const HostArgs& a, size_t i) { return i < a.size() ? std::get_if<float>(&a[i]) : nullptr; }
std::string StrOr(const HostArgs& a, size_t i) {
    const std::string* s = Str(a, i);
    return s ? *s : std::string();
}

constexpr const char* kSimAndroidId = "5a1d0c0ffee0b07e";

// The server message of the real host's sample: nothing in the game reads it.
constexpr const char* kMessage =
    R"({"hongbaoSpeed":[{"waKey":"day7","hongbaoSpeed":1.265,"createdAt":""}],)"
    R"("numericCalculate":{"loginDay":2,"loginType":1,"userLevel":1,"videoNum":0,"gateLevel":1,)"
    R"("createdAt":"","updatedAt":""}})";

}  // namespace

std::string_view ToString(SimHostOverlay::Kind k) {
    switch (k) {
        case SimHostOverlay::Kind::RewardedVideo: return "rewardedVideo";
        case SimHostOverlay::Kind::Interstitial: return "interstitial";
        case SimHostOverlay::Kind::Splash: return "splash";
        case SimHostOverlay::Kind::Banner: return "banner";
        case SimHostOverlay::Kind::MessageAd: return "messageAd";
        case SimHostOverlay::Kind::Dialog: return "dialog";
    }
    return "unknown";
}

SimHostTransport::SimHostTransport() : SimHostTransport(Timing{}) {}
SimHostTransport::SimHostTransport(Timing t) : timing_(t) {}

// The pointer leads into overlays_ and is good only until an overlay is opened or closed.
const SimHostOverlay* SimHostTransport::Find(SimHostOverlay::Kind kind) const {
    for (const auto& o : overlays_)
        if (o.kind == kind) return &o;
    return nullptr;
}

// Sets the id itself, whatever the caller filled in, which is why the callers below pass 0.
uint64_t SimHostTransport::Open(SimHostOverlay o) {
    o.id = nextOverlay_++;
    overlays_.push_back(std::move(o));
    return overlays_.back().id;
}

// Closes without posting anything, so a video replaced by a newer request sends neither a complete
// nor a close message.
void SimHostTransport::CloseKind(SimHostOverlay::Kind kind) {
    overlays_.erase(
        std::remove_if(overlays_.begin(), overlays_.end(), [kind](const auto& o) { return o.kind == kind; }),
        overlays_.end());
}

// Only logs. A caller whose request needs a failure answer must queue it with Account as well.
void SimHostTransport::Fail(const std::string& method, std::string why) { log::Warn("sim host: {} {}", method, why); }

void SimHostTransport::Account(const std::string& method, std::string key, std::string text, bool complete,
                               std::string dialog) {
    // Answers keep the order of the calls: the game matches them to its requests in that order.
    double due = now_ + timing_.answer;
    // Keeps the due times from ever going down along the queue, which lets Update look at the
    // front alone. If the last answer is due at 5.0 and the new one works out at 4.2, it is stored
    // as 5.0.
    if (!pending_.empty()) due = std::max(due, pending_.back().due);
    pending_.push_back({due, method, std::move(key), std::move(text), complete, std::move(dialog)});
}

void SimHostTransport::Answer(const Pending& p) {
    // A payout counts only once its answer goes out, so a history asked for before that does not
    // include it.
    if (p.method == "wxTixian" && p.complete) {
        payouts_.push_back(p.key);
        log::Info("sim host: paid the withdrawal {}", p.key);
    }
    if (!p.dialog.empty()) {
        SimHostOverlay d;
        d.kind = SimHostOverlay::Kind::Dialog;
        d.text = p.dialog;
        d.remaining = timing_.dialog;
        d.buttons = {"ok"};
        Open(std::move(d));
    }
    host::Post(host::kWeChatReceiver, p.complete ? "OnCompleteCallback" : "OnFaildCallback", p.text);
}

// Adds one JSON value per line and opens the file anew for each, in append mode, so earlier lines
// stay. Invalid UTF-8 is replaced because dump would otherwise throw.
void SimHostTransport::AppendAnalytics(const nlohmann::json& line) {
    auto path = paths::DataDir() / kAnalyticsFile;
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    if (!out) log::Error("sim host: cannot append to {}", path.string());
}

// The result is true only for hasRewardVideo; the other methods return false even when an answer
// is on its way. Ad answers are posted directly while WeChat answers wait in pending_, so order is
// kept within the WeChat answers but not between the two kinds.
bool SimHostTransport::Call(const std::string& method, const HostArgs& args) {
    using K = SimHostOverlay::Kind;
    Record(method, args);
    const char* ad = host::kAdReceiver;
    if (method == "showRwAd") {
        CloseKind(K::RewardedVideo);  // the game's slot holds only the newest request
        Open({0, K::RewardedVideo, StrOr(args, 0), "视频广告", timing_.video, {"close"}});
    } else if (method == "showIntAd") {
        CloseKind(K::Interstitial);
        Open({0, K::Interstitial, StrOr(args, 0), "插屏广告", timing_.interstitial, {"close"}});
    } else if (method == "showSplash" || method == "MoNiSplash") {
        CloseKind(K::Splash);
        Open({0, K::Splash, {}, method == "showSplash" ? "开屏广告" : "模拟开屏", timing_.splash, {}});
    } else if (method == "showBanner") {
        // A banner that is already open stays as it is. The remaining time of -1 means no
        // countdown, so it stays until HideBanner.
        if (!Find(K::Banner)) Open({0, K::Banner, {}, "横幅广告", -1, {}});
    } else if (method == "HideBanner") {
        CloseKind(K::Banner);
    } else if (method == "showMessageAdWithDP") {
        // An open message ad is replaced, so a repeated call takes the new position. A coordinate
        // that is missing or not a whole number becomes -1, and the size is the one last set by
        // setMessageAdSize.
        CloseKind(K::MessageAd);
        const int32_t* x = Int(args, 1);
        const int32_t* y = Int(args, 2);
        Open({0,
              K::MessageAd,
              StrOr(args, 0),
              "信息流广告",
              -1,
              {},
              x ? *x : -1,
              y ? *y : -1,
              messageWidth_,
              messageHeight_});
        host::Post(ad, "ADMessageCallBack");
    } else if (method == "hideMessageAd") {
        CloseKind(K::MessageAd);
    } else if (method == "setMessageAdSize") {
        const int32_t* w = Int(args, 0);
        const int32_t* h = Int(args, 1);
        // Both numbers are needed; otherwise the size stays as it was. A valid size applies to an
        // ad already open and to those opened later.
        if (!w || !h) {
            Fail(method, "wants two whole numbers");
        } else {
            messageWidth_ = *w;
            messageHeight_ = *h;
            for (auto& o : overlays_)
                if (o.kind == K::MessageAd) o.width = *w, o.height = *h;
        }
    } else if (method == "isCacheAd") {
        host::Post(ad, "AdReadyCallback");
    } else if (method == "hasRewardVideo") {
        return true;
    } else if (method == "getAndroidId") {
        host::Post(ad, "CallBackGetAndroid", kSimAndroidId);
    } else if (method == "GetIndulgenceTime") {
        // The simulated clock cut to whole seconds: 12.9 is sent as "12".
        host::Post(ad, "CallBackIndulgenceTime", std::to_string(static_cast<long long>(now_)));
    } else if (method == "GetExtraParams") {
        host::Post(ad, "CallBackAdMessage", "3#2");
    } else if (method == "umengOnEvent") {
        nlohmann::json line = {{"event", StrOr(args, 0)}};
        // The label is written only when a second argument came; one that is not a text gives an
        // empty label.
        if (args.size() > 1) line["label"] = StrOr(args, 1);
        AppendAnalytics(line);
    } else if (method == "levelStatistics" || method == "eventStatistics" || method == "TiXian_CountEvent" ||
               method == "TiXian_LevelInfo") {
        AppendAnalytics(ToJson(HostCall{method, args}));
    } else if (method == "TiXian_Login") {
        AppendAnalytics(ToJson(HostCall{method, args}));
        Account(method, {}, "1", true, {});
    } else if (method == "wxLogin" || method == "GetWexinName_Url") {
        // Set at the call and not when the answer goes out, so an IsWXLogin right behind it
        // already answers "1". The coins in the text are likewise those at the time of the call.
        signedIn_ = true;
        Account(method, {}, fmt::format("{}#{}#{}", kNickname, avatarUrl_, coins_), true,
                method == "wxLogin" ? "微信登录成功" : "");
    } else if (method == "IsWXLogin") {
        Account(method, {}, signedIn_ ? "1" : "0", true, {});
    } else if (method == "hbCoin") {
        const int32_t* gate = Int(args, 0);
        const std::string* key = Str(args, 1);
        const float* progress = Float(args, 2);
        // The level and the key are only checked for presence and type. A progress that is not
        // finite is refused here because lround has no defined result for NaN.
        if (!gate || !key || !progress || !std::isfinite(*progress)) {
            Fail(method, "wants a level, a key and a progress");
            Account(method, {}, "参数错误", false, {});
        } else {
            // The coins are set from the progress, not added to: 37.5 gives 3750, 120 is clamped
            // to 100 and gives 10000, and -3 gives 0.
            coins_ = static_cast<int>(std::lround(std::clamp(*progress, 0.f, 100.f) * 100.f));
            Account(method, {}, std::to_string(coins_), true, {});
        }
    } else if (method == "wxTixian") {
        const std::string* key = Str(args, 0);
        // Only a payout still waiting for its answer counts as a duplicate. Once it is answered,
        // the same key can be paid again and the history counts it twice.
        bool dup = key && std::any_of(pending_.begin(), pending_.end(), [&](const Pending& p) {
                       return p.method == method && p.key == *key && p.complete;
                   });
        if (!key || key->empty()) {
            Fail(method, "wants a payout key");
            Account(method, {}, "参数错误", false, {});
        } else if (dup) {
            Fail(method, "asked again for " + *key + " before the first was answered");
            Account(method, {}, "重复提现", false, {});
        } else {
            Account(method, *key, "1", true, fmt::format("提现成功 {}", *key));
        }
    } else if (method == "wxTixianHistory") {
        std::string text = "{";
        std::vector<std::pair<std::string, int>> counts;
        // Counts payouts per key in the order in which each key was first paid: a, b, a becomes
        // {"a":2,"b":1}.
        for (const auto& k : payouts_) {
            auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == k; });
            if (it == counts.end()) counts.emplace_back(k, 1);
            else ++it->second;
        }
        for (size_t i = 0; i < counts.size(); ++i)
            text += fmt::format("{}\"{}\":{}", i ? "," : "", counts[i].first, counts[i].second);
        Account(method, {}, text + "}", true, {});
    } else if (method == "ToNiMingDeng") {
        Account(method, {}, "1", true, {});
    } else if (method == "weixinShare1") {
        Account(method, {}, "分享成功", true, "分享成功");
    } else if (method == "GetMessAge") {
        Account(method, {}, kMessage, true, {});
    } else if (method == "CleanHbCoin") {
        coins_ = 0;
        Account(method, {}, "0", true, {});
    } else if (method == "setVibrator") {
        log::Info("sim host: vibrate");
    } else if (method == "quit") {
        log::Info("sim host: quit");
        if (Engine* e = Engine::Current()) e->Quit();
    } else {
        log::Info("sim host: {} has no simulated answer", host::Shorten(method));
    }
    return false;
}

void SimHostTransport::Update(float dt) {
    using K = SimHostOverlay::Kind;
    // A negative, infinite or NaN step counts as 0. Added to now_, an infinity or NaN would stay
    // there and spoil every later due time.
    if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
    now_ += dt;
    if (Engine* e = Engine::Current(); e && e->input().GetKeyDown(Key::F5)) WakeUp();
    for (size_t i = 0; i < overlays_.size();) {
        auto& o = overlays_[i];
        // A negative remaining time marks an overlay without a timer, which this loop leaves
        // alone.
        if (o.remaining >= 0) {
            o.remaining = std::max(0.f, o.remaining - dt);
            if (o.remaining <= 0) {
                // A rewarded video that runs out is complete, while Press reports it as closed; an
                // interstitial sends the same message either way. The other kinds end silently.
                if (o.kind == K::RewardedVideo) host::Post(host::kAdReceiver, "AdCompleteCallbackAdd");
                if (o.kind == K::Interstitial) host::Post(host::kAdReceiver, "AdCompleteCallback");
                // The next overlay slides into this index, so the loop continues without moving i.
                // The reference o is no longer valid after this line.
                overlays_.erase(overlays_.begin() + static_cast<long>(i));
                continue;
            }
        }
        ++i;
    }
    // Several answers may fall due in one frame, and they go out oldest first. This runs after the
    // countdown, so a dialog opened by Answer starts counting in the next frame.
    while (!pending_.empty() && pending_.front().due <= now_) {
        Pending p = std::move(pending_.front());
        pending_.erase(pending_.begin());
        Answer(p);
    }
}

// False for an id that is gone or a button the overlay does not have, such as "ok" on a video.
// Since the timer and a press both remove the overlay, each one sends its closing message at most
// once. Splashes, banners and message ads have no buttons and cannot be closed here.
bool SimHostTransport::Press(uint64_t id, std::string_view button) {
    using K = SimHostOverlay::Kind;
    auto it = std::find_if(overlays_.begin(), overlays_.end(), [id](const auto& o) { return o.id == id; });
    if (it == overlays_.end() || std::find(it->buttons.begin(), it->buttons.end(), button) == it->buttons.end())
        return false;
    if (it->kind == K::RewardedVideo) host::Post(host::kAdReceiver, "AdCloseCallback");
    if (it->kind == K::Interstitial) host::Post(host::kAdReceiver, "AdCompleteCallback");
    overlays_.erase(it);
    return true;
}

// Needs no earlier request and changes no state of the simulated host; each call posts one more
// message.
void SimHostTransport::WakeUp() {
    log::Info("sim host: wake-up reward");
    host::Post(host::kAdReceiver, "AdCompleteGameAwake");
}

}  // namespace pb
