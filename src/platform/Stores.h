#pragma once
// The two small stores of the data folder, both written atomically and durably:
//  - the save store: whole objects (JSON) under an identifier, one file each under store/;
//  - the settings store: int, float and text values by key, in settings.json.
// A record that cannot be read is kept aside under a .corrupt name and reads as absent.
#include <map>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

namespace pb {

class SaveStore {
public:
    // Writes at once (and drops a write of id waiting for the frame's flush).
    static bool Save(const std::string& id, const nlohmann::json& value);
    // Keeps value as id's next write; the frame's flush writes it once, however many calls came
    // in the frame. Load sees it at once.
    static void SaveLater(const std::string& id, nlohmann::json value);
    // Writes the waiting records. A write that fails stays waiting and is tried again on a
    // flush at least a second later (now: seconds of the frame clock); force tries at once.
    static void FlushPending(double now, bool force = false);
    static bool HasPending();
    static std::optional<nlohmann::json> Load(const std::string& id);
    static bool Has(const std::string& id);
    static void Delete(const std::string& id);
    // Forgets waiting writes (a new data folder).
    static void ResetPending();
    // Moves the record's file aside under a .corrupt name (a loader that cannot use it calls this
    // before anything writes over it).
    static void KeepAside(const std::string& id, const std::string& why);
    // The file that holds id (identifiers are made safe as file names).
    static std::string FileName(const std::string& id);
};

class Settings {
public:
    static int GetInt(const std::string& key, int def = 0);
    static float GetFloat(const std::string& key, float def = 0);
    static std::string GetString(const std::string& key, const std::string& def = {});
    static void SetInt(const std::string& key, int v);
    static void SetFloat(const std::string& key, float v);
    static void SetString(const std::string& key, const std::string& v);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes settings.json when something changed (the frame loop calls it every frame).
    static void Save();
    // Forgets the cached values (a new data folder).
    static void Reset();
};

}  // namespace pb
