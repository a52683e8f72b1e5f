#pragma once
// Named sound entries ("背景音乐", "滑动", ...). A backend plays them; the null one records.
#include <string>
#include <vector>

namespace pb {

class IAudio {
public:
    virtual ~IAudio() = default;
    virtual void Play(const std::string& entry) = 0;
    virtual void Stop(const std::string& entry) = 0;
    virtual void SetMusicOn(bool on) = 0;
    virtual void SetSoundOn(bool on) = 0;
};

class NullAudio : public IAudio {
public:
    void Play(const std::string& e) override { played.push_back(e); }
    void Stop(const std::string& e) override { stopped.push_back(e); }
    void SetMusicOn(bool on) override { musicOn = on; }
    void SetSoundOn(bool on) override { soundOn = on; }
    std::vector<std::string> played, stopped;
    bool musicOn = true, soundOn = true;
};

}  // namespace pb
