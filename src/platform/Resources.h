#pragma once
// Resources by path: object templates (builders registered by the game), sprites (handles by
// path, drawn by the renderer) and text assets (files under the assets folder). A missing path
// is an error line in the log and an empty result, never a crash.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Object.h"

namespace pb {

struct Sprite {
    std::string path;  // empty: no sprite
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
