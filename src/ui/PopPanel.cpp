/*
 * Shows one kind of award at a time. ShowPop first clears both award sections, then fills in the
 * matching one, books the award if asked and calls Show. Show and Hide are a pair: the first swaps
 * the banner for the message advertisement, the second swaps them back.
 */
#include "ui/PopPanel.h"

#include <fmt/format.h>

#include "core/CoreApi.h"
#include "platform/Log.h"
#include "ui/UiImports.h"

void PopPanel::DeclareFields(FieldBinder& b) {
    b.Bind("exitBtn", exitBtn);
    b.Bind("skipTrans", skipTrans);
    b.Bind("addskipNum", addskipNum);
    b.Bind("skipokBtn", skipokBtn);
    b.Bind("phonePieceTrans", phonePieceTrans);
    b.Bind("addPhoneNum", addPhoneNum);
    b.Bind("phoneokBtn", phoneokBtn);
}

void PopPanel::Start() {
    // The three buttons do the same thing: ShowPop has already booked the award, so closing the
    // panel grants nothing.
    for (pb::Button* b : {skipokBtn, phoneokBtn, exitBtn})
        if (b) b->onClick.AddListener([this] { Hide(); });
    EventSystem::Broadcast(Const::AddButtonMusic, &transform());
}

void PopPanel::InitPanel() {
    if (skipTrans) skipTrans->gameObject()->SetActive(false);
    if (phonePieceTrans) phonePieceTrans->gameObject()->SetActive(false);
}

void PopPanel::ShowPop(AwardType type, int32_t num, bool grant) {
    InitPanel();
    awardNum = num;
    if (type == AwardType::phonePieces) {
        if (phonePieceTrans) phonePieceTrans->gameObject()->SetActive(true);
        if (addPhoneNum) addPhoneNum->text = fmt::format("X{}", num);
        if (grant) UiImports::Get().addPhonePieces(num);
    } else if (type == AwardType::skipPaper) {
        pb::log::Info("num{}", num);
        if (skipTrans) skipTrans->gameObject()->SetActive(true);
        if (addskipNum) addskipNum->text = fmt::format("X{}", num);
        if (grant) UiImports::Get().addSkipPaper(num);
        // Comes after the grant, so a listener that reads the count can see the new one; it is
        // sent even when grant is false.
        EventSystem::Broadcast(Const::UpdateGamePanelUI);
    }
    Show();
}

void PopPanel::Show() {
    UiImports::Get().hideBanner();
    UiImports::Get().showMessageAdWithDP("msg");
    UIBase::Show();
}

void PopPanel::Hide() {
    UiImports::Get().showBanner();
    UiImports::Get().hideMessageAd();
    UIBase::Hide();
}
