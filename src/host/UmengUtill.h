#pragma once
// The local analytics tally: every event sent is counted here and the whole tally is stored in
// the save store under "UmengSave.dat" after each one, with or without a host.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/CoreApi.h"

struct UmengSave {
    std::map<std::string, int32_t> umengKey;                              // events without a label
    std::map<std::string, std::map<std::string, int32_t>> umengKeyLabel;  // name -> label -> count

    nlohmann::json ToJson() const;
    // Reads what it can; every entry it cannot use is named in problems.
    static UmengSave FromJson(const nlohmann::json& j, std::vector<std::string>& problems);
    bool operator==(const UmengSave&) const = default;
};

class UmengUtill : public Singleton<UmengUtill> {
public:
    static constexpr const char* kStoreId = "UmengSave.dat";

    // The tally of this run (empty until ForChu loads the stored one).
    static UmengSave& umengSave();

    static void SaveUmeng(const std::string& name);
    static void SaveUmeng(const std::string& name, const std::string& label);
    // At start: the stored tally, when there is one, becomes the tally.
    static void ForChu();
    static void SaveUmengLocalData();
};
