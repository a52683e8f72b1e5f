/*
 * Links three settings switches to the stored settings and keeps each switch's pair of pictures in
 * step. A tap runs the listener added in Start, which calls a Change method to swap the pictures
 * and write the setting through UiImports. In the other direction, Show has UpdateUI read the
 * settings back into the widgets before the base class activates the panel.
 */
#include "ui/SetPanel.h"

#include "core/CoreApi.h"
#include "platform/Log.h"
#include "ui/UIManager.h"
#include "ui/UiImports.h"

namespace {
// With both pictures bound, exactly one is active afterwards; a null one is skipped.
void Pictures(pb::GameObject* on, pb::GameObject* off, bool v) {
    if (on) on->SetActive(v);
    if (off) off->SetActive(!v);
}
}  // namespace

void SetPanel::DeclareFields(FieldBinder& b) {
    b.Bind("wxicon", wxicon);
    b.Bind("wxname", wxname);
    b.Bind("androidID", androidID);
    b.Bind("exitBtn", exitBtn);
    b.Bind("levelIndex", levelIndex);
    b.Bind("yx", yx);
    b.Bind("yy", yy);
    b.Bind("zd", zd);
    b.Bind("openyx", openyx);
    b.Bind("closeyx", closeyx);
    b.Bind("openyy", openyy);
    b.Bind("closeyy", closeyy);
    b.Bind("openzd", openzd);
    b.Bind("closezd", closezd);
    b.Bind("exitGame", exitGame);
}

void SetPanel::Start() {
    if (yx) yx->onValueChanged.AddListener([this](bool on) { ChangeYX(on); });
    if (yy) yy->onValueChanged.AddListener([this](bool on) { ChangeYY(on); });
    if (zd) zd->onValueChanged.AddListener([this](bool on) { ChangeZD(on); });
    if (exitGame) exitGame->onClick.AddListener([] { UIManager::Instance().Show("ExitPanel"); });
    if (exitBtn) exitBtn->onClick.AddListener([this] { Hide(); });
    EventSystem::Broadcast(Const::AddButtonMusic, &transform());
}

void SetPanel::ChangeYY(bool on) {
    if (on) {
        // The two branches run in opposite order: the setting is turned on before the sound is
        // requested, and the sound is stopped before the setting is turned off.
        Pictures(openyy, closeyy, true);
        UiImports::Get().setPanel("YY", true);
        UiImports::Get().playSound(kMusic);
    } else {
        UiImports::Get().stopSound(kMusic);
        Pictures(openyy, closeyy, false);
        UiImports::Get().setPanel("YY", false);
    }
}

void SetPanel::ChangeYX(bool on) {
    Pictures(openyx, closeyx, on);
    UiImports::Get().setPanel("YX", on);
}

void SetPanel::ChangeZD(bool on) {
    Pictures(openzd, closezd, on);
    UiImports::Get().setPanel("Shock", on);
}

void SetPanel::Show() {
    // The callback only logs; the identifier reaches the screen through UpdateUI, which writes
    // whatever is held when it runs.
    if (UiImports::Get().androidID().empty()) UiImports::Get().getAndroidID([] { pb::log::Debug("获取成功"); });
    UpdateUI();
    UIBase::Show();
}

void SetPanel::UpdateUI() {
    bool yxOn = UiImports::Get().isPlayYX(), yyOn = UiImports::Get().isPlayYY(), zdOn = UiImports::Get().isShock();
    // Set directly because SetIsOnWithoutNotify below skips the listeners. With a notifying
    // setter, merely opening the panel would run ChangeYY and request the music again.
    Pictures(openyx, closeyx, yxOn);
    Pictures(openyy, closeyy, yyOn);
    Pictures(openzd, closezd, zdOn);
    // The switches follow the record, so the first tap always turns a setting the other way.
    if (yx) yx->SetIsOnWithoutNotify(yxOn);
    if (yy) yy->SetIsOnWithoutNotify(yyOn);
    if (zd) zd->SetIsOnWithoutNotify(zdOn);
    if (wxicon) wxicon->sprite = UiImports::Get().defaultAvatar();
    if (wxname) wxname->text = UiImports::Get().defaultNickname();
    if (androidID) androidID->text = UiImports::Get().androidID();
}
