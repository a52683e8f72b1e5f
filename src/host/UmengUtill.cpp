/*
 * Counts analytics events by name, and separately by name and label, in one shared tally. Each
 * count changes the tally in memory and then queues the whole of it for saving. ForChu loads the
 * stored tally at start-up; it replaces the one in memory, so it belongs before the first count.
 */
#include "host/UmengUtill.h"

#include <limits>

#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Stores.h"

namespace {
void Bump(int32_t& n) {
    if (n < std::numeric_limits<int32_t>::max()) ++n;  // a count never wraps to negative
}

// Accepts whole numbers from 0 to 2147483647; 2147483648, -1 and 3.0 are refused and leave out
// untouched.
bool ReadCount(const nlohmann::json& v, int32_t& out) {
    if (!v.is_number_integer()) return false;
    auto n = v.get<int64_t>();
    if (n < 0 || n > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(n);
    return true;
}
}  // namespace

nlohmann::json UmengSave::ToJson() const {
    nlohmann::json labels = nlohmann::json::object();
    for (const auto& [name, m] : umengKeyLabel) labels[name] = m;
    // An empty tally is still written as an object, the type FromJson requires.
    return {{"umengKey", umengKey.empty() ? nlohmann::json::object() : nlohmann::json(umengKey)},
            {"umengKeyLabel", std::move(labels)}};
}

// Reads entry by entry, so one bad value costs only itself: from a umengKey of {"a": 3, "b": -1}
// it keeps a and reports b. A missing section is no problem and stays empty.
UmengSave UmengSave::FromJson(const nlohmann::json& j, std::vector<std::string>& problems) {
    UmengSave s;
    if (!j.is_object()) {
        problems.push_back("the record is not an object");
        return s;
    }
    if (auto it = j.find("umengKey"); it != j.end()) {
        if (!it->is_object()) {
            problems.push_back("umengKey is not an object");
        } else {
            for (const auto& [name, v] : it->items()) {
                int32_t n = 0;
                if (ReadCount(v, n)) s.umengKey[name] = n;
                else problems.push_back("umengKey." + name + " is not a count");
            }
        }
    }
    if (auto it = j.find("umengKeyLabel"); it != j.end()) {
        if (!it->is_object()) {
            problems.push_back("umengKeyLabel is not an object");
        } else {
            for (const auto& [name, labels] : it->items()) {
                // A name whose labels are not an object is skipped whole, and the names after it
                // are still read.
                if (!labels.is_object()) {
                    problems.push_back("umengKeyLabel." + name + " is not an object");
                    continue;
                }
                for (const auto& [label, v] : labels.items()) {
                    int32_t n = 0;
                    if (ReadCount(v, n)) s.umengKeyLabel[name][label] = n;
                    else problems.push_back("umengKeyLabel." + name + "." + label + " is not a count");
                }
            }
        }
    }
    return s;
}

UmengSave& UmengUtill::umengSave() { return LazyInstance<UmengSave>::Instance(); }

void UmengUtill::SaveUmeng(const std::string& name) {
    auto& m = umengSave().umengKey;
    // The first event inserts 1 and is done; later ones find the entry unchanged and raise it, so
    // the second gives 2.
    auto [it, added] = m.try_emplace(name, 1);
    if (!added) Bump(it->second);
    SaveUmengLocalData();
}

void UmengUtill::SaveUmeng(const std::string& name, const std::string& label) {
    // Creates the label map on a name's first use. The plain count in umengKey is not raised by a
    // labelled event.
    auto& labels = umengSave().umengKeyLabel[name];
    auto [it, added] = labels.try_emplace(label, 1);
    if (!added) Bump(it->second);
    SaveUmengLocalData();
}

void UmengUtill::ForChu() {
    auto j = pb::SaveStore::Load(kStoreId);
    if (!j) return;  // none yet, or unreadable (the store has kept that file aside)
    std::vector<std::string> problems;
    UmengSave s = UmengSave::FromJson(*j, problems);
    if (!problems.empty()) {
        for (const auto& p : problems) pb::log::Error("{}: {}; skipped", kStoreId, p);
        // The next event rewrites the record: keep the original for whoever looks into it.
        pb::fs::KeepAside(pb::paths::DataDir() / "store" / pb::SaveStore::FileName(kStoreId), ".corrupt",
                          "has entries that are not counts");
    }
    // Reached with problems too: the entries that could be read are kept and counting goes on from
    // them.
    umengSave() = std::move(s);
}

// Several events often come in one frame (a won level sends two or three): the tally is written
// once, by the frame's flush.
void UmengUtill::SaveUmengLocalData() { pb::SaveStore::SaveLater(kStoreId, umengSave().ToJson()); }
