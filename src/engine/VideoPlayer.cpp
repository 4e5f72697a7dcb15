/*
 * Plays a video as a clock only: Play() settles a duration from the installed probe or the
 * placeholder, and Advance() adds time until it is reached. Pause() leaves kClock scheduled while
 * Stop() and completion remove it, which is how Stop() knows whether there was anything to stop.
 * State changes come before Send(), so a callback may call back into the player.
 */
#include "engine/VideoPlayer.h"

#include <cstdio>
#include <filesystem>

#include "engine/Assets.h"
#include "engine/Log.h"

namespace engine {
namespace {
VideoPlayer::DurationProbe& Probe() {
    static VideoPlayer::DurationProbe probe;
    return probe;
}
constexpr const char* kClock = "video";
}  // namespace

void VideoPlayer::SetDurationProbe(DurationProbe probe) {
    Probe() = std::move(probe);
}

Ref<VideoPlayer> VideoPlayer::Create() {
    return Make<VideoPlayer>();
}

VideoPlayer::VideoPlayer() {
    SetAnchorPoint({0.5f, 0.5f});
}

void VideoPlayer::Send(Event event) {
    if (callback_) {
        // The callback may remove the player: keep it for the call.
        Ref<VideoPlayer> self(this);
        // Runs a copy, so the callback may replace callback_ while it is running.
        auto callback = callback_;
        callback(this, event);
    }
}

void VideoPlayer::Play() {
    std::optional<double> length = Probe() ? Probe()(file_) : std::nullopt;
    placeholder_ = !length.has_value() || *length <= 0;
    still_.clear();
    if (placeholder_) {
        // "intro.mp4" and "intro" both give "intro_still.png"; a name containing '/' gets no
        // still.
        const std::string still = file_.substr(0, file_.rfind('.')) + "_still.png";
        const std::string path = ImageCatalog::PathOf(still);
        std::error_code error;
        if (file_.find('/') == std::string::npos && !path.empty() &&
            std::filesystem::is_regular_file(path, error)) {
            still_ = still;
        } else {
            LogWarning("VideoPlayer: cannot play \"%s\"; showing a placeholder", file_.c_str());
        }
    }
    duration_ = placeholder_ ? kPlaceholderSeconds : *length;
    position_ = 0;
    playing_ = true;
    Schedule(kClock, 0.0f, [this](float dt) { Advance(dt); });
    Send(Event::Playing);
}

void VideoPlayer::Advance(float dt) {
    if (!playing_) {
        return;
    }
    position_ += dt;
    // The margin absorbs rounding in the summed steps: 0.9999999995 of 1 second counts as the end.
    if (position_ + 1e-9 >= duration_) {
        playing_ = false;
        Unschedule(kClock);
        Send(Event::Completed);
    }
}

void VideoPlayer::Pause() {
    if (!playing_) {
        return;
    }
    playing_ = false;
    Send(Event::Paused);
}

void VideoPlayer::Resume() {
    // After a stop this plays again from the start; after the end it does nothing.
    if (playing_ || duration_ <= 0 || position_ >= duration_) {
        return;
    }
    playing_ = true;
    // After Pause() the clock is still scheduled; only after Stop() must it be started again.
    if (!IsScheduled(kClock)) {
        Schedule(kClock, 0.0f, [this](float dt) { Advance(dt); });
    }
    Send(Event::Playing);
}

void VideoPlayer::Stop() {
    bool wasActive = IsScheduled(kClock);
    playing_ = false;
    Unschedule(kClock);
    // duration_ is kept, so Resume() can start over from 0, even after a completed video.
    position_ = 0;
    if (wasActive) {
        Send(Event::Stopped);
    }
}

void VideoPlayer::DescribeInto(std::string& out) const {
    out += " file=\"" + file_ + "\"";
    out += playing_ ? " playing" : " idle";
}

}  // namespace engine
