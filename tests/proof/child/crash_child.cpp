// A save-heavy run of the game's own code for the crash suite. Each step credits a red envelope
// and a progress gain, counts a watched video and an on-line second, stamps the step number into
// the player record and into every store record and the settings, lets one frame flush the
// record and the settings, and then says so on standard output:
//   CRASH LOADED record=N umeng=N reckon=N countdown=N signin=N wechat=N settings=N
//   CRASH PLAN N <the record's text as this step will write it>
//   CRASH SAVED N
// The suite kills it at random moments and checks what is on disk against what it said.
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

#include "GameOptions.h"
#include "GameRun.h"
#include "core/GameData.h"
#include "core/SaveFile.h"
#include "core/StaticData.h"
#include "host/UmengUtill.h"
#include "host/WeChatContral.h"
#include "platform/Stores.h"
#include "proof/CrashProtocol.h"
#include "time/CountDown.h"
#include "time/ReckonTime.h"
#include "time/SignIn.h"

namespace {

// Unbuffered: a line is either wholly in the pipe before the kill or not at all.
void Say(const std::string& line) {
    std::string s = "CRASH " + line + "\n";
    const char* p = s.data();
    size_t left = s.size();
    while (left > 0) {
        ssize_t n = ::write(1, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::_Exit(3);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

long ArgLong(int argc, char** argv, std::string_view name, long def) {
    for (int i = 1; i + 1 < argc; ++i)
        if (name == argv[i]) return std::strtol(argv[i + 1], nullptr, 10);
    return def;
}
std::string ArgText(int argc, char** argv, std::string_view name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (name == argv[i]) return argv[i + 1];
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    std::string dataDir = ArgText(argc, argv, "--data-dir");
    if (dataDir.empty()) {
        Say("FAILED no --data-dir");
        return 2;
    }
    long next = ArgLong(argc, argv, "--next", 1);
    long steps = ArgLong(argc, argv, "--steps", -1);  // -1: until killed

    GameOptions o;
    o.headless = true;
    o.dataDir = dataDir;
    o.assetsDir = PAINTBOT_CRASH_ASSETS;
    o.now = crashproto::DeviceStart();
    o.seed = static_cast<uint64_t>(ArgLong(argc, argv, "--seed", 1)) * 1000003u + static_cast<uint64_t>(next);
    GameRun run(o);
    if (!run.Start()) {
        Say("FAILED the game did not start");
        return 1;
    }

    // The stores, read by their own loaders as the game does at start.
    UmengUtill::ForChu();
    ReckonTime::LoadData();
    auto& countdowns = CountDownMgr::Instance();
    SignIn::LoadData();
    auto& wechat = WeChatContral::Instance();
    wechat.LoadLocalUserData();
    auto& record = GameData::Instance().PlayerInfo();

    crashproto::Seqs loaded;
    loaded.record = record.timeNum;
    {
        auto& m = UmengUtill::umengSave().umengKey;
        auto it = m.find(crashproto::kUmengKey);
        loaded.umeng = it == m.end() ? 0 : it->second;
    }
    loaded.reckon = ReckonTime::RunTime() ? ReckonTime::RunTime()->Seconds : -1;
    {
        auto& m = countdowns.mCountDown.mDic_Type_Seconds;
        auto it = m.find(CountDownType::AttackFull);
        loaded.countdown = it == m.end() ? 0 : it->second.AllSeconds;
    }
    loaded.signin = crashproto::SigninSeq(SignIn::mSignInfoData().IsSetedStartTime, SignIn::mSignInfoData().StartTime);
    loaded.wechat = crashproto::WechatSeq(wechat.UserName.Value());
    loaded.settings = pb::Settings::GetInt(crashproto::kSettingsKey, 0);
    Say("LOADED " + loaded.Text());

    auto& gd = GameData::Instance();
    for (long seq = next; steps < 0 || seq < next + steps; ++seq) {
        // The ledger's own operations, as an award, a task and an on-line second make them.
        float amount = gd.RandomSmallHB();
        if (amount > 0) gd.AddHB(amount);
        gd.AddHBfill(gd.RandomHbFill());
        gd.AddDayTaskNum(DayTaskType::Vedio);
        gd.StartLogTime();
        record.timeNum = static_cast<int32_t>(seq);
        gd.Save();
        std::string planned = savefile::Write(record);
        Say("PLAN " + std::to_string(seq) + " " + planned);

        bool ok = true;
        UmengUtill::umengSave().umengKey[crashproto::kUmengKey] = static_cast<int32_t>(seq - 1);
        UmengUtill::SaveUmeng(crashproto::kUmengKey);
        ReckonTime::RunTime() = RunTimeAttribute{crashproto::DeviceStart(), static_cast<int32_t>(seq)};
        ReckonTime::SaveData();
        countdowns.mCountDown.mDic_Type_Seconds[CountDownType::AttackFull] =
            CountDownAttribute{crashproto::DeviceStart(), static_cast<int32_t>(seq)};
        countdowns.Save();
        SignIn::mSignInfoData().IsSetedStartTime = true;
        SignIn::mSignInfoData().StartTime = crashproto::SigninDate(seq);
        SignIn::SaveData();
        wechat.UserName.SetValue(crashproto::WechatName(seq));
        wechat.SaveLocalUserData();
        pb::Settings::SetInt(crashproto::kSettingsKey, static_cast<int>(seq));
        // The frame's flush step writes the record and the settings. The game's own frames are
        // not run here: its level flow and on-line counter would change the record on their own.
        run.engine().FlushNow();
        if (StaticData::Instance().Dirty()) ok = false;
        if (savefile::Write(record) != planned) {
            Say("FAILED the record changed during the frame of step " + std::to_string(seq));
            return 1;
        }
        if (!ok) {
            Say("FAILED step " + std::to_string(seq) + " was not saved");
            return 1;
        }
        Say("SAVED " + std::to_string(seq));
    }
    return 0;
}
