#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// The sound player: one music track and any number of sound effects. The desktop backend plays
// through the sound library; headless runs use HeadlessAudio, which plays nothing and records the
// calls so tests can check what the player would have heard.
class Audio {
public:
    virtual ~Audio() = default;

    virtual void PreloadMusic(const std::string& file) = 0;
    virtual void PreloadEffect(const std::string& file) = 0;

    virtual void PlayMusic(const std::string& file, bool loop) = 0;
    virtual void StopMusic() = 0;
    virtual void PauseMusic() = 0;
    virtual void ResumeMusic() = 0;
    virtual bool IsMusicPlaying() const = 0;
    virtual void SetMusicVolume(float volume) = 0;  // 0..1

    // Starts an effect; returns an id for StopEffect (ids are positive and never reused).
    virtual int PlayEffect(const std::string& file, bool loop = false, float pitch = 1.0f,
                           float pan = 0.0f, float gain = 1.0f) = 0;
    virtual void StopEffect(int id) = 0;
    virtual void PauseAllEffects() = 0;
    virtual void ResumeAllEffects() = 0;
    virtual void StopAllEffects() = 0;
    virtual void SetEffectsVolume(float volume) = 0;  // 0..1
    virtual float EffectsVolume() const = 0;
};

// One recorded call of HeadlessAudio.
struct AudioCall {
    std::string op;  // the operation name, e.g. "PlayEffect", "PauseMusic"
    std::string file;
    bool loop = false;
    float pitch = 1.0f;
    float pan = 0.0f;
    float gain = 1.0f;
    float volume = 0.0f;
    int id = 0;  // PlayEffect's result, StopEffect's argument
};

// Keeps the last kKeptCalls calls in order and counts every call by operation and every effect by
// file, so that a headless run of thirty game days (a sound at every hit) holds as little as one
// of a minute: what a test asserts on is either recent or a count.
class HeadlessAudio : public Audio {
public:
    static constexpr std::size_t kKeptCalls = 4096;

    void PreloadMusic(const std::string& file) override;
    void PreloadEffect(const std::string& file) override;
    void PlayMusic(const std::string& file, bool loop) override;
    void StopMusic() override;
    void PauseMusic() override;
    void ResumeMusic() override;
    bool IsMusicPlaying() const override { return musicPlaying_; }
    void SetMusicVolume(float volume) override;
    int PlayEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
    void StopEffect(int id) override;
    void PauseAllEffects() override;
    void ResumeAllEffects() override;
    void StopAllEffects() override;
    void SetEffectsVolume(float volume) override;
    float EffectsVolume() const override { return effectsVolume_; }

    // The last kKeptCalls calls, oldest first.
    const std::deque<AudioCall>& Calls() const { return calls_; }
    // The files of the PlayEffect calls among Calls(), in order.
    std::vector<std::string> EffectsPlayed() const;
    // Every call since the last Clear(), kept or not: of operation `op`, and effects of `file`.
    std::uint64_t CallCount(const std::string& op) const;
    std::uint64_t EffectCount(const std::string& file) const;
    const std::string& CurrentMusic() const { return music_; }
    bool EffectsPaused() const { return effectsPaused_; }
    void Clear();

private:
    void Record(AudioCall call);

    std::deque<AudioCall> calls_;
    std::map<std::string, std::uint64_t> callCounts_;
    std::map<std::string, std::uint64_t> effectCounts_;
    std::string music_;
    bool musicPlaying_ = false;
    bool effectsPaused_ = false;
    float effectsVolume_ = 1.0f;
    int nextEffectId_ = 1;
};

// The process-wide audio. Until one is set it is a HeadlessAudio.
Audio& CurrentAudio();
// Installs `audio` (nullptr: a fresh HeadlessAudio) and returns the previous one.
std::unique_ptr<Audio> SetCurrentAudio(std::unique_ptr<Audio> audio);

}  // namespace engine
