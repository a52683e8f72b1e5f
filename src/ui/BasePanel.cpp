/*
 * Shows and hides a stacked panel through its canvas group while the child Main grows or shrinks.
 * Awake leaves the panel invisible and closed to input; entering and resuming call ShowGroup and
 * then ScaleMain(1), pausing and exiting call ScaleMain(0), whose callback runs HidePanel.
 * ShowGroup kills running animations, so it must come before the new ScaleMain call.
 */
#include "ui/BasePanel.h"

#include "platform/Log.h"
#include "ui/UiAnim.h"

using namespace pb;

void BasePanel::Awake() {
    mCanvasGroup = gameObject()->GetComponent<CanvasGroup>();
    if (!mCanvasGroup) mCanvasGroup = gameObject()->AddComponent<CanvasGroup>();
    MAwake();
    if (Transform* mask = transform().Find("BGMask")) mask->SetLocalScale(mask->localScale() * 1.2f);
}

// Uses mCanvasGroup, so Awake fetches or adds it first. A Main that is already set is kept.
void BasePanel::MAwake() {
    mCanvasGroup->SetAlpha(0);
    mCanvasGroup->interactable = false;
    mCanvasGroup->blocksRaycasts = false;
    if (!Main) Main = transform().Find("Main");
    if (Main) Main->SetLocalScale({0, 0, 0});
    else log::Error("panel {} has no child Main", gameObject()->name);
}

void BasePanel::ShowGroup() {
    uianim::KillAll(gameObject());  // an exit's fade must not finish over a new show
    mCanvasGroup->SetAlpha(1);
    mCanvasGroup->interactable = true;
    mCanvasGroup->blocksRaycasts = true;
}

void BasePanel::HidePanel() {
    if (IsBasePanel && !BasePanelIsBeHide) return;
    mCanvasGroup->SetAlpha(0);
    mCanvasGroup->interactable = false;
    mCanvasGroup->blocksRaycasts = false;
}

// Without a Main there is nothing to animate, so done runs at once and a pause still reaches
// HidePanel.
void BasePanel::ScaleMain(float to, bool backOut, std::function<void()> done) {
    if (!Main) {
        if (done) done();
        return;
    }
    // A new move of Main replaces the running one, so a late hide cannot undo a newer show.
    uianim::ScaleTo(*Main, {to, to, to}, mAniTime, backOut ? uianim::BackOut : uianim::BackIn, std::move(done));
}

void BasePanel::OnEnter() {
    transform().SetAsLastSibling();
    ShowGroup();
    ScaleMain(1, true);
}

void BasePanel::OnEnter(std::any data) {
    ShowGroup();
    mData = std::move(data);
    ScaleMain(1, true);
}

// Interaction ends at once, while shrinking and fading take mAniTime.
void BasePanel::OnExit() {
    mCanvasGroup->interactable = false;
    ScaleMain(0, false, [this] { HidePanel(); });
    uianim::FadeTo(*mCanvasGroup, 0, mAniTime);
}

void BasePanel::OnPause() {
    ScaleMain(0, false, [this] { HidePanel(); });
}

void BasePanel::OnSume() {
    ShowGroup();
    ScaleMain(1, true);
}

void BasePanel::Destroy() { log::Debug("销毁面板"); }
