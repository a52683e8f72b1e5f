#include "maze/LevelPaidMark.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/CoreApi.h"
#include "platform/Log.h"
#include "platform/Stores.h"

namespace level_paid {
namespace {
using nlohmann::json;

// The record's identity: its making moment, to the second (the save file keeps seconds).
int64_t RecordId(const PlayerInfo& p) { return p.RegisterTime.Ticks() / pb::TimeSpan::kTicksPerSecond; }

bool Names(const json& mark, const PlayerInfo& p) {
    if (!mark.is_object()) return false;
    auto rec = mark.find("record"), level = mark.find("levelindex");
    return rec != mark.end() && rec->is_number_integer() && rec->get<int64_t>() == RecordId(p) && level != mark.end() &&
           level->is_number_integer() && level->get<int64_t>() == p.levelindex;
}

float Number(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<float>() : 0.f;
}
bool Flag(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_boolean() && it->get<bool>();
}
}  // namespace

void Note(float hb, float hbFill, bool levelUp, bool newPeople) {
    const PlayerInfo& p = GameData::Instance().PlayerInfo();
    json mark = pb::SaveStore::Load(kStoreId).value_or(json());
    if (!Names(mark, p)) mark = {{"record", RecordId(p)}, {"levelindex", p.levelindex}, {"credits", json::array()}};
    if (!mark["credits"].is_array()) mark["credits"] = json::array();
    // A credit that cannot raise the balance cannot be told apart later; it counts as written.
    const bool raises = std::isfinite(hb) && hb > 0 && p.hB + hb > p.hB;
    mark["credits"].push_back({{"hb", hb},
                               {"hbFill", hbFill},
                               {"balanceBefore", p.hB},
                               {"raises", raises},
                               {"levelUp", levelUp},
                               {"newPeople", newPeople}});
    if (!pb::SaveStore::Save(kStoreId, mark))
        pb::log::Error("the paid mark of level {} could not be saved; a restart now could pay it again", p.levelindex);
}

bool PaidFor(const PlayerInfo& p) {
    auto mark = pb::SaveStore::Load(kStoreId);
    return mark && Names(*mark, p);
}

bool ResumeAtStart() {
    auto& gd = GameData::Instance();
    PlayerInfo& p = gd.PlayerInfo();
    auto mark = pb::SaveStore::Load(kStoreId);
    if (!mark || !Names(*mark, p)) return false;
    // Every credit is judged against the balance as the record was written.
    const float written = p.hB;
    const auto credits = mark->value("credits", json::array());
    for (const json& c : credits.is_array() ? credits : json::array()) {
        if (!c.is_object() || !Flag(c, "raises") || written > Number(c, "balanceBefore")) continue;
        const float hb = Number(c, "hb"), fill = Number(c, "hbFill");
        pb::log::Warn(
            "level {} paid {:.2f} yuan and {:.2f}% before the game stopped, and the record missed it: "
            "credited now",
            p.levelindex, hb, fill);
        gd.AddHB(hb);
        gd.AddHBfill(fill);
        if (Flag(c, "levelUp")) gd.HbLevelFill(1);
        if (Flag(c, "newPeople")) gd.SetNewPeople();
    }
    pb::log::Info("level {} was paid before the game stopped; going on at the next level", p.levelindex);
    // As the reward panel leaves a won level: the next level, and the level bar emptied when
    // the fifth level of a group begins.
    gd.AddLevel();
    if (p.levelindex % 5 == 0) gd.InitPassLevelHB();
    return true;
}

}  // namespace level_paid
