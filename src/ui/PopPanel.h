#pragma once
// The pop-up that grants and shows a non-cash award of the lottery wheel.
#include <cstdint>

#include "ui/UIBase.h"

enum class AwardType : int32_t { skipPaper = 0, phonePieces = 1 };

class PopPanel : public UIBase {
public:
    pb::Button* exitBtn = nullptr;
    int32_t awardNum = 0;
    pb::Transform* skipTrans = nullptr;
    pb::Text* addskipNum = nullptr;
    pb::Button* skipokBtn = nullptr;
    pb::Transform* phonePieceTrans = nullptr;
    pb::Text* addPhoneNum = nullptr;
    pb::Button* phoneokBtn = nullptr;

    void DeclareFields(FieldBinder& b) override;
    void Start() override;

    // Grants num tickets or fragments (unless `grant` is false: already granted) and shows them.
    void ShowPop(AwardType type, int32_t num, bool grant = true);
    void InitPanel();
    void Show() override;
    void Hide() override;
};
