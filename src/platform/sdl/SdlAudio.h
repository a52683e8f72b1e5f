#pragma once
// The named sound entries as sounds generated at start (no sound files): a soft music loop and
// short effects. Without an audio device the game runs silent.
#include <map>
#include <memory>
#include <string>

#include <SDL_mixer.h>

#include "platform/Audio.h"

namespace pb::sdl {

class SdlAudio : public IAudio {
public:
    // Nothing (and a log line) when no device can be opened.
    static std::unique_ptr<IAudio> Create();
    ~SdlAudio() override;
    void Play(const std::string& entry) override;
    void Stop(const std::string& entry) override;
    void SetMusicOn(bool on) override;
    void SetSoundOn(bool on) override;

private:
    SdlAudio() = default;
    Mix_Chunk* Chunk(const std::string& entry);
    std::map<std::string, Mix_Chunk*> chunks_;
    std::map<std::string, std::vector<int16_t>> pcm_;
    bool musicOn_ = true, soundOn_ = true;
    bool musicPlaying_ = false;
};

// PCM (mono, 22050 Hz, 16 bit) of a named entry; the same for every run.
std::vector<int16_t> SynthesizeEntry(const std::string& entry);

}  // namespace pb::sdl
