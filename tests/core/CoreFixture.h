#pragma once
// A fresh game core per test: empty singletons and bus, default seams at a fixed time, a
// temporary data folder, a seeded random source and an empty log capture.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/CoreEvents.h"
#include "core/CoreImports.h"
#include "core/EventSystem.h"
#include "core/GameData.h"
#include "core/Singletons.h"
#include "core/StaticData.h"
#include "platform/DateTime.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "support/TempDir.h"

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        singletons::ResetAll();
        EventSystem::ResetForTests();
        CoreImports::Reset();
        CoreEvents::Reset();
        CoreImports::Get().fixedTime = pb::DateTime::Make(2021, 3, 7, 12, 0, 0);
        pb::random::Seed(7);
        pb::fs::SetDurable(false);
        pb::log::ClearCaptured();
        StaticData::Instance().SetDataFolder(dir_.path());
    }
    void TearDown() override {
        singletons::ResetAll();
        EventSystem::ResetForTests();
        CoreImports::Reset();
        CoreEvents::Reset();
        pb::fs::SetDurable(true);
    }

    std::filesystem::path SavePath() const { return dir_.path() / "persistentInfo.json"; }
    std::string ReadSave() const {
        auto r = pb::fs::ReadFile(SavePath());
        return r.ok() ? r.data : std::string();
    }
    void WriteSave(const std::string& text) const { ASSERT_TRUE(pb::fs::WriteFileAtomic(SavePath(), text)); }
    // Names of the files in the data folder, sorted.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Starts the core with a new or loaded record, as the game does.
    PlayerInfo& Start() {
        StaticData::Instance().InitInfo();
        return GameData::Instance().PlayerInfo();
    }

    testing_support::TempDir dir_;
};
