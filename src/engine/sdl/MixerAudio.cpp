/*
 * Plays one music track and up to sixteen effects at a time through SDL2_mixer. Sounds are loaded
 * on first use by Cached and kept until the destructor; names that fail go into missing_ and are
 * not tried again. Mixer calls depend on open_, while volumes and effect ids are kept up to date
 * without a device. Since the mixer hands a finished channel to the next effect, channels_ ties
 * each id to both its channel and its chunk.
 */
#include "engine/sdl/MixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "engine/Assets.h"
#include "engine/Log.h"

namespace engine::sdl {
namespace {

constexpr int kChannels = 16;

// Maps 0..1 onto the mixer's 0..128, so 0.5 gives 64; values outside the range are clamped.
int MixerVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

MixerAudio::MixerAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LogWarning("Audio: no sound device (%s); the game is silent", SDL_GetError());
        return;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        LogWarning("Audio: cannot open the sound device (%s); the game is silent", Mix_GetError());
        // Gives the subsystem back here, because the destructor does nothing while open_ is false.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_AllocateChannels(kChannels);
    open_ = true;
}

MixerAudio::~MixerAudio() {
    if (!open_) {
        return;
    }
    // Playback stops before the sounds are freed, and the sounds are freed before the device they
    // were loaded for is closed.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [file, chunk] : effects_) {
        Mix_FreeChunk(chunk);
    }
    for (auto& [file, music] : music_) {
        Mix_FreeMusic(music);
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string MixerAudio::PathOf(const std::string& file) {
    // An empty result means "not found"; Cached reports it as a missing file.
    if (file.empty() || file.find("..") != std::string::npos || file.front() == '/') {
        return "";
    }
    // The game names its sounds NAME.mp3; our generated sounds are NAME.wav. A file of the
    // asked name wins, then the WAV of the same stem.
    auto isFile = [](const std::string& path) {
        struct stat info {};
        return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    };
    std::string path = ImageCatalog::PathOf(file);
    if (isFile(path)) {
        return path;
    }
    const size_t dot = file.rfind('.');
    if (dot != std::string::npos) {
        std::string wav = ImageCatalog::PathOf(file.substr(0, dot) + ".wav");
        if (isFile(wav)) {
            return wav;
        }
    }
    return "";
}

void MixerAudio::ReportMissing(const std::string& file, const char* why) {
    // insert tells whether the name is new, which limits the log to one line per name.
    if (missing_.insert(file).second) {
        LogWarning("Audio: %s %s; it stays silent", file.c_str(), why);
    }
}

// Effects and music have separate caches but share missing_, so a name that failed as one is
// refused as the other unless it is already cached there.
template <class Sound, class Load>
Sound* MixerAudio::Cached(std::map<std::string, Sound*>& cache, const std::string& file,
                          Load load) {
    auto found = cache.find(file);
    if (found != cache.end()) {
        return found->second;
    }
    // Without a device this returns before the file is looked for, so no file is reported missing
    // on a silent machine.
    if (!open_ || missing_.count(file) != 0) {
        return nullptr;
    }
    std::string path = PathOf(file);
    if (path.empty()) {
        ReportMissing(file, "is not in the asset folder");
        return nullptr;
    }
    Sound* sound = load(path.c_str());
    if (sound == nullptr) {
        ReportMissing(file, "cannot be read");
        return nullptr;
    }
    cache[file] = sound;
    return sound;
}

Mix_Chunk* MixerAudio::Effect(const std::string& file) {
    return Cached(effects_, file, [](const char* path) { return Mix_LoadWAV(path); });
}

_Mix_Music* MixerAudio::Music(const std::string& file) {
    return Cached(music_, file, [](const char* path) { return Mix_LoadMUS(path); });
}

void MixerAudio::PreloadMusic(const std::string& file) {
    Music(file);
}

void MixerAudio::PreloadEffect(const std::string& file) {
    Effect(file);
}

void MixerAudio::PlayMusic(const std::string& file, bool loop) {
    musicPaused_ = false;
    if (Mix_Music* music = Music(file)) {
        Mix_VolumeMusic(MixerVolume(musicVolume_));
        // Mix_PlayMusic counts plays, so 1 is once; Mix_PlayChannel in PlayEffect counts repeats,
        // so there 0 is once. In both, -1 loops without end.
        Mix_PlayMusic(music, loop ? -1 : 1);
    } else if (open_) {
        // A track that cannot be loaded still ends the previous one, so the old music does not run
        // on into the new scene.
        Mix_HaltMusic();
    }
}

void MixerAudio::StopMusic() {
    musicPaused_ = false;
    if (open_) {
        Mix_HaltMusic();
    }
}

void MixerAudio::PauseMusic() {
    if (open_ && Mix_PlayingMusic()) {
        Mix_PauseMusic();
        // Remembered so that ResumeMusic acts only on music paused here; starting or stopping a
        // track clears it.
        musicPaused_ = true;
    }
}

void MixerAudio::ResumeMusic() {
    if (open_ && musicPaused_) {
        Mix_ResumeMusic();
    }
    musicPaused_ = false;
}

bool MixerAudio::IsMusicPlaying() const {
    // The mixer counts paused music as playing, hence the second check.
    return open_ && Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0;
}

void MixerAudio::SetMusicVolume(float volume) {
    musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
    if (open_) {
        Mix_VolumeMusic(MixerVolume(musicVolume_));
    }
}

int MixerAudio::PlayEffect(const std::string& file, bool loop, float /*pitch*/, float pan,
                           float gain) {
    // Taken before loading, so each call returns a new id even if nothing sounds. An id without an
    // entry in channels_ simply reads as not playing.
    const int id = nextId_++;
    Mix_Chunk* chunk = Effect(file);
    if (chunk == nullptr) {
        return id;
    }
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0) {
        return id;  // every channel busy: this one is dropped, as a phone drops it
    }
    // A channel keeps the volume of its last effect, so it is set again on every start. Effects
    // volume 0.5 with gain 0.5 gives 32.
    Mix_Volume(channel, MixerVolume(effectsVolume_ * std::clamp(gain, 0.0f, 1.0f)));
    float p = std::clamp(pan, -1.0f, 1.0f);
    // Pan 0 gives 127 on both sides, -1 gives 254 left and 0 right, and 0.5 gives 64 and 191, all
    // within a byte.
    Mix_SetPanning(channel, static_cast<Uint8>(std::lround(127 * (1 - p))),
                   static_cast<Uint8>(std::lround(127 * (1 + p))));
    // A channel reused by a newer effect no longer belongs to older ids.
    for (auto it = channels_.begin(); it != channels_.end();) {
        it = it->second.first == channel ? channels_.erase(it) : std::next(it);
    }
    channels_[id] = {channel, chunk};
    return id;
}

bool MixerAudio::IsEffectPlaying(int id) const {
    auto found = channels_.find(id);
    if (!open_ || found == channels_.end()) {
        return false;
    }
    auto [channel, chunk] = found->second;
    // The chunk is compared as well, since the channel may have passed to another sound. A paused
    // effect still counts as playing.
    return Mix_Playing(channel) != 0 && Mix_GetChunk(channel) == chunk;
}

void MixerAudio::StopEffect(int id) {
    // An effect that has already ended only loses its entry; its channel may be in use by another
    // sound and is left alone.
    if (IsEffectPlaying(id)) {
        Mix_HaltChannel(channels_[id].first);
    }
    channels_.erase(id);
}

void MixerAudio::PauseAllEffects() {
    if (open_) {
        Mix_Pause(-1);
    }
}

void MixerAudio::ResumeAllEffects() {
    if (open_) {
        Mix_Resume(-1);
    }
}

void MixerAudio::StopAllEffects() {
    if (open_) {
        Mix_HaltChannel(-1);
    }
    channels_.clear();
}

void MixerAudio::SetEffectsVolume(float volume) {
    effectsVolume_ = std::clamp(volume, 0.0f, 1.0f);
    if (open_) {
        Mix_Volume(-1, MixerVolume(effectsVolume_));
    }
}

}  // namespace engine::sdl
