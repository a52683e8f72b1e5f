// The settings panel's sound switches and the host's toasts, on this machine's audio and screen.
#include "GameWiring.h"
#include "Wire.h"
#include "core/GameData.h"
#include "host/HostSeams.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "ui/UiSeams.h"
#ifdef PAINTBOT_HAVE_SDL
#include "GameRender.h"
#endif

void ApplySoundSettings() {
    const auto& r = GameData::Instance().PlayerInfo();
    auto& audio = pb::Engine::Get().audio();
    audio.SetSoundOn(r.isPlayYX);
    audio.SetMusicOn(r.isPlayYY);
}

void WireDevice() {
    auto& u = PanelSeams();
    // The switch is stored in the record first; the audio follows what the record now says.
    auto store = u.setPanel;
    u.setPanel = [store](const std::string& key, bool on) {
        if (store) store(key, on);
        if (key == "YX" || key == "YY") ApplySoundSettings();
    };
#ifdef PAINTBOT_HAVE_SDL
    HostSeams::Get().showToast = [](const std::string& text, float seconds) { ShowGameToast(text, seconds); };
#else
    HostSeams::Get().showToast = [](const std::string& text, float) { pb::log::Info("toast: {}", text); };
#endif
}
