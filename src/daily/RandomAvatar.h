#pragma once
// Avatar pictures "Avatar/1" to "Avatar/20" for generated players, and random digit IDs.
#include <map>
#include <string>

#include "platform/Resources.h"

class RandomAvatar {
public:
    static constexpr int kCount = 20;
    static constexpr size_t kCacheRoom = 50;

    // 1 to 20.
    static int GetAvatarID();
    // A random avatar: from the cache when held, else loaded by path.
    static pb::Sprite GetRandomAvatar();
    // The avatar of id: cached, else loaded, else a random one when there is no such picture.
    static pb::Sprite GetAvatarOnID(int id);

    static std::string PathOf(int id) { return "Avatar/" + std::to_string(id); }
    // The cache: pictures the game put there by number (loading does not fill it).
    static std::map<int, pb::Sprite>& Cache();
    static bool AddToCache(int id, pb::Sprite s);
};

class Random_ID {
public:
    // `digits` decimal digits drawn one by one; drawn again while equal to haveID. Fewer than
    // one digit gives "" (there is nothing to draw, so it never loops on an equal haveID).
    static std::string GetRandomID(int digits, const std::string& haveID);
};
