// Host answers are outside input: every message of the two receivers with any text, against
// requests that are pending or not, and the answer texts' readers.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/CoreImports.h"
#include "core/StaticData.h"
#include "host/AdControl.h"
#include "host/AndroidHelper.h"
#include "host/HostImports.h"
#include "host/UmengUtill.h"
#include "host/WeChatContral.h"
#include "host/WeChat_AndroidHelps.h"
#include "platform/Engine.h"
#include "platform/FileIO.h"
#include "platform/Host.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace {
// The receiver below is handed entry pick % 13, so that modulus has to change together with this
// list. The last name stands for a message that matches none of the others.
const char* kAdMessages[] = {"AdCompleteCallbackAdd",
                             "AdCompleteCallback",
                             "AdCompleteGameAwake",
                             "AdSkipCallback",
                             "AdCloseCallback",
                             "AdErrorCallback",
                             "AdReadyCallback",
                             "AdNoAdCallback",
                             "ADMessageCallBack",
                             "CallBackAdMessage",
                             "CallBackGetAndroid",
                             "CallBackIndulgenceTime",
                             "Unknown"};
const char* kWeChatMessages[] = {"OnCompleteCallback", "OnFaildCallback", "Other"};
}  // namespace

// libFuzzer calls this once before the first input, so the engine, transport, folder and import
// hooks set here are shared by all inputs of the run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pb::log::Init({}, false);
    auto dir = std::filesystem::temp_directory_path() / "paintbot-fuzz-host";
    std::filesystem::create_directories(dir);
    pb::paths::SetDataDir(dir);
    pb::fs::SetDurable(false);
    // Static, so the engine outlives this function and stays alive while inputs run.
    static pb::Engine engine;
    pb::host::SetTransport(std::make_shared<pb::ScriptHostTransport>());
    // Each HTTP request fails at once with an empty body, inside the call itself, so no input
    // waits on a network.
    HostImports::Get().httpGet = [](const std::string&, std::function<void(bool, const std::string&)> done) {
        done(false, {});
    };
    AndroidHelper::Create();
    WeChat_AndroidHelps::Create();
    StaticData::Instance().SetDataFolder(dir);
    // The ledger's reports to the host layer, as the game wires them.
    CoreImports::Get().umStatistics = [](const std::string& name, const std::string& parameter) {
        AdControl::Instance().UMStatistics(name, parameter);
    };
    CoreImports::Get().pushCoins = [](int gateLevel, const std::string& key, float progress) {
        WeChatContral::Instance().PushCoins(gateLevel, key, progress);
    };
    StaticData::Instance().analyticsLoader = [] { UmengUtill::ForChu(); };
    StaticData::Instance().InitInfo();
    WeChatContral::Instance().Init();
    return 0;
}

// Byte 0 picks the receiver and message, byte 1 arms requests bit by bit, and the rest is the
// answer text. For example 0x85 has the top bit set and 133 % 3 is 1, so the WeChat receiver gets
// OnFaildCallback. Nothing here resets the receivers between inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    uint8_t pick = data[0], arm = data[1];
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    auto& ads = AdControl::Instance();
    auto& wc = WeChatContral::Instance();
    if (arm & 1) ads.ShowRwAd("zp_cj_video", [] {});
    if (arm & 2) ads.Parameter("level_again", [] {});
    if (arm & 4) ads.GetAndroidID([] {});
    if (arm & 8) wc.Login([](bool) {});
    if (arm & 16) wc.Withdraw("cash_1", [](bool) {});
    if (arm & 32) wc.PushCoins(1, "cash_1", 50.f);
    if (pick & 0x80) {
        pb::host::Deliver({pb::host::kWeChatReceiver, kWeChatMessages[pick % 3], text});
    } else {
        pb::host::Deliver({pb::host::kAdReceiver, kAdMessages[pick % 13], text});
    }
    WeChatContral::ParseHistory(text);
    // The second byte is reused as a number from -100 to 155, so negative values are covered too.
    AdControl::InterstitialDue(text, int32_t(arm) - 100);
    // 0x7F has the top bit clear, so this input has already delivered ad message 127 % 13 = 10,
    // CallBackGetAndroid.
    if (pick == 0x7F) wc.ApplyProfile(text);
    return 0;
}
