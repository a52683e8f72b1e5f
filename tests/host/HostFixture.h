#pragma once
// A fresh game with the host bridge: the scripted host (unless a test swaps it), the two
// receiver objects, the ledger's reports wired to the host layer and a new player record.
#include <memory>
#include <string>

#include <gtest/gtest.h>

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

class HostTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        script = testing_support::StartScriptedHost();
        StaticData::Instance().SetDataFolder(dataDir());
        WireCoreReports();
        StaticData::Instance().InitInfo();
        script->ClearCalls();
        pb::log::ClearCaptured();
    }
    void TearDown() override {
        GameFixture::TearDown();
        testing_support::StopScriptedHost();
    }

    // No host at all: the desktop development build.
    void UseNoHost() { pb::host::SetTransport(std::make_shared<pb::NoHostTransport>()); }

    // A host answer, delivered as the next frame starts.
    void Answer(const std::string& object, const std::string& method, const std::string& text = {}) {
        script->PostAnswer(object, method, text);
        Frames(1);
    }
    void Ad(const std::string& method, const std::string& text = {}) { Answer(pb::host::kAdReceiver, method, text); }
    // A WeChat answer; then the line's quiet time passes, so the next call has gone out.
    void WeChatOk(const std::string& text) { WeChatAnswer(true, text); }
    void WeChatFail(const std::string& text) { WeChatAnswer(false, text); }
    void WeChatAnswer(bool complete, const std::string& text) {
        Answer(pb::host::kWeChatReceiver, complete ? "OnCompleteCallback" : "OnFaildCallback", text);
        Seconds(WeChat_AndroidHelps::kQuietSeconds);
        Frames(2);
    }

    PlayerInfo& Record() { return GameData::Instance().PlayerInfo(); }
    std::vector<std::string> Methods() const {
        std::vector<std::string> m;
        for (const auto& c : script->Calls()) m.push_back(c.method);
        return m;
    }

    std::shared_ptr<pb::ScriptHostTransport> script;
};
