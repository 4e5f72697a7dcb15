#pragma once

#include <map>
#include <set>
#include <string>

#include "engine/Audio.h"

struct _Mix_Music;
struct Mix_Chunk;

namespace engine::sdl {

// The sound of the desktop window (SDL2_mixer): one music track and effects on mixer channels.
// Sound files are looked for under the asset folder ("<assets>/hd/<name>"). A file that is missing
// or unreadable is silent and logged once; everything after it plays as usual. Without a sound
// device the whole player is silent (logged once) but keeps its bookkeeping, so the game behaves
// the same. Pitch is not supported by the mixer and is ignored.
class MixerAudio : public Audio {
public:
    MixerAudio();
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    // True when a sound device was opened.
    bool HasDevice() const { return open_; }

    void PreloadMusic(const std::string& file) override;
    void PreloadEffect(const std::string& file) override;
    void PlayMusic(const std::string& file, bool loop) override;
    void StopMusic() override;
    void PauseMusic() override;
    void ResumeMusic() override;
    bool IsMusicPlaying() const override;
    void SetMusicVolume(float volume) override;
    int PlayEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
    void StopEffect(int id) override;
    void PauseAllEffects() override;
    void ResumeAllEffects() override;
    void StopAllEffects() override;
    void SetEffectsVolume(float volume) override;
    float EffectsVolume() const override { return effectsVolume_; }

    // True while the effect started with `id` is still sounding.
    bool IsEffectPlaying(int id) const;

private:
    Mix_Chunk* Effect(const std::string& file);
    _Mix_Music* Music(const std::string& file);
    std::string PathOf(const std::string& file);
    // The sound of `file` from `cache`, loaded by `load` on first use; nullptr (reported once)
    // when there is no device, no such file, or it cannot be read.
    template <class Sound, class Load>
    Sound* Cached(std::map<std::string, Sound*>& cache, const std::string& file, Load load);
    void ReportMissing(const std::string& file, const char* why);

    bool open_ = false;
    std::map<std::string, Mix_Chunk*> effects_;
    std::map<std::string, _Mix_Music*> music_;
    std::set<std::string> missing_;
    std::map<int, std::pair<int, Mix_Chunk*>> channels_;  // effect id -> (channel, chunk)
    int nextId_ = 1;
    float effectsVolume_ = 1.0f;
    float musicVolume_ = 1.0f;
    bool musicPaused_ = false;
};

}  // namespace engine::sdl
