#pragma once
// Owner of the configuration indexes and of the player record for the whole run. The record is
// written whole: the ledger marks it changed, and Flush writes it once per frame (and at quit).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "config/ConfigRows.h"
#include "core/PlayerInfo.h"
#include "core/Singletons.h"

class StaticData : public Singleton2<StaticData>, public ConfigTables {
public:
    static constexpr const char* kArchiveFileName = "persistentInfo.json";
    static constexpr float FileVersion = PlayerInfo::kFileVersion;

    // The save file in the data folder; empty until SetDataFolder (then nothing is written).
    std::string ArchiveFilePath;
    // The record in memory; empty until loaded or made.
    std::shared_ptr<PlayerInfo> playerInfo;

    // Hooks the start-up code sets before InitInfo: the table store filling the nine indexes
    // (false with a reason when it cannot), and the stored analytics tally (UmengUtill.ForChu).
    std::function<bool(ConfigTables& tables, std::string& error)> tableLoader;
    std::function<void()> analyticsLoader;

    void SetDataFolder(const std::filesystem::path& folder);

    // Start-up: tables, then the record (loaded or made), then the analytics tally.
    void InitInfo();
    // Loads the record or makes a new one (a new one is written at once).
    void OnInitData();
    // The record; loads the file when none is in memory, but never makes one (may be empty).
    std::shared_ptr<PlayerInfo> GetPlayerInfo();

    // Writes playerInfo to ArchiveFilePath now.
    bool SavePlayerInfo();
    // Writes info to filePath now (atomic and durable).
    bool SavePlayerInfo(const std::string& filePath, const PlayerInfo& info);
    // Reads a record; empty for a missing, empty or unreadable file.
    std::shared_ptr<PlayerInfo> LoadPlayerInfo(const std::string& filePath);

    // Coalesced saving: the ledger marks the record changed; Flush writes it if it is.
    void MarkDirty() { dirty_ = true; }
    bool Dirty() const { return dirty_; }
    bool Flush();
    // Writes at once, changed or not.
    bool SaveNow();

private:
    // Loads ArchiveFilePath; a file that cannot be used whole is kept aside first.
    std::shared_ptr<PlayerInfo> LoadArchive();

    bool dirty_ = false;
    bool lastSaveFailed_ = false;
};
