#pragma once
// A toast with a chosen length.
#include <cstdint>
#include <string>

class AndroidToast {
public:
    enum eToastType : int32_t { eShort = 0, eLong = 1 };
    // How long each length stays on screen (the phone's usual lengths).
    static float Seconds(eToastType type) { return type == eLong ? 3.5f : 2.f; }
    static void Toast(const std::string& str, eToastType type);
};
