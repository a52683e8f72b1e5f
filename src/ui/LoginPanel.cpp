/*
 * Counts progress up in Update, mirrors it in text and bar, and at 100 shows GamePanel before
 * hiding itself; Show restarts the count from 0.
 */
#include "ui/LoginPanel.h"

#include <fmt/format.h>

#include "ui/UIManager.h"

void LoginPanel::Show() {
    curProgressValue = 0;
    UIBase::Show();
}

void LoginPanel::Update() {
    if (curProgressValue < 100) curProgressValue += 1;
    if (fillText) fillText->text = fmt::format("{}%", curProgressValue);
    if (fillImage) fillImage->SetFillAmount(curProgressValue / 100);
    if (curProgressValue == 100) {
        if (fillText) fillText->text = kDone;
        UIManager::Instance().Show("GamePanel");
        Hide();
    }
}
