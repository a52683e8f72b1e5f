/*
 * Sends requests to the host and runs the stored continuation when the answer comes back. A
 * request that expects an answer first puts its callbacks into their slots and then calls the
 * host; the matching On... operation later runs what the slot holds. One-shot slots are emptied
 * after the run unless the callback filled them again. Rewarded videos also share a pending flag
 * and a start time, which ShowRwAd sets and the complete, skip, error and close answers clear.
 */
#include "host/AndroidControl.h"

#include "core/CoreApi.h"
#include "host/HostImports.h"
#include "platform/Engine.h"
#include "platform/Host.h"
#include "platform/Log.h"

namespace {
// Without a host the call is dropped silently: callbacks already stored stay in their slots until
// a later request replaces them.
void CallHost(const std::string& method, pb::HostArgs args = {}) {
    if (pb::host::HasHost()) pb::host::Call(method, args);
}
// Seconds the game has run, whatever its time scale; 0 before an engine exists.
double RunSeconds() {
    auto* e = pb::Engine::Current();
    return e ? e->time().realtimeSinceStartup : 0;
}
}  // namespace

bool AndroidControl::VideoPending() const {
    // The time limit is applied only when asked: a video requested at second 100 is pending at 189
    // and no longer at 190. The flag itself stays set until an answer or the next request.
    return videoPending_ && RunSeconds() - videoAskedAt_ < kVideoAnswerTimeoutSeconds;
}

bool AndroidControl::RunAndEmpty(Slot& slot) {
    if (!slot) return false;
    Callback cb = slot.fn();  // a copy: the callback may replace the slot while it runs
    uint64_t gen = slot.generation();
    cb();
    // Tells a refilled slot from the one just run: if the generation was 5 and the callback stored
    // a new request, it is now 6 and the slot is kept. Clearing without this check would lose the
    // new request.
    if (slot.generation() == gen) slot = nullptr;
    return true;
}

void AndroidControl::ShowRwAd(const std::string& position, Callback complete, Callback close, Callback fail) {
    if (videoPending_) pb::log::Warn("rewarded video {} asked for; {} got no answer in time", position, pendingVideo_);
    // Slots and pending state are set before the host is called, so an answer given during the
    // call already finds them.
    AdCompleteCallbackForAdd = std::move(complete);
    AdCloseCallback = std::move(close);
    AdErrorCallback = std::move(fail);
    videoPending_ = true;
    pendingVideo_ = position;
    videoAskedAt_ = RunSeconds();
    CallHost("showRwAd", {position});
}

void AndroidControl::ShowIntAd(const std::string& position, Callback succ) {
    // Interstitials have their own completion slot, so they never replace the completion of a
    // rewarded video.
    AdCompleteCallback = std::move(succ);
    CallHost("showIntAd", {position});
}

void AndroidControl::GetServerMessage(const std::string& position, Callback succ, Callback fail) {
    // Both slots are replaced together, since OnCallBackAdMessage treats them as one request.
    AdSetServerMessageback = std::move(succ);
    AdSetServerMessagebackError = std::move(fail);
    CallHost("GetExtraParams", {position});
}

void AndroidControl::ShowSplash() { CallHost("showSplash"); }
void AndroidControl::MoNiSplash() { CallHost("MoNiSplash"); }
void AndroidControl::ShowBanner() { CallHost("showBanner"); }
void AndroidControl::HideBanner() { CallHost("HideBanner"); }

void AndroidControl::ShowMessageAdWithDP(const std::string& position, Callback callback, int32_t x, int32_t y) {
    AdMessageCallBack = std::move(callback);
    CallHost("showMessageAdWithDP", {position, x, y});
}

void AndroidControl::HideMessageAd() { CallHost("hideMessageAd"); }
void AndroidControl::SetMessageAdSize(int32_t width, int32_t height) { CallHost("setMessageAdSize", {width, height}); }

void AndroidControl::IsCacheAd(Callback ready, Callback noAd) {
    // CallAndroidFunc fills the same ready slot, so the later of the two requests gets the ready
    // answer.
    AdReadyCallback = std::move(ready);
    AdNoAdCallback = std::move(noAd);
    CallHost("isCacheAd");
}

void AndroidControl::GetAndroidID(Callback succ) {
    GetAndroidIDCallBack = std::move(succ);
    CallHost("getAndroidId");
}

void AndroidControl::GetIndulgenceTime(IndulgenceTimeCallback callback) {
    OnIndulgenceTimeCallback = std::move(callback);
    CallHost("GetIndulgenceTime");
}

void AndroidControl::SendEvent(const std::string& id) { CallHost("umengOnEvent", {id}); }
void AndroidControl::SendEvent(const std::string& id, const std::string& value) {
    CallHost("umengOnEvent", {id, value});
}

void AndroidControl::IsHasRewardVideo(bool& has) {
    // Without a host the caller's value is left as it was, so it must be initialised before the
    // call.
    if (pb::host::HasHost()) has = pb::host::Call("hasRewardVideo");
}

void AndroidControl::CallQuitFunc() { CallHost("quit"); }
void AndroidControl::CallAndroidSkipMarketFunc(const std::string& name) { CallHost(name); }
void AndroidControl::CallAndroidLevelStatisticsFunc(const std::string& id, const std::string& level) {
    CallHost("levelStatistics", {id, level});
}
void AndroidControl::CallAndroidEventStatisticsFunc(const std::string& id, const std::string& value) {
    CallHost("eventStatistics", {id, value});
}
// Sends the same host request as GetServerMessage but leaves the slots alone, so its answer goes
// to whatever callbacks they hold at that time.
void AndroidControl::SetExcString(const std::string& position) { CallHost("GetExtraParams", {position}); }

void AndroidControl::CallAndroidFunc(const std::string& name, const std::string& para, Callback ready) {
    AdErrorCallback = nullptr;
    AdReadyCallback = std::move(ready);
    // An empty para means a call with no arguments at all, unlike the mission and tool calls
    // below, which pass an empty string on.
    if (para.empty()) CallHost(name);
    else CallHost(name, {para});
}

void AndroidControl::CallAndroidStartMissionFunc(const std::string& name, const std::string& para) {
    CallHost(name, {para});
}
void AndroidControl::CallAndroidEndMissionFunc(const std::string& name, const std::string& para, bool isWin,
                                               const std::string& failPara) {
    CallHost(name, {para, isWin, failPara});
}
void AndroidControl::CallAndroidUseToolsFunc(const std::string& name, const std::string& para) {
    CallHost(name, {para});
}

void AndroidControl::OnAdCompleteCallbackAdd() {
    pb::log::Info("AndroidControl call succ");
    // Answered before the completion runs: a completion that asks for the next video may.
    VideoAnswered();
    if (!AdCompleteCallbackForAdd) return;
    // Counted only here, when a pending video completes: a stray or repeated answer counts nothing.
    auto& gd = GameData::Instance();
    gd.AddDayVedio();
    gd.AddDayVedio1();
    gd.AddDayTaskNum(DayTaskType::Vedio);
    gd.AddNewPeopleNum(NewPeoTask::vedio);
    // The counters go up before the completion runs. The close slot is not touched, so a close
    // message that follows still runs its own callback.
    RunAndEmpty(AdCompleteCallbackForAdd);
}

void AndroidControl::OnAdCompleteCallback() {
    pb::log::Info("AndroidControl call succ");
    RunAndEmpty(AdCompleteCallback);
}

void AndroidControl::OnAdCompleteGameAwake() {
    if (auto& open = HostImports::Get().openWakeUpRedEnvelope) open();
    pb::log::Info("唤醒红包");
}

void AndroidControl::OnAdSkipCallback() {
    pb::log::Info("AndroidControl call Fail");
    // Cleared before the callback, as for the other video answers, so the callback can ask for
    // another video without finding this one pending.
    VideoAnswered();
    RunAndEmpty(AdSkipCallback);
}

void AndroidControl::OnAdErrorCallback() {
    pb::log::Info("AndroidControl call Fail");
    VideoAnswered();
    RunAndEmpty(AdErrorCallback);
}

void AndroidControl::OnAdCloseCallback() {
    VideoAnswered();
    RunAndEmpty(AdCloseCallback);
}
void AndroidControl::OnAdReadyCallback() { RunAndEmpty(AdReadyCallback); }
void AndroidControl::OnAdNoAdCallback() { RunAndEmpty(AdNoAdCallback); }

void AndroidControl::OnADMessageCallBack() {
    if (AdMessageCallBack) {
        // Runs a copy because the callback may replace the slot. The slot is not emptied
        // afterwards, so each further message runs the callback again until another request
        // replaces it.
        Callback cb = AdMessageCallBack.fn();
        cb();
    }
}

// A non-empty text runs the success callback and an empty one the failure callback. A non-empty
// text with no success callback waiting is only logged and leaves serverMessage unchanged.
void AndroidControl::OnCallBackAdMessage(const std::string& text) {
    pb::log::Info("{} ?????? {}", pb::host::Shorten(text), AdSetServerMessageback ? "pending" : "none");
    // The two message slots are one request: once either runs, the other is emptied too, so a
    // second answer to the same request cannot run its continuation again.
    uint64_t succGen = AdSetServerMessageback.generation(), failGen = AdSetServerMessagebackError.generation();
    // Each slot is compared with its own generation from before the callback. If both stood at 3
    // and the callback called GetServerMessage, both are at 4 and the new pair stays.
    auto settle = [&] {
        if (AdSetServerMessageback.generation() == succGen) AdSetServerMessageback = nullptr;
        if (AdSetServerMessagebackError.generation() == failGen) AdSetServerMessagebackError = nullptr;
    };
    if (!text.empty() && AdSetServerMessageback) {
        // Stored first, because the callback takes no argument and can read the answer only from
        // here.
        serverMessage = text;
        Callback cb = AdSetServerMessageback.fn();
        cb();
        settle();
        pb::log::Debug("回调执行完毕{}", pb::host::Shorten(serverMessage));
    } else if (text.empty()) {
        pb::log::Info("没有取到数据 执行弹广告");
        if (AdSetServerMessagebackError) {
            Callback cb = AdSetServerMessagebackError.fn();
            cb();
            settle();
        }
        pb::log::Info("没有取到数据 执行结束");
    }
    pb::log::Info("执行回调{}", pb::host::Shorten(text));
}

void AndroidControl::OnCallBackGetAndroid(const std::string& text) {
    // An empty or overlong answer leaves the slot filled, so a later usable answer can still
    // complete the request.
    if (text.empty()) {
        pb::log::Info("没有取到安卓ID");
        return;
    }
    // The limit counts bytes, not characters: 128 pass, 129 are refused.
    if (text.size() > kMaxAndroidIdLength) {
        pb::log::Error("安卓ID answer of {} bytes is no identifier; the record keeps its old one", text.size());
        return;
    }
    if (!GetAndroidIDCallBack) return;  // nobody asked: dropped
    // The field and the game record are both updated before the callback runs, so it can read the
    // new identifier from either.
    androidIDMessage = text;
    GameData::Instance().SetAndroidID(text);
    RunAndEmpty(GetAndroidIDCallBack);
    pb::log::Debug("回调执行完毕{}", text);
}

void AndroidControl::OnCallBackIndulgenceTime(const std::string& text) {
    // The text is passed on unchecked, even when empty, and the callback stays in its slot for
    // further answers.
    if (OnIndulgenceTimeCallback) {
        IndulgenceTimeCallback cb = OnIndulgenceTimeCallback.fn();
        cb(text);
    }
}
