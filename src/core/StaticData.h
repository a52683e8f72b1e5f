#pragma once
// Owner of the configuration indexes and of the player record for the whole run. The record is
// written whole: the ledger marks it changed, and Flush writes it once per frame (and at quit).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "config/ConfigApi.h"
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

    // Coalesced saving. A ledger change (money, progress, flags) marks the record dirty and is
    // written at the end of its frame; a change that pays nothing (seconds on line, the
    // once-only analytics list) is batched: written with the next ledger change, or
    // kBatchSeconds after the last write, or at quit and pause.
    static constexpr double kBatchSeconds = 10;
    static constexpr double kRetrySeconds = 1;
    void MarkDirty() { dirty_ = true; }
    void MarkBatched() { batched_ = true; }
    bool Dirty() const { return dirty_; }
    bool BatchedDirty() const { return batched_; }
    // Writes whatever is unsaved (quit, pause, tests).
    bool Flush();
    // The frame's flush at time `now` (seconds, the frame clock): writes a ledger change at once,
    // a batch when it is due; after a failed write it waits kRetrySeconds before trying again.
    bool FlushDue(double now);
    // Writes at once, changed or not.
    bool SaveNow();
    // Successful writes of the save file in this run.
    uint64_t Writes() const { return writes_; }

    // Why the save file at path exists but cannot be read (empty when it can, or is missing):
    // the program checks this before it starts, and refuses to start over such a file.
    static std::string CannotRead(const std::string& path);
    // Set at start when the save file exists but cannot be read (permissions, a folder in its
    // place, an I/O error): the reason. The game must not start over it; nothing writes it.
    const std::string& Unreadable() const { return unreadable_; }
    // What the player is told once after start when the record was replaced or repaired.
    std::string loadNotice;
    static constexpr const char* kReplacedNotice = "存档已损坏，无法读取，已重新开始";
    static constexpr const char* kRepairedNotice = "存档有损坏，已尽量恢复";

private:
    // Loads ArchiveFilePath; a file that cannot be used whole is kept aside first.
    std::shared_ptr<PlayerInfo> LoadArchive();

    bool dirty_ = false;
    bool batched_ = false;
    bool lastSaveFailed_ = false;
    double lastWriteAt_ = 0;
    double lastFailAt_ = -1e9;
    uint64_t writes_ = 0;
    std::string unreadable_;
};
