/*
 * Picks avatar pictures by number, looking in one shared map before loading from resources, and
 * draws digit strings for IDs; a picture loaded on a miss is not put into the map.
 */
#include "daily/RandomAvatar.h"

#include "platform/Log.h"
#include "platform/Random.h"

std::map<int, pb::Sprite>& RandomAvatar::Cache() {
    static std::map<int, pb::Sprite> cache;
    return cache;
}

bool RandomAvatar::AddToCache(int id, pb::Sprite s) {
    auto& c = Cache();
    // A full map still takes an id it already holds, because that replaces a picture and adds
    // none.
    if (c.size() >= kCacheRoom && !c.count(id)) return false;
    c[id] = std::move(s);
    return true;
}

int RandomAvatar::GetAvatarID() { return pb::random::Range(1, kCount + 1); }

pb::Sprite RandomAvatar::GetRandomAvatar() {
    int id = GetAvatarID();
    if (auto it = Cache().find(id); it != Cache().end()) return it->second;
    return pb::Resources::LoadSprite(PathOf(id));
}

pb::Sprite RandomAvatar::GetAvatarOnID(int id) {
    if (auto it = Cache().find(id); it != Cache().end()) return it->second;
    if (pb::Resources::HasSprite(PathOf(id))) return pb::Resources::LoadSprite(PathOf(id));
    return GetRandomAvatar();
}

std::string Random_ID::GetRandomID(int digits, const std::string& haveID) {
    if (digits < 1) {
        if (haveID.empty()) pb::log::Warn("Random_ID: no digits to draw, so no ID other than \"\"");
        return {};
    }
    std::string id;
    // Digits are drawn separately, so leading zeros occur; with one digit and haveID "7", a drawn
    // 7 is thrown away and drawn again.
    do {
        id.clear();
        for (int i = 0; i < digits; ++i) id += static_cast<char>('0' + pb::random::Range(0, 10));
    } while (id == haveID);
    return id;
}
