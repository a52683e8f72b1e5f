// The sound settings and the host's toasts, on this machine's audio and screen.
#include "GameWiring.h"
#include "Wire.h"
#include "core/CoreApi.h"
#include "host/HostApi.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#ifdef PAINTBOT_HAVE_SDL
#include "GameRender.h"
#endif

// Copies the record's two sound flags into the engine's audio and routes host toasts. The copy is
// made once per call, so a changed flag is heard only after another call; without SDL, toasts go
// to the log and their duration is dropped.
void ApplySoundSettings() {
    const auto& r = GameData::Instance().PlayerInfo();
    auto& audio = pb::Engine::Get().audio();
    audio.SetSoundOn(r.isPlayYX);
    audio.SetMusicOn(r.isPlayYY);
}

void WireDevice() {
#ifdef PAINTBOT_HAVE_SDL
    HostImports::Get().showToast = [](const std::string& text, float seconds) { ShowGameToast(text, seconds); };
#else
    HostImports::Get().showToast = [](const std::string& text, float) { pb::log::Info("toast: {}", text); };
#endif
}
