/*
 * Switches the child bubbles on in child order, one per repeating call, and switches them off
 * together.
 */
#include "rewards/QPControl.h"

void QPControl::OpenQipao() {
    qipaoIndex = 0;
    // A new level starts its own series; an older one still running would skip bubbles.
    CancelInvoke(kShowCall);
    InvokeRepeating(kShowCall, kFirstAfter, kEvery, [this] { ShowQipao(); });
}

void QPControl::ShowQipao() {
    const int32_t n = transform().childCount();
    if (n == 0) {
        // Without children there is nothing to show, so the repeating call is ended.
        CancelInvoke(kShowCall);
        return;
    }
    if (qipaoIndex >= 0 && qipaoIndex < n) {
        pb::Transform* child = transform().GetChild(qipaoIndex);
        child->gameObject()->SetActive(true);
        // Activating the bubble does not revive a child that was switched off itself.
        if (child->childCount() > 0) child->GetChild(0)->gameObject()->SetActive(true);
    }
    if (qipaoIndex < n - 1) qipaoIndex += 1;
    if (qipaoIndex > n - 2) CancelInvoke(kShowCall);
}

void QPControl::CloseQiPao() {
    for (pb::Transform* c : transform().children())
        if (c->gameObject()->activeSelf()) c->gameObject()->SetActive(false);
}
