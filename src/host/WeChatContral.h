#pragma once
// The player's WeChat account as the game sees it (nickname, avatar, coin count, signed-in flag)
// and the operations the game calls: sign-in, profile, progress push, withdrawal, anonymous
// sign-in. Nickname and picture survive a restart in the save store under "GAME_WEIXINDATA".
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/AvatarSprite.h"
#include "host/Wechat.h"
#include "platform/Reactive.h"

class WeChatContral {
public:
    using BoolCallback = std::function<void(bool)>;
    using Callback = IWeChat::Callback;

    static constexpr const char* kStoreId = "GAME_WEIXINDATA";

    // Made on first use; runs the set-up when Init was asked for and it has not run yet.
    static WeChatContral& Instance();

    pb::ReactiveProperty<std::string> UserName;
    pb::ReactiveProperty<std::string> UserUrl;
    pb::ReactiveProperty<std::string> UserID;     // not set by the game
    pb::ReactiveProperty<std::string> AndroidID;  // not set by the game
    pb::ReactiveProperty<AvatarSprite> UserUrl_sprite;
    pb::ReactiveProperty<int32_t> User_ConverCoin;
    pb::ReactiveProperty<bool> mWexinIsLogin{false};

    static inline bool mIsInit = false;
    static inline bool mIsInit2 = false;

    // The stored record.
    struct UserData {
        std::string name;
        AvatarSprite UrlSprite;
    };

    struct HistoryEntry {
        std::string amount;
        int32_t count = 0;
        bool operator==(const HistoryEntry&) const = default;
    };

    WeChatContral();
    ~WeChatContral();
    WeChatContral(const WeChatContral&) = delete;
    WeChatContral& operator=(const WeChatContral&) = delete;

    void Init();
    // Sign in, read the profile, then fetch the history; callback true once all that answered.
    void Login(BoolCallback callback = {});
    void IsLogin();
    // Only while the ad switch is on.
    void PushCoins(int32_t gateLevel, const std::string& hongbaoKey, float progress, BoolCallback callback = {});
    // The payout of one tier. A second request for a key whose first is still unanswered is not
    // sent (logged; its callback never runs), so one tier is never asked for twice at once. When
    // the host never answers, onNoAnswer runs if given, else the callback with false.
    void Withdraw(const std::string& key, BoolCallback callback = {}, std::function<void()> onNoAnswer = {});
    void NiMing(Callback onComplete = {});
    void WithdrawHistory(Callback complete, Callback fail);
    void GetUserData(Callback complete, Callback fail);
    void Share(Callback complete, Callback fail);
    void GetMessAge(Callback complete, Callback fail);
    void LoadLocalUserData();
    void SaveLocalUserData();

    // The profile text "nickname#avatar address#coins". Missing fields read as empty (logged); a
    // text without any '#' is no profile: logged, nothing changes, false.
    bool ApplyProfile(const std::string& text);
    // The history text: braces around comma-separated "amount":count entries. Bad entries are
    // skipped and logged.
    static std::vector<HistoryEntry> ParseHistory(const std::string& text);

private:
    void SetUp();
    void LoadAvatar(const std::string& url);

    std::vector<pb::Subscription> subscriptions_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // downloads finishing after reset do nothing
};
