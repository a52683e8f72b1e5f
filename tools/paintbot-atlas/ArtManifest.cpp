/*
 * Turns art.json into a sorted list of validated pictures and collects faults as text instead of
 * throwing or stopping at the first. ReadManifest drives it: ParseManifest judges the JSON alone,
 * then each entry that passed gets its SVG path and goes through CheckSvg, and finally the folder
 * is scanned for SVGs that no entry names. All stages append to the one errors list of the
 * Manifest, and an empty list is what ok() means. An entry with a fault of its own stays out of
 * pictures but keeps its name in listed.
 */
#include "ArtManifest.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

namespace stdfs = std::filesystem;

namespace pb::art {

namespace {

// Pictures larger than this are surely a typo (the reference screen is 720x1280).
constexpr int kMaxSide = 2048;

// Fails only when the file cannot be opened. An empty file gives true and an empty text, which the
// JSON parser then reports.
bool ReadText(const stdfs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// "96", "96px" or "96.0" -> 96; anything else (%, em, missing) fails.
bool ReadLength(const char* text, double& out) {
    std::string s = text ? text : "";
    // A bare "px" becomes empty here and is refused by the next test.
    if (s.ends_with("px")) s.resize(s.size() - 2);
    if (s.empty()) return false;
    // from_chars takes no leading blank or plus sign and stops at the first character it cannot
    // use, so the end test is what refuses "96%" and "96em".
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Only JSON integers pass: 160 is taken, while 160.0 and "160" are refused. On failure out keeps
// its old value.
bool ReadInt(const nlohmann::json& j, int& out) {
    if (!j.is_number_integer()) return false;
    out = j.get<int>();
    return true;
}

}  // namespace

// "panel_2" passes; "2_panel", "panel_" and "panel__2" do not. With neither dot nor slash allowed,
// folder / (name + ".svg") always lies directly in the art folder. The empty test must come first,
// since front() and back() need a character.
bool IsArtName(const std::string& name) {
    if (name.empty() || name.front() < 'a' || name.front() > 'z' || name.back() == '_') return false;
    char prev = 0;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok || (c == '_' && prev == '_')) return false;
        prev = c;
    }
    return true;
}

// Faults in the document as a whole return at once, with no pictures. Faults in one entry skip
// just that entry, so a single run reports the faults of many.
Manifest ParseManifest(const std::string& text, const std::string& file) {
    Manifest m;
    auto fault = [&](const std::string& what) { m.errors.push_back(fmt::format("{}: {}", file, what)); };
    nlohmann::json j;
    try {
        // Duplicate names would silently keep the last entry: refuse them.
        std::vector<std::set<std::string>> keys;
        std::string dup;
        // One set of names per object still open: pushed at its start, popped at its end. The same
        // key may therefore recur in different objects, such as "size" in each picture, but not
        // twice in one. Only the first duplicate is kept for the message.
        j = nlohmann::json::parse(text, [&](int depth, nlohmann::json::parse_event_t ev, nlohmann::json& v) {
            using E = nlohmann::json::parse_event_t;
            if (ev == E::object_start) keys.emplace_back();
            else if (ev == E::object_end) keys.pop_back();
            else if (ev == E::key && !keys.empty() && !keys.back().insert(v.get<std::string>()).second && dup.empty())
                dup = v.get<std::string>();
            (void)depth;
            // True keeps the value; false would make the parser discard it.
            return true;
        });
        if (!dup.empty()) {
            fault(fmt::format("\"{}\" is listed twice", dup));
            return m;
        }
    } catch (const nlohmann::json::exception& e) {
        fault(fmt::format("not valid JSON ({})", e.what()));
        return m;
    }
    // The order matters: j is not const, so j["pictures"] would throw on a non-object and insert a
    // null where the key is missing.
    if (!j.is_object() || !j.contains("pictures") || !j["pictures"].is_object()) {
        fault("expected an object with \"pictures\": {name: {\"size\": [w, h]}}");
        return m;
    }
    // Keys that start with an underscore are ignored here and inside entries, which leaves room
    // for notes in the JSON.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "pictures" && !it.key().starts_with("_")) fault(fmt::format("unknown key \"{}\"", it.key()));
    for (const auto& item : j["pictures"].items()) {
        // Named, not bound: clang 14 (the fuzz build) cannot capture a structured binding.
        const std::string& name = item.key();
        const auto& e = item.value();
        auto bad = [&](const std::string& what) { fault(fmt::format("{}: {}", name, what)); };
        // Recorded before any check, so the SVG of a faulty entry is not reported a second time as
        // unlisted.
        m.listed.push_back(name);
        if (!IsArtName(name)) {
            bad("names are lower_snake_case (a-z, 0-9, single underscores)");
            continue;
        }
        if (!e.is_object()) {
            bad("expected {\"size\": [w, h]}");
            continue;
        }
        Picture p;
        p.name = name;
        // Faults that leave the numbers usable clear this flag and let the checks go on; those
        // that leave nothing to check use continue.
        bool good = true;
        for (const auto& [k, v] : e.items())
            if (k != "size" && k != "slice" && !k.starts_with("_")) {
                bad(fmt::format("unknown key \"{}\"", k));
                good = false;
            }
        // e is const, and operator[] on a const object must not be given a missing key, hence
        // contains() first.
        const auto* size = e.contains("size") ? &e["size"] : nullptr;
        if (!size || !size->is_array() || size->size() != 2 || !ReadInt((*size)[0], p.w) || !ReadInt((*size)[1], p.h)) {
            bad("\"size\" must be [w, h] in whole pixels");
            continue;
        }
        if (p.w < 1 || p.h < 1 || p.w > kMaxSide || p.h > kMaxSide) {
            bad(fmt::format("size {}x{} is outside 1..{}", p.w, p.h, kMaxSide));
            good = false;
        }
        if (e.contains("slice")) {
            const auto& s = e["slice"];
            Insets& in = p.slice;
            if (!s.is_array() || s.size() != 4 || !ReadInt(s[0], in.left) || !ReadInt(s[1], in.top) ||
                !ReadInt(s[2], in.right) || !ReadInt(s[3], in.bottom)) {
                bad("\"slice\" must be [left, top, right, bottom] in whole pixels");
                continue;
            }
            p.sliced = true;
            // The opposite insets together must leave at least one pixel between them. With 48 on
            // the left and right, a width of 160 leaves 64, while a width of 96 leaves 0 and is
            // refused.
            if (in.left < 0 || in.top < 0 || in.right < 0 || in.bottom < 0 || !in.Any()) {
                bad("slice insets must be zero or more, and not all zero");
                good = false;
            } else if (in.left + in.right >= p.w || in.top + in.bottom >= p.h) {
                bad(fmt::format("slice {},{},{},{} leaves no centre in {}x{}", in.left, in.top, in.right, in.bottom,
                                p.w, p.h));
                good = false;
            }
        }
        if (good) m.pictures.push_back(std::move(p));
    }
    std::sort(m.pictures.begin(), m.pictures.end(), [](const Picture& a, const Picture& b) { return a.name < b.name; });
    return m;
}

// Needs p.svg to be set, which ParseManifest does not do. The first three faults end the check,
// since nothing after them could be read; a wrong size does not, so one file can yield two faults.
void CheckSvg(const Picture& p, std::vector<std::string>& errors) {
    auto fault = [&](const std::string& what) { errors.push_back(fmt::format("{}: {}", p.svg.string(), what)); };
    pugi::xml_document doc;
    auto r = doc.load_file(p.svg.c_str());
    if (!r) {
        fault(fmt::format("not well-formed XML ({} at byte {})", r.description(), r.offset));
        return;
    }
    auto root = doc.document_element();
    if (std::string_view(root.name()) != "svg") {
        fault("the root element is not <svg>");
        return;
    }
    double w = 0, h = 0;
    // A missing attribute reads as an empty string in pugixml, so ReadLength refuses it too.
    if (!ReadLength(root.attribute("width").value(), w) || !ReadLength(root.attribute("height").value(), h)) {
        fault("the <svg> root needs width and height in pixels");
        return;
    }
    // Compared as doubles without rounding: a width of "96.5" is a fault against 96.
    if (w != p.w || h != p.h) fault(fmt::format("drawn at {}x{} but art.json says {}x{}", w, h, p.w, p.h));
    // librsvg leaves out any element whose filter uses feDropShadow, without a word.
    if (auto n = root.find_node([](pugi::xml_node x) { return std::string_view(x.name()) == "feDropShadow"; }))
        fault("uses feDropShadow, which the rasterizer drops (blur + offset + flood + composite + merge instead)");
}

Manifest ReadManifest(const stdfs::path& folder) {
    stdfs::path file = folder / "art.json";
    std::string text;
    if (!ReadText(file, text)) {
        Manifest m;
        m.errors.push_back(fmt::format("{}: cannot be read", file.string()));
        return m;
    }
    Manifest m = ParseManifest(text, file.string());
    // Built from listed, not from pictures, so that refused entries also count as named.
    std::set<std::string> listed(m.listed.begin(), m.listed.end());
    for (auto& p : m.pictures) {
        p.svg = folder / (p.name + ".svg");
        if (!stdfs::is_regular_file(p.svg)) {
            m.errors.push_back(
                fmt::format("{}: {} has no picture {}", file.string(), p.name, p.svg.filename().string()));
            continue;
        }
        CheckSvg(p, m.errors);
    }
    // A directory is walked in no particular order; sorting keeps the report the same from run to
    // run. With the error_code, a folder that cannot be opened counts as empty.
    std::vector<std::string> strays;
    std::error_code ec;
    for (const auto& entry : stdfs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".svg" && !listed.count(entry.path().stem().string()))
            strays.push_back(entry.path().string());
    std::sort(strays.begin(), strays.end());
    for (const auto& s : strays) m.errors.push_back(fmt::format("{}: not listed in {}", s, file.string()));
    return m;
}

}  // namespace pb::art
