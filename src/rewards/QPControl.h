#pragma once
// The floating bubble red envelopes of a level: its children are the bubbles, shown one after
// another from the level's start and hidden when the level is won.
#include <cstdint>

#include "core/CoreApi.h"

class QPControl : public ComponentSingleton<QPControl> {
public:
    static constexpr const char* kShowCall = "ShowQipao";
    static constexpr float kFirstAfter = 1.f, kEvery = 2.f;

    void OpenQipao();
    void ShowQipao();
    void CloseQiPao();

    int32_t nextIndex() const { return qipaoIndex; }

private:
    int32_t qipaoIndex = 0;
};
