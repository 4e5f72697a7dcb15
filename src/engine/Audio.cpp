/*
 * Implements the silent player: an operation updates whatever state it must report back, describes
 * itself as an AudioCall and hands that to Record, which counts it and appends it to a bounded
 * log. The counts outlive the log's entries, so they can exceed what the log still shows. A single
 * process-wide slot owns the installed player and starts out with a silent one.
 */
#include "engine/Audio.h"

namespace engine {
namespace {
// Fields not set here keep AudioCall's defaults; callers fill in those their operation uses.
AudioCall Named(std::string op, const std::string& file = "") {
    AudioCall call;
    call.op = std::move(op);
    call.file = file;
    return call;
}

std::uint64_t CountOf(const std::map<std::string, std::uint64_t>& counts, const std::string& key) {
    // Looks up with find, since operator[] would add an entry for every name merely asked about.
    auto it = counts.find(key);
    return it == counts.end() ? 0 : it->second;
}
}  // namespace

void HeadlessAudio::Record(AudioCall call) {
    // The maps hold one entry per operation and per sound file the game has, a few dozen.
    ++callCounts_[call.op];
    if (call.op == "PlayEffect") {
        ++effectCounts_[call.file];
    }
    // Making room before the append keeps the log at 4096 entries at most: call 4097 pushes out
    // call 1. The counting above has to come first, because the append moves the strings out of
    // the call.
    if (calls_.size() == kKeptCalls) {
        calls_.pop_front();
    }
    calls_.push_back(std::move(call));
}

void HeadlessAudio::Clear() {
    // Only the record is wiped. Music state, volume and the next effect id carry on, so ids stay
    // unique across a Clear.
    calls_.clear();
    callCounts_.clear();
    effectCounts_.clear();
}

std::uint64_t HeadlessAudio::CallCount(const std::string& op) const {
    return CountOf(callCounts_, op);
}

std::uint64_t HeadlessAudio::EffectCount(const std::string& file) const {
    return CountOf(effectCounts_, file);
}

void HeadlessAudio::PreloadMusic(const std::string& file) {
    Record(Named("PreloadMusic", file));
}

void HeadlessAudio::PreloadEffect(const std::string& file) {
    Record(Named("PreloadEffect", file));
}

void HeadlessAudio::PlayMusic(const std::string& file, bool loop) {
    music_ = file;
    musicPlaying_ = true;
    AudioCall call = Named("PlayMusic", file);
    call.loop = loop;
    Record(std::move(call));
}

void HeadlessAudio::StopMusic() {
    musicPlaying_ = false;
    Record(Named("StopMusic"));
}

void HeadlessAudio::PauseMusic() {
    musicPlaying_ = false;
    Record(Named("PauseMusic"));
}

void HeadlessAudio::ResumeMusic() {
    // With no track named there is nothing to resume, so the flag becomes false.
    musicPlaying_ = !music_.empty();
    Record(Named("ResumeMusic"));
}

void HeadlessAudio::SetMusicVolume(float volume) {
    AudioCall call = Named("SetMusicVolume");
    call.volume = volume;
    Record(std::move(call));
}

int HeadlessAudio::PlayEffect(const std::string& file, bool loop, float pitch, float pan,
                              float gain) {
    int id = nextEffectId_++;
    AudioCall call = Named("PlayEffect", file);
    call.loop = loop;
    call.pitch = pitch;
    call.pan = pan;
    call.gain = gain;
    call.id = id;
    Record(std::move(call));
    return id;
}

void HeadlessAudio::StopEffect(int id) {
    AudioCall call = Named("StopEffect");
    call.id = id;
    Record(std::move(call));
}

void HeadlessAudio::PauseAllEffects() {
    effectsPaused_ = true;
    Record(Named("PauseAllEffects"));
}

void HeadlessAudio::ResumeAllEffects() {
    effectsPaused_ = false;
    Record(Named("ResumeAllEffects"));
}

void HeadlessAudio::StopAllEffects() {
    Record(Named("StopAllEffects"));
}

void HeadlessAudio::SetEffectsVolume(float volume) {
    effectsVolume_ = volume;
    AudioCall call = Named("SetEffectsVolume");
    call.volume = volume;
    Record(std::move(call));
}

std::vector<std::string> HeadlessAudio::EffectsPlayed() const {
    std::vector<std::string> files;
    // Sees only the calls still in the log; EffectCount covers the ones already dropped.
    for (const auto& call : calls_) {
        if (call.op == "PlayEffect") {
            files.push_back(call.file);
        }
    }
    return files;
}

namespace {
std::unique_ptr<Audio>& AudioSlot() {
    static std::unique_ptr<Audio> audio = std::make_unique<HeadlessAudio>();
    return audio;
}
}  // namespace

Audio& CurrentAudio() {
    // The reference follows the player, not the slot: after SetCurrentAudio it still means the
    // previous player, which lives only as long as the caller keeps the returned pointer.
    return *AudioSlot();
}

std::unique_ptr<Audio> SetCurrentAudio(std::unique_ptr<Audio> audio) {
    if (!audio) {
        audio = std::make_unique<HeadlessAudio>();
    }
    // After the swap the parameter holds the previous player, and returning it passes ownership to
    // the caller.
    std::swap(AudioSlot(), audio);
    return audio;
}

}  // namespace engine
