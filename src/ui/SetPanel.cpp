#include "ui/SetPanel.h"

#include "core/Const.h"
#include "core/EventSystem.h"
#include "platform/Log.h"
#include "ui/UIManager.h"
#include "ui/UiSeams.h"

namespace {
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
        Pictures(openyy, closeyy, true);
        PanelSeams().setPanel("YY", true);
        PanelSeams().playSound(kMusic);
    } else {
        PanelSeams().stopSound(kMusic);
        Pictures(openyy, closeyy, false);
        PanelSeams().setPanel("YY", false);
    }
}

void SetPanel::ChangeYX(bool on) {
    Pictures(openyx, closeyx, on);
    PanelSeams().setPanel("YX", on);
}

void SetPanel::ChangeZD(bool on) {
    Pictures(openzd, closezd, on);
    PanelSeams().setPanel("Shock", on);
}

void SetPanel::Show() {
    if (PanelSeams().androidID().empty()) PanelSeams().getAndroidID([] { pb::log::Info("获取成功"); });
    UpdateUI();
    UIBase::Show();
}

void SetPanel::UpdateUI() {
    bool yxOn = PanelSeams().isPlayYX(), yyOn = PanelSeams().isPlayYY(), zdOn = PanelSeams().isShock();
    Pictures(openyx, closeyx, yxOn);
    Pictures(openyy, closeyy, yyOn);
    Pictures(openzd, closezd, zdOn);
    // The switches follow the record, so the first tap always turns a setting the other way.
    if (yx) yx->SetIsOnWithoutNotify(yxOn);
    if (yy) yy->SetIsOnWithoutNotify(yyOn);
    if (zd) zd->SetIsOnWithoutNotify(zdOn);
    if (wxicon) wxicon->sprite = PanelSeams().defaultTx();
    if (wxname) wxname->text = PanelSeams().defaulNike();
    if (androidID) androidID->text = PanelSeams().androidID();
}
