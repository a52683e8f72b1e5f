#pragma once
// A fresh game with the shipped tables, the scripted host, the ledger wired to the bridge and the
// five withdrawal panels built from their layouts and registered with the UI manager. Tips are
// collected instead of shown.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameWiring.h"
#include "Wire.h"
#include "core/CoreImports.h"
#include "core/GameData.h"
#include "core/StaticData.h"
#include "host/AndroidHelper.h"
#include "host/HostImports.h"
#include "host/WeChat_AndroidHelps.h"
#include "platform/FileIO.h"
#include "platform/Host.h"
#include "platform/Log.h"
#include "support/GameFixture.h"
#include "support/ScriptedHost.h"
#include "ui/UIManager.h"
#include "withdrawal/CashInfoPanel.h"
#include "withdrawal/CashPanel.h"
#include "withdrawal/NewPeopleCashPanel.h"
#include "withdrawal/WithdrawalApi.h"
#include "withdrawal/WithdrawalPanels.h"
#include "withdrawal/YaSuiPanel.h"

class WithdrawalTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        script = testing_support::StartScriptedHost();
        auto& sd = StaticData::Instance();
        sd.SetDataFolder(dataDir());
        // The workbook is read once per test program; later tests reuse its indexes.
        static std::optional<ConfigTables> tables;
        if (!tables) {
            std::string err;
            ASSERT_TRUE(LoadGameTables(PAINTBOT_BUILD_WORKBOOK, err)) << err;
        } else {
            sd.tableLoader = [](ConfigTables& t, std::string&) {
                t = *tables;
                return true;
            };
        }
        WireCoreReports();
        sd.InitInfo();
        if (!tables) tables = static_cast<const ConfigTables&>(sd);
        ASSERT_FALSE(sd.unlockDic.empty());
        WithdrawalImports::Get().showTip = [this](const std::string& t) { tips.push_back(t); };
        WithdrawalImports::Get().testControls = testControls;
        canvas = engine().CreateObject("Canvas");
        auto panels = withdrawal::BuildPanels(&canvas->transform());
        ASSERT_EQ(panels.size(), 5u) << "every layout builds";
        ASSERT_TRUE(withdrawal::RegisterWithManager(panels));
        script->ClearCalls();
        pb::log::ClearCaptured();
    }
    void TearDown() override {
        GameFixture::TearDown();
        testing_support::StopScriptedHost();
    }

    template <typename T>
    T& Panel() {
        T* p = UIManager::Instance().GetBase<T>();
        EXPECT_NE(p, nullptr);
        return *p;
    }
    // A tap: false when the button is hidden or not interactable.
    static bool Tap(pb::Button* b) { return b && b->Click(); }
    // A button's label.
    static std::string Label(const pb::Button* b) {
        const auto* t = b ? b->gameObject()->GetComponentInChildren<pb::Text>(true) : nullptr;
        return t ? t->text : std::string();
    }
    static bool Shown(const pb::Component* c) { return c && c->gameObject()->activeInHierarchy(); }
    static bool Shown(const pb::GameObject* g) { return g && g->activeInHierarchy(); }

    void Answer(const std::string& object, const std::string& method, const std::string& text = {}) {
        script->PostAnswer(object, method, text);
        Frames(1);
    }
    void VideoWatched() { Answer(pb::host::kAdReceiver, "AdCompleteCallbackAdd"); }
    // A WeChat answer; then the line's quiet time passes, so the next call has gone out.
    void WeChatOk(const std::string& text = "1") { WeChatAnswer(true, text); }
    void WeChatFail(const std::string& text = "0") { WeChatAnswer(false, text); }
    void WeChatAnswer(bool complete, const std::string& text) {
        Answer(pb::host::kWeChatReceiver, complete ? "OnCompleteCallback" : "OnFaildCallback", text);
        Seconds(WeChat_AndroidHelps::kQuietSeconds);
        Frames(2);
    }
    // The login's two answers: the profile, then the withdrawal history.
    void LoginAnswered() {
        WeChatOk("玩家#http://127.0.0.1/a.png#");
        WeChatOk("{}");
    }
    // The host answers the progress pushes at the head of the line, one at a time.
    void AnswerPushes() {
        for (int guard = 0; guard < 64; ++guard) {
            const auto* out = WeChat_AndroidHelps::InFlight();
            if (!out || out->method != "hbCoin") break;
            WeChatOk("0");
        }
    }
    size_t CallCount(const std::string& method) const { return script->CallsOf(method).size(); }
    std::string LastArg(const std::string& method) const {
        auto calls = script->CallsOf(method);
        if (calls.empty() || calls.back().args.empty()) return {};
        const auto* s = std::get_if<std::string>(&calls.back().args[0]);
        return s ? *s : std::string();
    }
    std::string LastTip() const { return tips.empty() ? std::string() : tips.back(); }
    bool EventSent(const std::string& name, const std::string& label) const {
        for (const auto& c : script->CallsOf("umengOnEvent")) {
            if (c.args.size() < 2) continue;
            const auto* n = std::get_if<std::string>(&c.args[0]);
            const auto* l = std::get_if<std::string>(&c.args[1]);
            if (n && l && *n == name && *l == label) return true;
        }
        return false;
    }

    PlayerInfo& Record() { return GameData::Instance().PlayerInfo(); }

    // The panels' test controls, as a --dev run has them; set by a fixture's constructor.
    bool testControls = false;
    std::shared_ptr<pb::ScriptHostTransport> script;
    pb::GameObject* canvas = nullptr;
    std::vector<std::string> tips;
};
