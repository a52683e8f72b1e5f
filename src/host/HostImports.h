#pragma once
// What the host bridge needs from outside host, filled in by the composition root and the backends.
// Until then each member does something safe: the wake-up envelope only logs, the toast only
// logs, the clipboard is kept in memory, HTTP goes through pb::http::Get, pictures are read
// headless (bytes kept, size from the header), and the sample avatar address is empty.
#include <functional>
#include <string>

#include "host/AvatarSprite.h"

struct HostImports {
    // HBPanel.ShowPanel(OnePanel, "惊喜红包", "唤醒红包"): the host's wake-up reward.
    std::function<void()> openWakeUpRedEnvelope;
    // The avatar address of the hostless sample profile (the game's loopback time server).
    std::function<std::string()> sampleAvatarUrl;
    // An HTTP GET whose completion runs on the main thread, exactly once.
    std::function<void(const std::string& url, std::function<void(bool ok, const std::string& body)>)> httpGet;
    // Makes the picture of a downloaded image; false when the bytes are no picture.
    std::function<bool(const std::string& bytes, AvatarSprite& out)> makePicture;
    // Shows a short text on screen for about seconds (the UI layer's toast).
    std::function<void(const std::string& text, float seconds)> showToast;
    // The system clipboard (the SDL backend's).
    std::function<void(const std::string& text)> setClipboard;
    std::function<std::string()> getClipboard;

    // The one set of the run.
    static HostImports& Get();
    // Back to the defaults (tests, and a fresh start of the game in one process).
    static void Reset();
};
