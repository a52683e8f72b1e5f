#pragma once
// The page with the user agreement and the privacy policy.
#include <cstdint>
#include <string>

#include "ui/UIBase.h"

enum class ShowType : int32_t { YSXY = 0, YSZC = 1 };

class YinSiPage : public UIBase {
public:
    static constexpr const char* kAgreementTitle = "用户协议";
    static constexpr const char* kPrivacyTitle = "隐私政策";

    std::string ysxy;  // the user agreement
    std::string yszc;  // the privacy policy
    pb::Text* textysxy = nullptr;
    pb::Text* textyszc = nullptr;
    pb::GameObject* ysxyObj = nullptr;
    pb::GameObject* yszcObj = nullptr;
    pb::Button* CloseBtn = nullptr;
    pb::RectTransform* content = nullptr;
    pb::RectTransform* content1 = nullptr;
    pb::Text* text = nullptr;  // the title

    void DeclareFields(FieldBinder& b) override;
    void Start() override;
    void ShowText(ShowType type);
};
