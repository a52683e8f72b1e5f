/*
 * Holds two lookup tables, template builders and known sprite paths, and reads text assets from
 * disk. The Register calls fill the tables, which live in one function-local registry that the
 * other calls read. Sprite path strings sit in a separate interned set, so resetting the registry
 * leaves existing SpritePath values readable. Instantiate, LoadSprite and LoadText log an error on
 * failure and return an empty result.
 */
#include "platform/Resources.h"

#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <unordered_set>

#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace pb {
namespace {
struct Registry {
    std::map<std::string, Resources::Builder> templates;
    std::set<std::string> sprites;
};
Registry& R() {
    static Registry r;
    return r;
}
// With is_transparent here and std::equal_to<> beside it, find takes a string_view without
// building a std::string first.
struct KeptHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
// Refuses "", "/x" and "a/../b", even where the ".." would stay inside the folder. Whole
// components are compared, so "a..b" passes.
bool SafeRelative(const std::string& p) {
    if (p.empty() || p[0] == '/') return false;
    std::filesystem::path path(p);
    for (auto& part : path)
        if (part == "..") return false;
    return true;
}
}  // namespace

void Resources::RegisterTemplate(const std::string& path, Builder b) { R().templates[path] = std::move(b); }
bool Resources::HasTemplate(const std::string& path) { return R().templates.count(path) != 0; }

GameObject* Resources::Instantiate(const std::string& path, Transform* parent) {
    auto it = R().templates.find(path);
    if (it == R().templates.end()) {
        log::Error("resource not found: {}", path);
        return nullptr;
    }
    // To the caller, a builder that throws a std::exception looks like a missing template: null
    // and a log line.
    try {
        return it->second(parent);
    } catch (const std::exception& e) {
        log::Error("building {} failed: {}", path, e.what());
        return nullptr;
    }
}

std::vector<std::string> Resources::TemplatePaths() {
    std::vector<std::string> out;
    for (auto& [k, v] : R().templates) out.push_back(k);
    return out;
}

const std::string* SpritePath::Intern(std::string_view path) {
    if (path.empty()) return nullptr;
    // Node-based: a kept string never moves. Locked, as nothing ties sprites to one thread.
    static std::mutex lock;
    static std::unordered_set<std::string, KeptHash, std::equal_to<>> kept;
    std::lock_guard<std::mutex> hold(lock);
    auto it = kept.find(path);
    // No entry is ever erased, so the returned pointer also stays good across ResetForTests.
    if (it == kept.end()) it = kept.emplace(path).first;
    return &*it;
}

const std::string& SpritePath::Empty() {
    static const std::string empty;
    return empty;
}

std::ostream& operator<<(std::ostream& os, const SpritePath& p) { return os << p.str(); }

void Resources::RegisterSprite(const std::string& path) { R().sprites.insert(path); }
bool Resources::HasSprite(const std::string& path) { return R().sprites.count(path) != 0; }

Sprite Resources::LoadSprite(const std::string& path) {
    if (!HasSprite(path)) {
        log::Error("sprite not found: {}", path);
        return {};
    }
    return Sprite{path};
}

std::optional<std::string> Resources::LoadText(const std::string& path) {
    if (!SafeRelative(path)) {
        log::Error("text asset path refused: {}", path);
        return std::nullopt;
    }
    // The first regular file wins. One that exists but cannot be read ends the search instead of
    // falling through to the next extension.
    for (const char* ext : {"", ".json", ".txt"}) {
        auto full = paths::AssetsDir() / (path + ext);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(full, ec)) continue;
        auto r = fs::ReadFile(full, 8ull << 20);
        if (r.ok()) return r.data;
        log::Error("text asset {} cannot be read: {}", full.string(), r.error);
        return std::nullopt;
    }
    log::Error("text asset not found: {}", path);
    return std::nullopt;
}

void Resources::ResetForTests() { R() = Registry{}; }

}  // namespace pb
