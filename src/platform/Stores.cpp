/*
 * Holds two caches in front of the data folder: records waiting to be written, and the settings
 * map. SaveLater parks a record in memory and FlushPending writes it out, while Load and Has look
 * at the waiting records before the disk. Settings are read from their file on first use, changed
 * in memory, and written by Settings::Save only when marked dirty. Each cache has its own mutex.
 */
#include "platform/Stores.h"

#include <cmath>
#include <mutex>

#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace pb {
namespace {
// 16 MiB, the read limit handed to ReadFile for records and for the settings file.
constexpr uint64_t kMaxRecord = 16ull << 20;

std::filesystem::path StorePath(const std::string& id) { return paths::DataDir() / "store" / SaveStore::FileName(id); }

using Value = std::variant<int, float, std::string>;
struct SettingsState {
    bool loaded = false;
    bool dirty = false;
    std::map<std::string, Value> values;
};
std::mutex g_settingsMu;

// Records waiting for the frame's flush, and when a failed one may be tried again.
struct Pending {
    nlohmann::json value;
    // Zero makes a new record due on the first flush; only a failed write moves it forward.
    double retryAt = 0;
};
std::mutex g_pendingMu;
std::map<std::string, Pending>& PendingWrites() {
    static std::map<std::string, Pending> m;
    return m;
}
constexpr double kRetrySeconds = 1;
SettingsState& S() {
    static SettingsState s;
    return s;
}
std::filesystem::path SettingsPath() { return paths::DataDir() / "settings.json"; }

// The caller must hold g_settingsMu. Later calls return at once, until Reset clears the loaded
// flag.
void LoadSettings(SettingsState& s) {
    if (s.loaded) return;
    // Set before reading, so that a missing or unreadable file is dealt with once and not on every
    // access.
    s.loaded = true;
    s.values.clear();
    auto r = fs::ReadFile(SettingsPath(), kMaxRecord);
    if (r.status == fs::ReadStatus::Missing) return;
    if (!r.ok()) {
        fs::KeepAside(SettingsPath(), ".corrupt", "cannot be read (" + r.error + ")");
        return;
    }
    // With exceptions turned off, bad input comes back as a discarded value, which the next line
    // tests.
    auto j = nlohmann::json::parse(r.data, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        fs::KeepAside(SettingsPath(), ".corrupt", "is not a settings object");
        return;
    }
    bool skipped = false;
    for (auto& [k, v] : j.items()) {
        // Each value is {"i": n} | {"f": x} | {"s": "text"} so the kind survives a round trip.
        if (!v.is_object() || v.size() != 1) {
            log::Warn("settings: skipping malformed value of {}", k);
            skipped = true;
            continue;
        }
        if (v.contains("i") && v["i"].is_number_integer()) {
            s.values[k] = static_cast<int>(v["i"].get<int64_t>());
        } else if (v.contains("f") && v["f"].is_number()) {
            s.values[k] = v["f"].get<float>();
        } else if (v.contains("s") && v["s"].is_string()) {
            s.values[k] = v["s"].get<std::string>();
        } else {
            log::Warn("settings: skipping malformed value of {}", k);
            skipped = true;
        }
    }
    if (skipped) {
        // The file as it was is kept; the values that could be read are written back.
        fs::KeepAside(SettingsPath(), ".corrupt", "has values that cannot be read");
        // Makes the next Settings::Save write a new file from the values that survived.
        s.dirty = true;
    }
}

template <typename T>
T Get(const std::string& key, T def) {
    std::lock_guard lk(g_settingsMu);
    auto& s = S();
    LoadSettings(s);
    auto it = s.values.find(key);
    if (it == s.values.end()) return def;
    // Kinds are not converted: after SetInt of 3, GetFloat on the same key returns its default.
    if (auto* p = std::get_if<T>(&it->second)) return *p;
    return def;
}
template <typename T>
void Set(const std::string& key, T v) {
    std::lock_guard lk(g_settingsMu);
    auto& s = S();
    LoadSettings(s);
    s.values[key] = std::move(v);
    s.dirty = true;
}
}  // namespace

std::string SaveStore::FileName(const std::string& id) {
    std::string out;
    // The unsigned type matters: std::isalnum is undefined for negative char values, which bytes
    // above 127 can be.
    for (unsigned char c : id) {
        if (std::isalnum(c) || c == '_' || c == '-' || c == '.') {
            out += static_cast<char>(c);
        } else {
            // Other bytes become a percent sign and two hex digits, so "a/b" gives "a%2Fb.json".
            // The percent sign is escaped as well: "50%" gives "50%25.json".
            out += fmt::format("%{:02X}", c);
        }
    }
    if (out.empty() || out == "." || out == "..") out = "_" + out;
    return out + ".json";
}

bool SaveStore::Save(const std::string& id, const nlohmann::json& value) {
    {
        std::lock_guard lk(g_pendingMu);
        // An older waiting value must go first, or the next flush would write it over this one.
        PendingWrites().erase(id);
    }
    return fs::WriteFileAtomic(StorePath(id), value.dump());
}

void SaveStore::SaveLater(const std::string& id, nlohmann::json value) {
    std::lock_guard lk(g_pendingMu);
    // An existing entry keeps its retryAt, so a new value arriving after a failed write still
    // waits out the retry delay.
    auto& p = PendingWrites()[id];
    p.value = std::move(value);
}

void SaveStore::FlushPending(double now, bool force) {
    // Due records are taken out under the lock and written after it is released, so slow file work
    // does not block SaveLater or Load.
    std::map<std::string, Pending> due;
    {
        std::lock_guard lk(g_pendingMu);
        for (auto it = PendingWrites().begin(); it != PendingWrites().end();) {
            if (force || now >= it->second.retryAt) {
                // The iterator moves on before extract unlinks its node, which keeps the loop's
                // position valid.
                due.insert(PendingWrites().extract(it++));
            } else {
                ++it;
            }
        }
    }
    for (auto& [id, p] : due) {
        if (fs::WriteFileAtomic(StorePath(id), p.value.dump())) continue;
        // Kept for the next try, unless a newer value came in meanwhile.
        std::lock_guard lk(g_pendingMu);
        p.retryAt = now + kRetrySeconds;
        // try_emplace leaves an existing entry alone, so a value saved during the write wins over
        // the failed one. After a failure at now = 10, the record is due again at 11.
        PendingWrites().try_emplace(id, std::move(p));
    }
}

bool SaveStore::HasPending() {
    std::lock_guard lk(g_pendingMu);
    return !PendingWrites().empty();
}

void SaveStore::ResetPending() {
    std::lock_guard lk(g_pendingMu);
    PendingWrites().clear();
}

std::optional<nlohmann::json> SaveStore::Load(const std::string& id) {
    {
        std::lock_guard lk(g_pendingMu);
        // A waiting value is newer than the file, so it answers first.
        if (auto it = PendingWrites().find(id); it != PendingWrites().end()) return it->second.value;
    }
    auto path = StorePath(id);
    auto r = fs::ReadFile(path, kMaxRecord);
    if (r.status == fs::ReadStatus::Missing) return std::nullopt;
    if (!r.ok()) {
        fs::KeepAside(path, ".corrupt", "cannot be read (" + r.error + ")");
        return std::nullopt;
    }
    auto j = nlohmann::json::parse(r.data, nullptr, false);
    if (j.is_discarded()) {
        fs::KeepAside(path, ".corrupt", "is not JSON");
        return std::nullopt;
    }
    return j;
}

bool SaveStore::Has(const std::string& id) {
    {
        std::lock_guard lk(g_pendingMu);
        if (PendingWrites().count(id)) return true;
    }
    std::error_code ec;
    return std::filesystem::exists(StorePath(id), ec);
}

void SaveStore::KeepAside(const std::string& id, const std::string& why) {
    fs::KeepAside(StorePath(id), ".corrupt", why);
}

void SaveStore::Delete(const std::string& id) {
    {
        std::lock_guard lk(g_pendingMu);
        // Without this the next flush would create the file again.
        PendingWrites().erase(id);
    }
    std::error_code ec;
    std::filesystem::remove(StorePath(id), ec);
}

int Settings::GetInt(const std::string& key, int def) { return Get<int>(key, def); }
float Settings::GetFloat(const std::string& key, float def) { return Get<float>(key, def); }
std::string Settings::GetString(const std::string& key, const std::string& def) { return Get<std::string>(key, def); }
void Settings::SetInt(const std::string& key, int v) { Set<int>(key, v); }
void Settings::SetFloat(const std::string& key, float v) { Set<float>(key, v); }
void Settings::SetString(const std::string& key, const std::string& v) { Set<std::string>(key, v); }

bool Settings::HasKey(const std::string& key) {
    std::lock_guard lk(g_settingsMu);
    auto& s = S();
    LoadSettings(s);
    return s.values.count(key) != 0;
}

void Settings::DeleteKey(const std::string& key) {
    std::lock_guard lk(g_settingsMu);
    auto& s = S();
    LoadSettings(s);
    if (s.values.erase(key)) s.dirty = true;
}

void Settings::DeleteAll() {
    std::lock_guard lk(g_settingsMu);
    auto& s = S();
    // Loading comes first even though the values are dropped: otherwise the next access would read
    // the old file and bring them back.
    LoadSettings(s);
    s.values.clear();
    s.dirty = true;
}

void Settings::Save() {
    std::lock_guard lk(g_settingsMu);
    auto& s = S();
    // A dirty state has been loaded already, since each path that sets the flag loads first, so no
    // load is needed here.
    if (!s.dirty) return;
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : s.values) {
        if (auto* i = std::get_if<int>(&v)) j[k] = {{"i", *i}};
        else if (auto* f = std::get_if<float>(&v)) j[k] = {{"f", std::isfinite(*f) ? *f : 0.f}};
        else j[k] = {{"s", std::get<std::string>(v)}};
    }
    // After a failed write the flag stays set, and the next call tries again.
    if (fs::WriteFileAtomic(SettingsPath(), j.dump())) s.dirty = false;
}

// Unsaved changes are lost here; the next access loads from the current data folder.
void Settings::Reset() {
    std::lock_guard lk(g_settingsMu);
    S() = SettingsState{};
}

}  // namespace pb
