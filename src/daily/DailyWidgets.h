#pragma once
// The few widget states the daily panels drive: a text line with its colour and group
// visibility, and a button with its interactable flag. Plain state that the renderer reads and
// the scripted taps press.
#include <functional>
#include <string>

#include "platform/Math.h"
#include "platform/Object.h"

// A text on a scene object (a notice line, a marquee).
class DailyText : public pb::Component {
public:
    std::string text;
    pb::Color color = pb::Color::Black();
    bool groupVisible = true;  // the line's canvas group: hidden while it wraps round
};

struct DailyButton {
    bool interactable = true;
    std::function<void()> onClick;
    // A tap: ignored while not interactable. True when it was taken.
    bool Click() {
        if (!interactable || !onClick) return false;
        onClick();
        return true;
    }
};
