#pragma once
// The desktop player's host: ads are overlays (kept here as state; the UI layer draws them and
// reports button presses), sign-in and payouts succeed after a short delay with a dialog,
// "GetExtraParams" answers "3#2", analytics go to analytics.jsonl in the data folder, F5 sends
// the wake-up reward. It runs on the frames' real time, so a headless run stays repeatable.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Host.h"

namespace pb {

struct SimHostOverlay {
    enum class Kind { RewardedVideo, Interstitial, Splash, Banner, MessageAd, Dialog };
    uint64_t id = 0;
    Kind kind = Kind::Dialog;
    std::string position;  // the placement the game asked for
    std::string text;      // what the overlay says
    float remaining = -1;  // seconds left; below 0: stays until hidden or pressed
    std::vector<std::string> buttons;
    int x = -1, y = -1;         // message advertisement: where the game asked for it
    int width = 0, height = 0;  // message advertisement: the size last set
};

std::string_view ToString(SimHostOverlay::Kind k);

class SimHostTransport : public IHostTransport {
public:
    struct Timing {
        float video = 5.f;  // a rewarded video's countdown
        float interstitial = 1.5f;
        float splash = 2.f;
        float answer = 0.8f;  // sign-in, payout and the other account answers
        float dialog = 2.5f;  // the dialog shown with them
    };

    SimHostTransport();
    explicit SimHostTransport(Timing t);

    std::string_view Name() const override { return "sim"; }
    bool HasHost() const override { return true; }
    bool Call(const std::string& method, const HostArgs& args) override;
    void Update(float realDelta) override;

    const std::vector<SimHostOverlay>& Overlays() const { return overlays_; }
    const SimHostOverlay* Find(SimHostOverlay::Kind kind) const;
    // A button of an overlay was pressed ("close", "ok"); false when there is no such overlay
    // or button.
    bool Press(uint64_t overlayId, std::string_view button);
    // The wake-up reward (F5 on the desktop).
    void WakeUp();

    // Payout keys paid, in order; each one answers exactly one "wxTixian" call.
    const std::vector<std::string>& Payouts() const { return payouts_; }
    bool signedIn() const { return signedIn_; }
    const Timing& timing() const { return timing_; }
    // The avatar address of the simulated profile (the game's loopback server serves one).
    void SetAvatarUrl(std::string url) { avatarUrl_ = std::move(url); }

    static constexpr const char* kAnalyticsFile = "analytics.jsonl";
    static constexpr const char* kNickname = "模拟玩家";

private:
    struct Pending {
        double due;
        std::string method;
        std::string key;  // payout key of a "wxTixian"
        std::string text;
        bool complete = true;
        std::string dialog;
    };
    uint64_t Open(SimHostOverlay o);
    void CloseKind(SimHostOverlay::Kind kind);
    void Answer(const Pending& p);
    void Account(const std::string& method, std::string key, std::string text, bool complete, std::string dialog);
    void AppendAnalytics(const nlohmann::json& line);
    void Fail(const std::string& method, std::string why);

    Timing timing_;
    std::vector<SimHostOverlay> overlays_;
    std::vector<Pending> pending_;  // account answers, in call order
    std::vector<std::string> payouts_;
    uint64_t nextOverlay_ = 1;
    double now_ = 0;
    bool signedIn_ = false;
    int coins_ = 0;
    int messageWidth_ = 0, messageHeight_ = 0;
    std::string avatarUrl_;
};

}  // namespace pb
