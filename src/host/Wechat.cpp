/*
 * Builds the WeChat requests, each with its method name, arguments and the answer to use when
 * there is no host. Send puts a request into the line of WeChat_AndroidHelps, which sends it in
 * its turn and hands the answer to the complete or fail action. The two statistics calls at the
 * end bypass that line.
 */
#include "host/Wechat.h"

#include "host/HostImports.h"
#include "platform/Log.h"

const char* Wechat::SampleMessage() {
    return R"({"hongbaoSpeed":[{"waKey":"day7","hongbaoSpeed":1.265,"createdAt":""}],)"
           R"("numericCalculate":{"loginDay":2,"loginType":1,"userLevel":1,"videoNum":0,"gateLevel":1,)"
           R"("createdAt":"","updatedAt":""}})";
}

namespace {
// Same three-field form that ApplyProfile reads. An unset import gives an empty address, for which
// no avatar is fetched, and the empty last field leaves the coin count alone.
std::string SampleProfile() {
    pb::log::Debug(">>>>模拟:获取用户信息");
    std::string url = HostImports::Get().sampleAvatarUrl ? HostImports::Get().sampleAvatarUrl() : std::string();
    return std::string(Wechat::kSampleNickname) + "#" + url + "#";
}
}  // namespace

void Wechat::Send(const std::string& method, const pb::HostArgs& args, Callback complete, Callback fail,
                  const std::string& hostless, std::string key, std::function<void()> noAnswer, bool latestOnly) {
    pb::log::Debug("提交申请");
    // Sent when its turn in the line comes; without a host it is answered right then.
    auto send = [method, args, hostless] {
        // The host is looked for when the turn comes, not when the request is made. With no host
        // and a free line, Answer settles this very call, so complete has run before Send returns.
        if (pb::host::HasHost()) pb::host::Call(method, args);
        else WeChat_AndroidHelps::Answer(true, hostless);
    };
    // Filled by position, so the order has to follow the fields of Request.
    WeChat_AndroidHelps::Expect({method, std::move(key), std::move(complete), std::move(fail), std::move(noAnswer),
                                 std::move(send), latestOnly});
}

void Wechat::Login(Callback complete, Callback fail) {
    Send("wxLogin", {}, std::move(complete), std::move(fail), pb::host::HasHost() ? std::string() : SampleProfile());
}

void Wechat::IsLogin(Callback complete, Callback fail) {
    Send("IsWXLogin", {}, std::move(complete), std::move(fail), "0");
}

void Wechat::GetUserData(Callback complete, Callback fail) {
    Send("GetWexinName_Url", {}, std::move(complete), std::move(fail),
         pb::host::HasHost() ? std::string() : SampleProfile());
}

void Wechat::PushCoins(int32_t gateLevel, const std::string& hongbaoKey, float progress, Callback complete,
                       Callback fail) {
    Send("hbCoin", {gateLevel, hongbaoKey, progress}, std::move(complete), std::move(fail), {});
}

// Key and latestOnly let a newer push replace one still waiting. With another call out, 0.4 then
// 0.6 for one key sends only 0.6, and the actions of the 0.4 push never run; gateLevel is not
// compared.
void Wechat::PushLatestCoins(int32_t gateLevel, const std::string& hongbaoKey, float progress, Callback complete,
                             Callback fail) {
    Send("hbCoin", {gateLevel, hongbaoKey, progress}, std::move(complete), std::move(fail), {}, hongbaoKey, nullptr,
         true);
}

// The key goes to the host and also into the line, where WeChatContral::Withdraw looks for it to
// hold back a repeat.
void Wechat::Withdraw(const std::string& key, Callback complete, Callback fail, std::function<void()> noAnswer) {
    pb::log::Info("key:{}", key);
    Send("wxTixian", {key}, std::move(complete), std::move(fail), "1", key, std::move(noAnswer));
}

void Wechat::WithdrawHistory(Callback complete, Callback fail) {
    Send("wxTixianHistory", {}, std::move(complete), std::move(fail), kSampleHistory);
}

void Wechat::Share(Callback complete, Callback fail) {
    Send("weixinShare1", {}, std::move(complete), std::move(fail), "分享成功");
}

void Wechat::GetMessAge(Callback complete, Callback fail) {
    Send("GetMessAge", {}, std::move(complete), std::move(fail), SampleMessage());
}

void Wechat::CleanServerCoinData(Callback complete, Callback fail) {
    Send("CleanHbCoin", {}, std::move(complete), std::move(fail), {});
}

// With no fail action, a failure or a missing answer ends the call without the caller hearing of
// it.
void Wechat::ToNiMingInfo(Callback complete) { Send("ToNiMingDeng", {}, std::move(complete), nullptr, {}); }

// The host answers this statistics call too; the request with no actions takes that answer so
// it cannot settle another call's request.
void Wechat::CountLogic() { Send("TiXian_Login", {}, nullptr, nullptr, {}); }

// These two wait for no answer.
void Wechat::CountEvent(const std::string& eventID, const std::string& key, const std::string& value) {
    pb::log::Debug("提交申请");
    if (pb::host::HasHost()) pb::host::Call("TiXian_CountEvent", {eventID, key, value});
}

void Wechat::CountLevel(const std::string& levelID, int32_t type, int32_t completeTime) {
    pb::log::Debug("提交申请");
    if (pb::host::HasHost()) pb::host::Call("TiXian_LevelInfo", {levelID, type, completeTime});
}
