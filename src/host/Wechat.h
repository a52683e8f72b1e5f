#pragma once
// The WeChat call layer: names the host methods and, without a host, answers each call at once
// with a simulated text.
#include <cstdint>
#include <functional>
#include <string>

#include "core/CoreApi.h"
#include "host/WeChat_AndroidHelps.h"
#include "platform/Host.h"

class IWeChat {
public:
    using Callback = WeChat_AndroidHelps::Callback;
    virtual ~IWeChat() = default;
    virtual void Login(Callback complete, Callback fail) = 0;
    virtual void IsLogin(Callback complete, Callback fail) = 0;
    virtual void PushCoins(int32_t gateLevel, const std::string& hongbaoKey, float progress, Callback complete,
                           Callback fail) = 0;
    virtual void Withdraw(const std::string& key, Callback complete, Callback fail) = 0;
    virtual void WithdrawHistory(Callback complete, Callback fail) = 0;
    virtual void GetUserData(Callback complete, Callback fail) = 0;
    virtual void CleanServerCoinData(Callback complete, Callback fail) = 0;
    virtual void Share(Callback complete, Callback fail) = 0;
};

class Wechat : public IWeChat {
public:
    static Wechat& Instance() { return LazyInstance<Wechat>::Instance(); }

    // Extension parameter names (no call passes them).
    static constexpr const char* playerLv = "expand1";
    static constexpr const char* CreatCoins = "expand2";
    static constexpr const char* CarMaxLv = "expand3";
    static constexpr const char* Expand4 = "expand4";
    static constexpr const char* Expand5 = "expand5";
    static constexpr const char* TaskID = "expand6";
    static constexpr const char* Expand7 = "expand7";
    static constexpr const char* Expand8 = "expand8";

    // The hostless sample profile's nickname.
    static constexpr const char* kSampleNickname = "刷漆小能手";
    static constexpr const char* kSampleHistory = R"({ "0.3":0,"0.5":2,"1.0":2})";
    static const char* SampleMessage();

    void Login(Callback complete, Callback fail) override;
    void IsLogin(Callback complete, Callback fail) override;
    void PushCoins(int32_t gateLevel, const std::string& hongbaoKey, float progress, Callback complete,
                   Callback fail) override;
    void Withdraw(const std::string& key, Callback complete, Callback fail) override {
        Withdraw(key, std::move(complete), std::move(fail), nullptr);
    }
    // noAnswer runs instead of fail when the host never answers.
    void Withdraw(const std::string& key, Callback complete, Callback fail, std::function<void()> noAnswer);
    void WithdrawHistory(Callback complete, Callback fail) override;
    void GetUserData(Callback complete, Callback fail) override;
    void CleanServerCoinData(Callback complete, Callback fail) override;
    void Share(Callback complete, Callback fail) override;
    // A push whose waiting predecessor for the same key may be replaced by it (no caller waits
    // for the answer of either).
    void PushLatestCoins(int32_t gateLevel, const std::string& hongbaoKey, float progress, Callback complete,
                         Callback fail);
    void GetMessAge(Callback complete, Callback fail);
    void ToNiMingInfo(Callback complete);
    void CountLogic();
    void CountEvent(const std::string& eventID, const std::string& key, const std::string& value);
    void CountLevel(const std::string& levelID, int32_t type, int32_t completeTime);

private:
    // Puts the request in the line; when its turn comes it calls the host, or answers it at once
    // with hostless when there is none.
    void Send(const std::string& method, const pb::HostArgs& args, Callback complete, Callback fail,
              const std::string& hostless, std::string key = {}, std::function<void()> noAnswer = {},
              bool latestOnly = false);
};
