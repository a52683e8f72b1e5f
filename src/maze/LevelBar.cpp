/*
 * Redraws the level bar from the player's levelindex: the group's numbers are chosen first, each
 * badge then gets its number and redraws itself, and the fifth badge comes last.
 */
#include "maze/LevelBar.h"

#include "core/CoreApi.h"

using namespace pb;

void LevelIndex::UpdateUI() {
    int li = GameData::Instance().PlayerInfo().levelindex;
    // At levelindex 7, badge 8 shows kLater, badge 7 kNow and badge 6 kBefore.
    const char* sprite = levelIndex > li ? kLater : levelIndex == li ? kNow : kBefore;
    if (leveImage) leveImage->sprite = Sprite{sprite};
    if (signImag) signImag->SetActive(levelIndex == li);
    if (levelText) levelText->text = std::to_string(levelIndex);
}

void FifLevel::SetImage() {
    int li = GameData::Instance().PlayerInfo().levelindex;
    if (signImage) signImage->SetActive(li % 5 == 0);
}

void levelNum::UpdateLevelImage() {
    auto& gd = GameData::Instance();
    // Level 3 selects group 0 and level 7 selects 7 / 5 = 1, while level 10 leaves the stored
    // group as it was.
    int li = gd.PlayerInfo().levelindex;
    // A level-up level keeps the numbers of its group, shown as passed.
    if (li < 5) gd.SetLevelIndex(0);
    else if (li % 5 != 0) gd.SetLevelIndex(li / 5);
    const auto& shown = gd.PlayerInfo().imageIndex;
    // Stops at the shorter list, so spare badges keep their last look.
    for (size_t k = 0; k < levelIndices.size() && k < shown.size(); ++k) {
        if (!levelIndices[k]) continue;
        levelIndices[k]->levelIndex = shown[k];
        levelIndices[k]->UpdateUI();
    }
    if (fifLevel) fifLevel->SetImage();
}
