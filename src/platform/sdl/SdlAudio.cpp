/*
 * Generates game sounds as PCM and plays them through SDL_mixer. An entry is synthesized on its
 * first use, then both its samples and the chunk that points at them are kept until the object is
 * destroyed. Music has channel 0 to itself and loops there, while effects take whichever other
 * channel is free. Whether music is wanted and whether it is switched on are held apart, so
 * switching it back on resumes a loop asked for meanwhile.
 */
#include "platform/sdl/SdlAudio.h"

#include <cmath>

#include <SDL.h>

#include "platform/Log.h"
#include "platform/Math.h"

namespace pb::sdl {
namespace {
constexpr int kRate = 22050;
constexpr int kMusicChannel = 0;
const char* kMusic = "背景音乐";

// Notes as (frequency, seconds) with a soft attack and release.
void AddTone(std::vector<int16_t>& out, float freq, float secs, float vol, float slideTo = 0) {
    int n = static_cast<int>(secs * kRate);
    float phase = 0;
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / n;
        float f = slideTo > 0 ? freq + (slideTo - freq) * t : freq;
        // The phase is summed up step by step, so a sliding pitch bends without clicks.
        phase += 2 * kPi * f / kRate;
        // The attack takes the first twentieth of the note and the release its last eighth: 15 ms
        // and 37.5 ms of a 0.3 s note.
        float env = std::min(1.f, t * 20.f) * std::min(1.f, (1 - t) * 8.f);
        float s = std::sin(phase) * 0.7f + std::sin(phase * 2) * 0.2f;
        // The two sines sum to less than 0.9, so a volume up to 1 cannot overflow 16 bits.
        out.push_back(static_cast<int16_t>(s * env * vol * 32767.f));
    }
}
}  // namespace

std::vector<int16_t> SynthesizeEntry(const std::string& e) {
    std::vector<int16_t> p;
    if (e == kMusic) {
        // A gentle pentatonic loop of eight bars.
        const float notes[] = {523.25f, 587.33f, 659.25f, 783.99f, 880.f, 783.99f, 659.25f, 587.33f,
                               523.25f, 659.25f, 783.99f, 1046.5f, 880.f, 783.99f, 659.25f, 523.25f};
        // Two passes of sixteen notes at 0.3 s give about 9.6 s before the loop repeats, an octave
        // below the listed pitches.
        for (int bar = 0; bar < 2; ++bar)
            for (float f : notes) AddTone(p, f / 2, 0.3f, 0.12f);
    } else if (e == "滑动") {
        AddTone(p, 300, 0.12f, 0.35f, 700);
    } else if (e == "胜利音效") {
        for (float f : {523.25f, 659.25f, 783.99f, 1046.5f}) AddTone(p, f, 0.14f, 0.4f);
    } else if (e == "点击所有按钮") {
        AddTone(p, 880, 0.05f, 0.3f);
    } else if (e == "撒金币" || e == "吃红包") {
        for (float f : {1318.5f, 1568.f, 1975.5f}) AddTone(p, f, 0.06f, 0.3f);
    } else if (e == "奖励时刻") {
        for (float f : {659.25f, 783.99f, 987.77f, 1318.5f}) AddTone(p, f, 0.1f, 0.35f);
    } else if (e == "被拯救时音效") {
        AddTone(p, 600, 0.2f, 0.35f, 1200);
    } else {
        AddTone(p, 660, 0.08f, 0.3f);
    }
    return p;
}

std::unique_ptr<IAudio> SdlAudio::Create() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log::Warn("audio: no audio device ({}); running silent", SDL_GetError());
        return nullptr;
    }
    // Signed 16-bit mono at kRate is what SynthesizeEntry makes, and the raw chunks are played
    // without conversion.
    if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 1, 1024) != 0) {
        log::Warn("audio: {}; running silent", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(16);
    // A reserved channel is skipped when Mix_PlayChannel is given -1, so an effect cannot take the
    // music's place.
    Mix_ReserveChannels(1);  // channel 0 is the music's
    return std::unique_ptr<IAudio>(new SdlAudio());
}

SdlAudio::~SdlAudio() {
    // Playback stops before the chunks go. Mix_FreeChunk leaves quick-loaded samples alone; they
    // belong to pcm_, which is destroyed after this body.
    Mix_HaltChannel(-1);
    for (auto& [k, c] : chunks_) Mix_FreeChunk(c);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudio::Chunk(const std::string& entry) {
    auto it = chunks_.find(entry);
    if (it != chunks_.end()) return it->second;
    auto& pcm = pcm_[entry] = SynthesizeEntry(entry);
    // The chunk only points at the samples. Entries of a std::map do not move, so that pointer
    // holds as more sounds are added. The length is in bytes, two per sample.
    Mix_Chunk* c = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(pcm.data()), static_cast<Uint32>(pcm.size() * 2));
    chunks_[entry] = c;
    return c;
}

void SdlAudio::Play(const std::string& entry) {
    if (entry == kMusic) {
        // Noted even while music is off, so that SetMusicOn can start it later.
        musicPlaying_ = true;
        if (musicOn_ && !Mix_Playing(kMusicChannel)) Mix_PlayChannel(kMusicChannel, Chunk(entry), -1);
        return;
    }
    if (!soundOn_) return;
    if (Mix_Chunk* c = Chunk(entry)) Mix_PlayChannel(-1, c, 0);
}

void SdlAudio::Stop(const std::string& entry) {
    if (entry == kMusic) {
        musicPlaying_ = false;
        Mix_HaltChannel(kMusicChannel);
    }
}

void SdlAudio::SetMusicOn(bool on) {
    musicOn_ = on;
    if (!on) Mix_HaltChannel(kMusicChannel);
    else if (musicPlaying_ && !Mix_Playing(kMusicChannel)) Mix_PlayChannel(kMusicChannel, Chunk(kMusic), -1);
}

void SdlAudio::SetSoundOn(bool on) { soundOn_ = on; }

}  // namespace pb::sdl
