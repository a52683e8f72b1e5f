/*
 * Prepares shared state before each daily test and puts it back afterwards, so that tests do not
 * see each other's seams, cached avatars or highlight. Calls leaving the daily code land in
 * events, hb and tips, which tests read or clear as they go. SetUp depends on its order: seams are
 * reset before being replaced, and the clock is set before the data is loaded.
 */
#pragma once
// A fresh game world with a player record, default daily seams that record what the panels
// ask for, and the server clock at a settable time.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/CoreImports.h"
#include "core/GameData.h"
#include "core/StaticData.h"
#include "daily/DailyApi.h"
#include "daily/Lottery.h"
#include "daily/RandomAvatar.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "support/GameFixture.h"

class DailyTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        DailyImports::Reset();
        pb::fs::SetDurable(false);
        // The date is fixed before InitValues, whose daily reset depends on the day.
        At(2026, 1, 5, 10, 0);
        StaticData::Instance().SetDataFolder(dataDir());
        StaticData::Instance().InitInfo();
        GameData::Instance().InitValues();
        CoreImports::Get().umStatistics = [this](const std::string& n, const std::string& p) {
            events.push_back({n, p});
        };
        DailyImports::Get().showTwoPanelHB = [this](const std::string& kind, const std::string& source) {
            hb.push_back({kind, source});
        };
        DailyImports::Get().showPaidHB = [this](const std::string& kind, const std::string& source, float, float) {
            hb.push_back({kind, source});
        };
        DailyImports::Get().showTip = [this](const std::string& t) { tips.push_back(t); };
        RandomAvatar::Cache().clear();
        // Cleared last, so that messages logged during set-up do not count in a test's own log
        // checks.
        pb::log::ClearCaptured();
    }
    void TearDown() override {
        LotteryExtension::LotteryAni::Stop();
        // Follows Stop, since a run still going could set the property again after it was emptied.
        LotteryExtension::LotteryAni::mLunboingTrans().SetValue(nullptr);
        RandomAvatar::Cache().clear();
        DailyImports::Reset();
        GameFixture::TearDown();
        pb::fs::SetDurable(true);
    }

    static void At(int y, int mo, int d, int h, int mi) {
        CoreImports::Get().fixedTime = pb::DateTime::Make(y, mo, d, h, mi, 0);
    }
    static PlayerInfo& Rec() { return GameData::Instance().PlayerInfo(); }
    int Count(const std::string& name) const {
        int n = 0;
        // The comparison binds before the addition, so each matching event adds 1.
        for (auto& e : events) n += e.first == name;
        return n;
    }

    std::vector<std::pair<std::string, std::string>> events, hb;
    std::vector<std::string> tips;
};
