/*
 * Shows one of two long texts in a shared page. Start fills both text nodes from the bound assets
 * and wires the close button; ShowText then picks the block and title, scrolls to the top and
 * shows the page.
 */
#include "ui/YinSiPage.h"

#include "platform/Engine.h"
#include "time/TimeApi.h"

using namespace pb;

void YinSiPage::DeclareFields(FieldBinder& b) {
    b.BindText("ysxy", ysxy);
    b.BindText("yszc", yszc);
    b.Bind("textysxy", textysxy);
    b.Bind("textyszc", textyszc);
    b.Bind("ysxyObj", ysxyObj);
    b.Bind("yszcObj", yszcObj);
    b.Bind("CloseBtn", CloseBtn);
    b.Bind("content", content);
    b.Bind("content1", content1);
    b.Bind("text", text);
}

void YinSiPage::Start() {
    if (textysxy) textysxy->text = ysxy;
    if (textyszc) textyszc->text = yszc;
    if (CloseBtn) CloseBtn->onClick.AddListener([this] { Hide(); });
}

namespace {
// Far below the viewport; the scroll view pulls the page back so that its top shows.
void ToTop(RectTransform* rt) {
    if (!rt) return;
    // For a height of 3000 on a screen 1920 high, y is -1500 - 1920 = -3420.
    float h = rt->rect().height;
    rt->SetAnchoredPosition({11, -h / 2 - engine().input().screenSize().y});
}
}  // namespace

void YinSiPage::ShowText(ShowType type) {
    if (ysxyObj) ysxyObj->SetActive(false);
    if (yszcObj) yszcObj->SetActive(false);
    if (type == ShowType::YSZC) {
        if (text) text->text = kPrivacyTitle;
        ToTop(content1);
        if (yszcObj) yszcObj->SetActive(true);
    } else if (type == ShowType::YSXY) {
        if (text) text->text = kAgreementTitle;
        // The timer fires after this call has returned, when the page may be gone, so it keeps the
        // id and looks the object up again instead of holding a pointer.
        uint64_t self = gameObject()->id();
        TimerSystem::Instance().AddTimeTask(
            [self] {
                GameObject* go = pb::engine().FindById(self);
                if (auto* page = go ? go->GetComponent<YinSiPage>() : nullptr) ToTop(page->content);
            },
            0.001f);
        if (ysxyObj) ysxyObj->SetActive(true);
    }
    Show();
}
