#include "core/StaticData.h"

#include <exception>

#include "core/GameSeams.h"
#include "core/SaveFile.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "util/NumberText.h"

namespace {

enum class LoadKind { Missing, Empty, Bad, Ok };

struct Loaded {
    LoadKind kind = LoadKind::Missing;
    std::shared_ptr<PlayerInfo> record;
    bool lostValues = false;
};

Loaded LoadDetailed(const std::string& path) {
    Loaded l;
    if (path.empty()) return l;
    auto file = pb::fs::ReadFile(path, savefile::kMaxBytes);
    switch (file.status) {
        case pb::fs::ReadStatus::Missing:
            return l;
        case pb::fs::ReadStatus::TooLarge:
        case pb::fs::ReadStatus::Error:
            pb::log::Error("读档错误: {}: {}", path, file.error);
            l.kind = LoadKind::Bad;
            return l;
        case pb::fs::ReadStatus::Ok:
            break;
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
    for (const auto& e : parsed.fieldErrors) pb::log::Warn("读档错误: {}: key {}; the field keeps 0", path, e);
    if (!parsed.unknownKeys.empty())
        pb::log::Info("{}: skipped {} key(s) that are no field of the record, first \"{}\"", path,
                      parsed.unknownKeys.size(), parsed.unknownKeys.front());
    l.kind = LoadKind::Ok;
    l.lostValues = !parsed.fieldErrors.empty();
    l.record = std::make_shared<PlayerInfo>(std::move(parsed.record));
    return l;
}

}  // namespace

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
        if (ok)
            static_cast<ConfigTables&>(*this) = std::move(fresh);
        else
            pb::log::Error("configuration tables not loaded: {}", error);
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
    if (playerInfo && playerInfo->FileVersion == FileVersion) return;
    if (playerInfo) {
        pb::log::Warn("存档版本不一样，重新存档");
        // The old record is not carried over, but its file is kept for whoever wants it back.
        pb::fs::KeepAside(ArchiveFilePath, ".v" + numtext::Shortest(playerInfo->FileVersion),
                          "has another save version");
    }
    float money = static_cast<float>(pb::random::Range(50, 150));
    playerInfo = std::make_shared<PlayerInfo>(PlayerInfo::NewRecord(Seams().localClock(), money));
    dirty_ = false;
    if (!SavePlayerInfo(ArchiveFilePath, *playerInfo)) dirty_ = true;
}

std::shared_ptr<PlayerInfo> StaticData::GetPlayerInfo() {
    if (!playerInfo) playerInfo = LoadArchive();
    return playerInfo;
}

std::shared_ptr<PlayerInfo> StaticData::LoadArchive() {
    Loaded l = LoadDetailed(ArchiveFilePath);
    if (l.kind == LoadKind::Bad) {
        // Whatever replaces it must not destroy the only copy.
        pb::fs::KeepAside(ArchiveFilePath, ".corrupt", "cannot be read as a player record");
        return nullptr;
    }
    if (l.kind == LoadKind::Ok && l.lostValues) {
        // Keep the original bytes, then put the readable rest back at once.
        pb::fs::KeepAside(ArchiveFilePath, ".corrupt", "holds values that could not be read");
        if (!SavePlayerInfo(ArchiveFilePath, *l.record)) dirty_ = true;
    }
    return l.record;
}

std::shared_ptr<PlayerInfo> StaticData::LoadPlayerInfo(const std::string& filePath) {
    return LoadDetailed(filePath).record;
}

bool StaticData::SavePlayerInfo(const std::string& filePath, const PlayerInfo& info) {
    std::string text = savefile::Write(info);
    text += '\n';
    if (filePath.empty() || !pb::fs::WriteFileAtomic(filePath, text)) {
        // Logged once per run of failures; the record stays in memory and the next save retries.
        if (!lastSaveFailed_) pb::log::Error("存档失败: {}", filePath.empty() ? "no data folder set" : filePath);
        lastSaveFailed_ = true;
        return false;
    }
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
    if (ok) dirty_ = false;
    return ok;
}

bool StaticData::Flush() { return dirty_ ? SavePlayerInfo() : true; }

bool StaticData::SaveNow() { return SavePlayerInfo(); }
