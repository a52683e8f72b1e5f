#pragma once
// Resources by path: object templates (builders registered by the game), sprites (handles by
// path, drawn by the renderer) and text assets (files under the assets folder). A missing path
// is an error line in the log and an empty result, never a crash.
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Object.h"

namespace pb {

// A sprite's path, kept once for the whole run: a sprite is a pointer to copy, and a room of
// thousands of tiles holds no string of its own for its overlays (nothing to free when it goes).
// Reads as a std::string. Paths name assets, so the kept set stays small.
class SpritePath {
public:
    SpritePath() = default;
    SpritePath(std::string_view path) : s_(Intern(path)) {}
    SpritePath(const std::string& path) : s_(Intern(path)) {}
    SpritePath(const char* path) : s_(Intern(path ? std::string_view(path) : std::string_view())) {}

    const std::string& str() const { return s_ ? *s_ : Empty(); }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    bool empty() const { return s_ == nullptr; }
    size_t size() const { return str().size(); }
    const char* c_str() const { return str().c_str(); }

    // One kept string per text: equal paths are the same pointer.
    bool operator==(const SpritePath& o) const { return s_ == o.s_; }
    friend bool operator==(const SpritePath& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const SpritePath& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const SpritePath& a, const char* b) { return b && a.str() == b; }
    friend std::ostream& operator<<(std::ostream& os, const SpritePath& p);

private:
    static const std::string* Intern(std::string_view path);  // null for ""
    static const std::string& Empty();
    const std::string* s_ = nullptr;
};

struct Sprite {
    SpritePath path;  // empty: no sprite
    bool valid() const { return !path.empty(); }
    bool operator==(const Sprite&) const = default;
};

class Resources {
public:
    using Builder = std::function<GameObject*(Transform* parent)>;
    static void RegisterTemplate(const std::string& path, Builder b);
    static bool HasTemplate(const std::string& path);
    // Builds a new object from the template at path under parent; null (and a log line) if none.
    static GameObject* Instantiate(const std::string& path, Transform* parent = nullptr);
    static std::vector<std::string> TemplatePaths();

    static void RegisterSprite(const std::string& path);
    static bool HasSprite(const std::string& path);
    static Sprite LoadSprite(const std::string& path);

    // Text of assets/<path> (tried as given, then with .json and .txt).
    static std::optional<std::string> LoadText(const std::string& path);

    static void ResetForTests();
};

}  // namespace pb
