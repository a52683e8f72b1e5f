#include "core/StaticData.h"

#include <exception>

#include "core/CoreImports.h"
#include "core/SaveFile.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "util/UtilApi.h"

namespace {

enum class LoadKind { Missing, Empty, Bad, Unreadable, Ok };

struct Loaded {
    LoadKind kind = LoadKind::Missing;
    std::shared_ptr<PlayerInfo> record;
    bool damaged = false;  // read, but not whole: keep the file aside and write what was read
    std::string error;     // why an Unreadable file could not be read
};

Loaded LoadDetailed(const std::string& path) {
    Loaded l;
    if (path.empty()) return l;
    auto file = pb::fs::ReadFile(path, savefile::kMaxBytes);
    switch (file.status) {
        case pb::fs::ReadStatus::Missing: return l;
        case pb::fs::ReadStatus::TooLarge:
            pb::log::Error("读档错误: {}: {}", path, file.error);
            l.kind = LoadKind::Bad;
            return l;
        case pb::fs::ReadStatus::Error:
            // Permissions, a folder in its place, an I/O error: nothing says the content is bad,
            // so nothing may be written over it.
            pb::log::Error("读档错误: {} cannot be read: {}", path, file.error);
            l.kind = LoadKind::Unreadable;
            l.error = file.error;
            return l;
        case pb::fs::ReadStatus::Ok: break;
    }
    auto parsed = savefile::Parse(file.data);
    if (parsed.status == savefile::ParseStatus::Empty) {
        pb::log::Warn("{} is empty; treated as no save", path);
        l.kind = LoadKind::Empty;
        return l;
    }
    if (parsed.status == savefile::ParseStatus::Malformed) {
        pb::log::Error("读档错误: {}: {}", path, parsed.error);
        l.kind = LoadKind::Bad;
        return l;
    }
    // Values the record can never hold are set right, in a record of this layout (another one is
    // replaced whole anyway).
    if (parsed.record.FileVersion == PlayerInfo::kFileVersion) parsed.repairs = savefile::Repair(parsed.record);
    for (const auto& e : parsed.fieldErrors) pb::log::Warn("读档错误: {}: key {}; the field keeps 0", path, e);
    for (const auto& k : parsed.unknownKeys)
        pb::log::Warn("读档错误: {}: key \"{}\" is no field of the record", path, k);
    for (const auto& k : parsed.recovered) pb::log::Warn("读档错误: {}: key {} (one bit differs)", path, k);
    for (const auto& e : parsed.repairs) pb::log::Warn("读档错误: {}: key {}", path, e);
    l.kind = LoadKind::Ok;
    l.damaged = savefile::Damaged(parsed);
    l.record = std::make_shared<PlayerInfo>(std::move(parsed.record));
    return l;
}

}  // namespace

std::string StaticData::CannotRead(const std::string& path) {
    auto file = pb::fs::ReadFile(path, savefile::kMaxBytes);
    if (file.status != pb::fs::ReadStatus::Error) return {};
    return file.error.empty() ? std::string("cannot be read") : file.error;
}

void StaticData::SetDataFolder(const std::filesystem::path& folder) {
    ArchiveFilePath = (folder / kArchiveFileName).string();
}

void StaticData::InitInfo() {
    if (tableLoader) {
        ConfigTables fresh;
        std::string error;
        bool ok = false;
        try {
            ok = tableLoader(fresh, error);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (ok) static_cast<ConfigTables&>(*this) = std::move(fresh);
        else pb::log::Error("configuration tables not loaded: {}", error);
    } else {
        pb::log::Warn("no configuration table loader set; the tables stay empty");
    }
    // The tables and the tally are loaded even when the record is already in memory: skipping
    // them would leave the game without amounts and let the first event overwrite the tally.
    OnInitData();
    if (analyticsLoader) {
        try {
            analyticsLoader();
        } catch (const std::exception& e) {
            pb::log::Error("analytics tally not loaded: {}", e.what());
        }
    }
}

void StaticData::OnInitData() {
    if (!playerInfo) playerInfo = LoadArchive();
    if (!unreadable_.empty()) {
        // The program refuses to start; should anything still read the record, it gets one in
        // memory that is never written over the file.
        if (!playerInfo)
            playerInfo = std::make_shared<PlayerInfo>(PlayerInfo::NewRecord(CoreImports::Get().localClock(), 50.f));
        return;
    }
    if (playerInfo && playerInfo->FileVersion == FileVersion) return;
    if (playerInfo) {
        pb::log::Warn("存档版本不一样，重新存档");
        // The old record is not carried over, but its file is kept for whoever wants it back.
        pb::fs::KeepAside(ArchiveFilePath, ".v" + numtext::Shortest(playerInfo->FileVersion),
                          "has another save version");
        loadNotice = kReplacedNotice;
    }
    float money = static_cast<float>(pb::random::Range(50, 150));
    playerInfo = std::make_shared<PlayerInfo>(PlayerInfo::NewRecord(CoreImports::Get().localClock(), money));
    dirty_ = batched_ = false;
    if (!SavePlayerInfo(ArchiveFilePath, *playerInfo)) dirty_ = true;
}

std::shared_ptr<PlayerInfo> StaticData::GetPlayerInfo() {
    if (!playerInfo) playerInfo = LoadArchive();
    return playerInfo;
}

std::shared_ptr<PlayerInfo> StaticData::LoadArchive() {
    Loaded l = LoadDetailed(ArchiveFilePath);
    if (l.kind == LoadKind::Unreadable) {
        unreadable_ = l.error.empty() ? "cannot be read" : l.error;
        return nullptr;
    }
    if (l.kind == LoadKind::Bad) {
        // Whatever replaces it must not destroy the only copy.
        pb::fs::KeepAside(ArchiveFilePath, ".corrupt", "cannot be read as a player record");
        loadNotice = kReplacedNotice;
        return nullptr;
    }
    if (l.kind == LoadKind::Ok && l.damaged) {
        // Keep the original bytes, then put what could be read back at once.
        pb::fs::KeepAside(ArchiveFilePath, ".corrupt", "is damaged (see the lines above)");
        if (l.record->FileVersion == FileVersion) {
            loadNotice = kRepairedNotice;
            if (!SavePlayerInfo(ArchiveFilePath, *l.record)) MarkDirty();
        }
    }
    return l.record;
}

std::shared_ptr<PlayerInfo> StaticData::LoadPlayerInfo(const std::string& filePath) {
    return LoadDetailed(filePath).record;
}

bool StaticData::SavePlayerInfo(const std::string& filePath, const PlayerInfo& info) {
    if (!unreadable_.empty() && filePath == ArchiveFilePath) {
        pb::log::Error("存档失败: {} could not be read at start; it is not written over", filePath);
        return false;
    }
    std::string text = savefile::Write(info);
    text += '\n';
    if (filePath.empty() || !pb::fs::WriteFileAtomic(filePath, text)) {
        // Logged once per run of failures; the record stays in memory and the next save retries.
        if (!lastSaveFailed_) pb::log::Error("存档失败: {}", filePath.empty() ? "no data folder set" : filePath);
        lastSaveFailed_ = true;
        return false;
    }
    if (filePath == ArchiveFilePath) ++writes_;
    if (lastSaveFailed_) pb::log::Info("{} saved again", filePath);
    lastSaveFailed_ = false;
    return true;
}

bool StaticData::SavePlayerInfo() {
    if (!playerInfo) {
        pb::log::Warn("存档失败: no player record to save");
        return false;
    }
    bool ok = SavePlayerInfo(ArchiveFilePath, *playerInfo);
    if (ok) dirty_ = batched_ = false;
    return ok;
}

bool StaticData::Flush() {
    if (!dirty_ && !batched_) return true;
    return SavePlayerInfo();
}

bool StaticData::FlushDue(double now) {
    bool due = dirty_ || (batched_ && now - lastWriteAt_ >= kBatchSeconds);
    if (!due) return true;
    // After a failed write (a full disk), try again once a second, not every frame.
    if (lastSaveFailed_ && now - lastFailAt_ < kRetrySeconds) return false;
    bool ok = SavePlayerInfo();
    if (ok) lastWriteAt_ = now;
    else lastFailAt_ = now;
    return ok;
}

bool StaticData::SaveNow() { return SavePlayerInfo(); }
