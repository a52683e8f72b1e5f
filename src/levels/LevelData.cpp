/*
 * Turns the JSON text of a maze level into a LevelData record and back, and refuses text that
 * breaks the level rules. ReadLevel parses the text, then ReadInto copies it key by key through a
 * Reader, which carries the first error, and at the end checks objects and player against the
 * room's size. WriteLevel builds the same keys in a fixed order, with Num choosing number forms
 * that read back to the same float. A new field therefore needs a line in both ReadInto and
 * WriteLevel. The file functions wrap these two with disk access and logging.
 */
#include "levels/LevelData.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "levels/LevelGrid.h"
#include "levels/LevelTemplates.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "util/UtilApi.h"

namespace pb::maze {
namespace {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// Objects may reach this far past the room's edge before they count as outside it.
constexpr float kOutsideSlack = 0.05f;

// Reading stops at the first fault; the fault's text names the key path.
struct Reader {
    std::string_view file;
    // Empty until the first failure, so Vec can also use it to ask whether anything has failed so
    // far.
    std::string error;

    // Returns false whatever happens, so a check can report and leave in one statement. Later
    // calls keep the first message.
    bool Fail(std::string_view key, std::string_view what) {
        if (error.empty()) error = fmt::format("{}: {}: {}", file, key, what);
        return false;
    }

    // Null means absent, but only a required key also records an error. The pointer leads into the
    // parsed document, so it is good only while that document lives unchanged.
    const json* Get(const json& obj, std::string_view parent, const char* key, bool required) {
        auto it = obj.find(key);
        if (it == obj.end()) {
            if (required) Fail(Join(parent, key), "missing key");
            return nullptr;
        }
        return &*it;
    }

    // "obstaclesList[2]" and "name" give "obstaclesList[2].name"; a top-level key has an empty
    // parent and stands alone.
    static std::string Join(std::string_view parent, std::string_view key) {
        return parent.empty() ? std::string(key) : fmt::format("{}.{}", parent, key);
    }

    bool Float(const json& v, const std::string& key, float& out) {
        if (!v.is_number()) return Fail(key, "expected a number");
        double d = v.get<double>();
        // The range is tested before the cast, because converting a double beyond the float range
        // is undefined. 1e39 is a finite double, yet it is refused here.
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
            return Fail(key, "not a finite number");
        out = static_cast<float>(d);
        return true;
    }

    bool Int(const json& v, const std::string& key, int32_t& out) {
        // The parser stores whole numbers without a minus sign as unsigned, so they are handled
        // first. is_number_integer is true for them too, and get<int64_t> would turn
        // 18446744073709551615 into -1, which would then pass the range test.
        if (v.is_number_unsigned()) {
            auto u = v.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
                return Fail(key, "whole number out of range");
            out = static_cast<int32_t>(u);
            return true;
        }
        // 3.0 is stored as a floating number and is refused, although its value is whole.
        if (!v.is_number_integer()) return Fail(key, "expected a whole number");
        auto i = v.get<int64_t>();
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
            return Fail(key, "whole number out of range");
        out = static_cast<int32_t>(i);
        return true;
    }

    bool Vec(const json& obj, std::string_view parent, const char* key, bool required, Vector3& out) {
        const json* v = Get(obj, parent, key, required);
        // An absent optional vector counts as success and leaves out as it was. A key that is
        // present must hold a full vector, optional or not.
        if (!v) return !required && error.empty();
        return VecValue(*v, Join(parent, key), out);
    }

    bool VecValue(const json& v, const std::string& path, Vector3& out) {
        if (!v.is_object()) return Fail(path, "expected an object with x, y, z");
        // Components are stored as they are read, so after a failure out may mix new and old
        // values; ReadLevel then drops the whole record.
        for (auto [k, dst] : {std::pair{"x", &out.x}, std::pair{"y", &out.y}, std::pair{"z", &out.z}}) {
            const json* c = Get(v, path, k, true);
            if (!c || !Float(*c, Join(path, k), *dst)) return false;
        }
        return true;
    }

    bool Quat(const json& obj, std::string_view parent, const char* key, Quaternion& out) {
        const json* v = Get(obj, parent, key, true);
        if (!v) return false;
        std::string path = Join(parent, key);
        if (!v->is_object()) return Fail(path, "expected an object with x, y, z, w");
        for (auto [k, dst] :
             {std::pair{"x", &out.x}, std::pair{"y", &out.y}, std::pair{"z", &out.z}, std::pair{"w", &out.w}}) {
            const json* c = Get(*v, path, k, true);
            if (!c || !Float(*c, Join(path, k), *dst)) return false;
        }
        // This is the squared length, so the limit of 1e-6 stands for a length of 0.001. A longer
        // rotation is kept as written and is not scaled to length one.
        float n = out.x * out.x + out.y * out.y + out.z * out.z + out.w * out.w;
        if (!(n > 1e-6f)) return Fail(path, "not a rotation (all components zero)");
        return true;
    }

    // One reader serves three record types: the member pointers say which fields of Entry to fill,
    // the key names where the values stand in the JSON. The name is only checked to be a text
    // here; CheckEntries looks it up later.
    template <typename Entry>
    bool List(const json& root, const char* key, const char* pos, const char* rot, const char* scale,
              std::vector<Entry>& out, Vector3 Entry::*p, Quaternion Entry::*r, Vector3 Entry::*s) {
        const json* v = Get(root, "", key, true);
        if (!v) return false;
        if (!v->is_array()) return Fail(key, "expected an array");
        out.reserve(v->size());
        for (size_t i = 0; i < v->size(); ++i) {
            const json& e = (*v)[i];
            std::string path = fmt::format("{}[{}]", key, i);
            if (!e.is_object()) return Fail(path, "expected an object");
            Entry entry;
            if (!Vec(e, path, pos, true, entry.*p) || !Quat(e, path, rot, entry.*r) ||
                !Vec(e, path, scale, true, entry.*s))
                return false;
            const json* n = Get(e, path, "name", true);
            if (!n) return false;
            if (!n->is_string()) return Fail(Join(path, "name"), "expected a text");
            entry.name = n->get<std::string>();
            out.push_back(std::move(entry));
        }
        return true;
    }

    // Both sides pass through here, so a room has at least one tile and at most 64 x 64 = 4096.
    bool Side(const json& root, const char* key, int32_t& out) {
        const json* v = Get(root, "", key, true);
        if (!v || !Int(*v, key, out)) return false;
        if (out < 1 || out > kMaxLevelSide) return Fail(key, fmt::format("must be 1 to {}, is {}", kMaxLevelSide, out));
        return true;
    }

    // The template must exist and belong to the list that names it.
    bool Template(std::string_view path, const std::string& name, LevelList list, const LevelTemplate*& out) {
        // out is null for an unknown name, so a caller may use it only after a true result. The
        // folder serves the messages alone; the decision rests on the template's kind.
        out = FindLevelTemplate(name);
        std::string key = Join(path, "name");
        std::string_view folder = list == LevelList::Dirts  ? "DirtPrefabs/"
                                  : list == LevelList::Cats ? "Cat/"
                                                            : "Prefabs/";
        if (!out) return Fail(key, fmt::format("unknown template \"{}\" (no {}{})", name, folder, name));
        if (ListOf(out->kind) != list) return Fail(key, fmt::format("\"{}\" is not a template of {}", name, folder));
        return true;
    }

    // Tiles are centred on whole coordinates, so a room w tiles wide spans -0.5 to w - 0.5. With w
    // = 8 a box may reach from -0.55 to 7.55, slack included; z follows the same rule with h.
    // Height is not checked.
    bool Inside(std::string_view path, const FloorBox& b, int w, int h) {
        if (b.minX < -0.5f - kOutsideSlack || b.maxX > w - 0.5f + kOutsideSlack || b.minZ < -0.5f - kOutsideSlack ||
            b.maxZ > h - 0.5f + kOutsideSlack)
            return Fail(path, fmt::format("outside the room ({} x {} tiles)", w, h));
        return true;
    }
};

// The name is resolved first because the floor box is worked out from the template together with
// the entry's position, rotation and scale. Stopping at a failed lookup keeps a null template away
// from FloorBoxOf.
template <typename Entry>
bool CheckEntries(Reader& r, const char* key, const std::vector<Entry>& list, LevelList kind, Vector3 Entry::*p,
                  Quaternion Entry::*q, Vector3 Entry::*s, int w, int h) {
    for (size_t i = 0; i < list.size(); ++i) {
        std::string path = fmt::format("{}[{}]", key, i);
        const LevelTemplate* t = nullptr;
        if (!r.Template(path, list[i].name, kind, t)) return false;
        if (!r.Inside(path, FloorBoxOf(*t, list[i].*p, list[i].*q, list[i].*s), w, h)) return false;
    }
    return true;
}

// Keys are looked up in this fixed order, whatever their order in the text, so of two faults the
// one met first here is reported. Keys that are never looked up are ignored. On false, d may be
// half filled.
bool ReadInto(Reader& r, const json& root, LevelData& d) {
    if (!root.is_object()) return r.Fail("(top)", "expected a JSON object");
    // An absent index leaves 0, but a malformed one still fails the whole read.
    if (const json* v = r.Get(root, "", "levelIndex", false); v && !r.Int(*v, "levelIndex", d.levelIndex)) return false;
    if (!r.Vec(root, "", "levelPosition", true, d.levelPosition)) return false;
    if (!r.Side(root, "levelHeight", d.levelHeight) || !r.Side(root, "levelWidth", d.levelWidth)) return false;
    if (!r.List(root, "obstaclesList", "obstaclePosition", "obstacleRotation", "obstacleScale", d.obstaclesList,
                &ObstacleData::obstaclePosition, &ObstacleData::obstacleRotation, &ObstacleData::obstacleScale))
        return false;
    if (!r.List(root, "dirtsList", "dirtPosition", "dirtRotation", "dirtScale", d.dirtsList, &DirtData::dirtPosition,
                &DirtData::dirtRotation, &DirtData::dirtScale))
        return false;
    if (!r.List(root, "catList", "catPosition", "catRotation", "catScale", d.catList, &CatData::catPosition,
                &CatData::catRotation, &CatData::catScale))
        return false;
    if (!r.Vec(root, "", "playerPosition", true, d.playerPosition) ||
        !r.Quat(root, "", "playerRotation", d.playerRotation) ||
        !r.Vec(root, "", "cameraPosition", true, d.cameraPosition) ||
        !r.Quat(root, "", "cameraRotation", d.cameraRotation))
        return false;
    const json* fov = r.Get(root, "", "cameraFieldOfView", true);
    if (!fov || !r.Float(*fov, "cameraFieldOfView", d.cameraFieldOfView)) return false;
    // Both ends are excluded: 0 and 180 are refused, 179.5 passes.
    if (!(d.cameraFieldOfView > 0.f && d.cameraFieldOfView < 180.f))
        return r.Fail("cameraFieldOfView", "must lie between 0 and 180 degrees");
    // Reserved and authoring-only keys: the build never reads them, so they may be absent.
    if (!r.Vec(root, "", "leftWinEffectPosition", false, d.leftWinEffectPosition) ||
        !r.Vec(root, "", "rightWinEffectPosition", false, d.rightWinEffectPosition) ||
        !r.Vec(root, "", "tilesShadowPosition", false, d.tilesShadowPosition) ||
        !r.Vec(root, "", "tilesShadowScale", false, d.tilesShadowScale))
        return false;
    // Without the key the list stays empty. The positions are checked for their form only, not
    // against the room.
    if (const json* v = r.Get(root, "", "cleanTilesPositions", false)) {
        if (!v->is_array()) return r.Fail("cleanTilesPositions", "expected an array");
        for (size_t i = 0; i < v->size(); ++i) {
            Vector3 p;
            if (!r.VecValue((*v)[i], fmt::format("cleanTilesPositions[{}]", i), p)) return false;
            d.cleanTilesPositions.push_back(p);
        }
    }

    int w = d.levelWidth, h = d.levelHeight;
    // By now every key has been read, so a missing or malformed key is reported before any
    // misplaced object.
    if (!CheckEntries(r, "obstaclesList", d.obstaclesList, LevelList::Obstacles, &ObstacleData::obstaclePosition,
                      &ObstacleData::obstacleRotation, &ObstacleData::obstacleScale, w, h) ||
        !CheckEntries(r, "dirtsList", d.dirtsList, LevelList::Dirts, &DirtData::dirtPosition, &DirtData::dirtRotation,
                      &DirtData::dirtScale, w, h) ||
        !CheckEntries(r, "catList", d.catList, LevelList::Cats, &CatData::catPosition, &CatData::catRotation,
                      &CatData::catScale, w, h))
        return false;
    float px = d.playerPosition.x, pz = d.playerPosition.z;
    // Half-open, and without the slack that objects get: in a room 8 wide, x = 7.49 passes and 7.5
    // fails, because that edge already belongs to column 8, one past the last.
    if (px < -0.5f || px >= w - 0.5f || pz < -0.5f || pz >= h - 0.5f)
        return r.Fail("playerPosition", fmt::format("outside the room ({} x {} tiles)", w, h));
    return true;
}

// Floats are written in their shortest form ("0.1", not 0.10000000149011612).
double Num(float v) {
    // The JSON writer prints doubles, and a widened float brings its binary tail along. Reading
    // the float's shortest text as a double drops the tail, and the result still narrows to the
    // same float on reading.
    double d = v;
    std::string text = fmt::format("{}", v);
    if (std::trunc(v) == v && std::fabs(v) >= 1) {
        // A whole number whose full form is no longer than its exponent form is written in full,
        // with its exact value (16777216, not 1.6777216e+07): the files have always held it so.
        std::string digits;
        // Collects the significant digits without sign, point or exponent. Trailing zeros go too,
        // so 1500 counts as "15".
        for (char c : text.substr(0, text.find('e')))
            if (c >= '0' && c <= '9') digits += c;
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
        // 16777216 has 8 digits in full, and 8 <= 8 + 1 + 4, so its exact value is kept. 1e20
        // needs 21 against 1 + 0 + 4 = 5, so it is taken from its short text as 1e20 and not as
        // 100000002004087734272.
        size_t full = fmt::format("{:.0f}", std::fabs(v)).size();
        size_t exponentForm = digits.size() + (digits.size() > 1 ? 1 : 0) + 4;  // "d.ddde+XX"
        if (full <= exponentForm) return d;
    }
    numtext::ReadFloating(text, d);
    return d;
}

ojson Vec(Vector3 v) { return ojson{{"x", Num(v.x)}, {"y", Num(v.y)}, {"z", Num(v.z)}}; }
// ordered_json keeps the order of insertion; plain json would sort the keys and put w ahead of x.
ojson Quat(Quaternion q) { return ojson{{"x", Num(q.x)}, {"y", Num(q.y)}, {"z", Num(q.z)}, {"w", Num(q.w)}}; }

template <typename Entry>
ojson Entries(const std::vector<Entry>& list, const char* pos, const char* rot, const char* scale, Vector3 Entry::*p,
              Quaternion Entry::*q, Vector3 Entry::*s) {
    // A default value would be null, so an empty list would be written as null, which Reader::List
    // refuses.
    ojson a = ojson::array();
    for (const auto& e : list) {
        ojson o;
        o[pos] = Vec(e.*p);
        o[rot] = Quat(e.*q);
        o[scale] = Vec(e.*s);
        o["name"] = e.name;
        a.push_back(std::move(o));
    }
    return a;
}

}  // namespace

LevelReadResult ReadLevel(std::string_view text, std::string_view fileName) {
    LevelReadResult out;
    Reader r{fileName, {}};
    json root;
    try {
        root = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        out.error = fmt::format("{}: not JSON (at byte {})", fileName, e.byte);
        return out;
    } catch (const std::exception& e) {
        // Reached by failures other than syntax, such as 1e400: the library throws out_of_range
        // for a number too large for a double, not parse_error.
        out.error = fmt::format("{}: not JSON ({})", fileName, e.what());
        return out;
    }
    LevelData d;
    try {
        if (!ReadInto(r, root, d)) {
            out.error = r.error;
            return out;
        }
    } catch (const std::exception& e) {  // defensive: the checks above leave nothing to throw
        out.error = fmt::format("{}: unreadable ({})", fileName, e.what());
        return out;
    }
    // The level is set only after every check has passed, so a failed read never hands out a
    // partial record and ok() can rest on the optional alone.
    out.level = std::move(d);
    return out;
}

LevelReadResult ReadLevelFile(const std::filesystem::path& path) {
    LevelReadResult out;
    auto file = fs::ReadFile(path, kMaxLevelFileBytes);
    std::string name = path.string();
    // Each branch that fails leaves a text in out.error, so the one log call below covers file
    // faults and content faults alike.
    switch (file.status) {
        case fs::ReadStatus::Ok: out = ReadLevel(file.data, name); break;
        case fs::ReadStatus::Missing: out.error = fmt::format("{}: no such file", name); break;
        case fs::ReadStatus::TooLarge:
            out.error = fmt::format("{}: larger than {} bytes", name, kMaxLevelFileBytes);
            break;
        default: out.error = fmt::format("{}: cannot be read ({})", name, file.error); break;
    }
    if (!out.ok()) log::Error("关卡文件读取失败 (level file unreadable): {}", out.error);
    return out;
}

// The rules of ReadLevel are not applied here, so a level changed in memory can be written and
// then refused. Reading the text back is the way to test it.
std::string WriteLevel(const LevelData& d) {
    ojson o;
    o["levelIndex"] = d.levelIndex;
    o["levelPosition"] = Vec(d.levelPosition);
    o["levelHeight"] = d.levelHeight;
    o["levelWidth"] = d.levelWidth;
    o["obstaclesList"] =
        Entries(d.obstaclesList, "obstaclePosition", "obstacleRotation", "obstacleScale",
                &ObstacleData::obstaclePosition, &ObstacleData::obstacleRotation, &ObstacleData::obstacleScale);
    o["dirtsList"] = Entries(d.dirtsList, "dirtPosition", "dirtRotation", "dirtScale", &DirtData::dirtPosition,
                             &DirtData::dirtRotation, &DirtData::dirtScale);
    o["catList"] = Entries(d.catList, "catPosition", "catRotation", "catScale", &CatData::catPosition,
                           &CatData::catRotation, &CatData::catScale);
    o["playerPosition"] = Vec(d.playerPosition);
    o["playerRotation"] = Quat(d.playerRotation);
    o["cameraPosition"] = Vec(d.cameraPosition);
    o["cameraRotation"] = Quat(d.cameraRotation);
    o["cameraFieldOfView"] = Num(d.cameraFieldOfView);
    o["leftWinEffectPosition"] = Vec(d.leftWinEffectPosition);
    o["rightWinEffectPosition"] = Vec(d.rightWinEffectPosition);
    o["tilesShadowPosition"] = Vec(d.tilesShadowPosition);
    o["tilesShadowScale"] = Vec(d.tilesShadowScale);
    // An array from the start, as in Entries, so that an empty list gives [] and not null.
    ojson clean = ojson::array();
    for (const auto& p : d.cleanTilesPositions) clean.push_back(Vec(p));
    o["cleanTilesPositions"] = std::move(clean);
    // An indent of -1 keeps the text on one line. The replace handler swaps invalid UTF-8 in a
    // name for U+FFFD, where the default handler would throw.
    return o.dump(-1, ' ', false, ojson::error_handler_t::replace);
}

bool WriteLevelFile(const std::filesystem::path& path, const LevelData& level, std::string* error) {
    if (fs::WriteFileAtomic(path, WriteLevel(level))) return true;
    std::string why = fmt::format("{}: cannot be written", path.string());
    log::Error("关卡文件写入失败 (level file not written): {}", why);
    // error may be null, and it is left untouched on success.
    if (error) *error = why;
    return false;
}

std::string LevelAssetName(int n) { return fmt::format("Level/Level{}", n); }
std::string LevelFileName(int n) { return fmt::format("Level{}.json", n); }

// Accepts just the names LevelFileName gives for 1 to 999999, so a number has one file name:
// "Level12.json" gives 12, while "Level07.json" and "Level0.json" give nothing.
std::optional<int> LevelNumberOfFile(std::string_view name) {
    constexpr std::string_view pre = "Level", post = ".json";
    if (name.size() <= pre.size() + post.size() || !name.starts_with(pre) || !name.ends_with(post)) return std::nullopt;
    std::string_view digits = name.substr(pre.size(), name.size() - pre.size() - post.size());
    // At most six digits keep n within int, so the loop needs no overflow test.
    if (digits.empty() || digits.size() > 6 || digits[0] == '0') return std::nullopt;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Returns 0 for every input, refused or not; a broken round trip shows as a trap.
int FuzzLevelFile(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto first = ReadLevel(text, "fuzz");
    if (!first.ok()) return 0;
    auto again = ReadLevel(WriteLevel(*first.level), "fuzz");
    // Equality compares floats exactly, which works because Reader::Float lets no NaN into a
    // record.
    if (!again.ok() || !(*again.level == *first.level)) __builtin_trap();  // the writer must read back
    auto grid = LevelGrid::Build(*first.level);
    if (!grid.ok()) return 0;
    LevelPlay play(*grid.grid);
    // The low two bits of each byte choose the move, so 7 gives direction 3. At most 64 moves are
    // played, however long the input is.
    for (size_t i = 0; i < size && i < 64; ++i) play.Apply(static_cast<SwipeDirection>(data[i] & 3));
    return 0;
}

}  // namespace pb::maze
