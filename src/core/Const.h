/*
 * Gives each bus message its own number, 1 to 10. EventSystem keys its map by these values, so two
 * messages with one number would share listeners and queue.
 */
#pragma once
// Message ids of the game's bus.
#include <cstdint>

struct Const {
    static constexpr int32_t UPdateLevel = 1;
    static constexpr int32_t UpdateGamePanelUI = 2;
    static constexpr int32_t UpdateDayTaskPanel = 3;
    static constexpr int32_t UpdateDayCash = 4;
    static constexpr int32_t UpdateNewPeoplePanel = 5;
    static constexpr int32_t UpdateInitBagItem = 6;
    static constexpr int32_t UpdatePinPanel = 7;
    static constexpr int32_t UpdateGamePanelBar = 8;
    static constexpr int32_t AddButtonMusic = 9;
    static constexpr int32_t SetCatPos = 10;
};
