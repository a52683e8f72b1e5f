/*
 * Turns pointer and key events into one touch and one key set per frame. The feeding calls only
 * fill the pending state; BeginFrame moves it into what the getters read.
 */
#include "platform/Input.h"

namespace pb {

void Input::PointerDown(Vector2 pos) {
    pending_.down = true;
    pending_.pos = pos;
}
void Input::PointerMove(Vector2 pos) { pending_.pos = pos; }
void Input::PointerUp() { pending_.up = true; }
void Input::KeyPress(Key k) { keysPending_ |= 1u << static_cast<unsigned>(k); }

void Input::BeginFrame() {
    keysDown_ = keysPending_;
    keysPending_ = 0;
    // An ended touch stays readable for one frame and goes here.
    if (touch_ && (touch_->phase == TouchPhase::Ended || touch_->phase == TouchPhase::Canceled)) touch_.reset();
    if (pending_.down && !held_) {
        held_ = true;
        pos_ = lastPos_ = *pending_.pos;
        touch_ = Touch{0, pos_, {}, TouchPhase::Began};
        // A press and release inside one frame still shows its down frame first.
        pending_.down = false;
        pending_.pos.reset();
        return;
    }
    pending_.down = false;
    if (held_) {
        if (pending_.pos) pos_ = *pending_.pos;
        Vector2 d = pos_ - lastPos_;
        lastPos_ = pos_;
        TouchPhase ph = d.SqrMagnitude() > 0 ? TouchPhase::Moved : TouchPhase::Stationary;
        if (pending_.up) {
            ph = TouchPhase::Ended;
            held_ = false;
            pending_.up = false;
        }
        touch_ = Touch{0, pos_, d, ph};
    } else {
        // A release without a press is dropped; kept, it would end the next press one frame after
        // it began.
        pending_.up = false;
    }
    pending_.pos.reset();
}

}  // namespace pb
