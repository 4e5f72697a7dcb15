#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/Node.h"

namespace engine {

class VideoPlayer;

// Plays a video file over the screen. Events go to the callback: Playing, Paused, Stopped,
// Completed. Playback runs on virtual time (it stops while the Director is paused).
//
// A file that cannot be played (missing, or no video backend, as in headless runs) shows a
// placeholder for kPlaceholderSeconds and then completes, so that a screen waiting for the end
// of a video never waits forever. The placeholder is the video's still, "<stem>_still.png" of
// the art folder, when there is one (our art draws one for each video the game plays).
class VideoPlayer : public Node {
public:
    enum class Event { Playing, Paused, Stopped, Completed };
    using Callback = std::function<void(VideoPlayer* player, Event event)>;
    static constexpr double kPlaceholderSeconds = 1.0;

    // How long a file plays; nullopt when it cannot be played. The headless default can play
    // nothing. A desktop backend installs its own.
    using DurationProbe = std::function<std::optional<double>(const std::string& file)>;
    static void SetDurationProbe(DurationProbe probe);

    static Ref<VideoPlayer> Create();
    VideoPlayer();
    const char* Kind() const override { return "VideoPlayer"; }

    void SetFileName(const std::string& file) { file_ = file; }
    const std::string& FileName() const { return file_; }
    void SetFullScreen(bool fullScreen) { fullScreen_ = fullScreen; }
    bool IsFullScreen() const { return fullScreen_; }
    void SetKeepAspectRatio(bool keep) { keepAspect_ = keep; }
    bool KeepsAspectRatio() const { return keepAspect_; }
    void SetEventCallback(Callback callback) { callback_ = std::move(callback); }

    void Play();
    void Pause();
    void Resume();
    void Stop();
    bool IsPlaying() const { return playing_; }
    // True while the placeholder stands in for a file that cannot be played.
    bool IsPlaceholder() const { return placeholder_; }
    // The still that stands in, empty when there is none (the window draws a dark screen).
    const std::string& Still() const { return still_; }
    double Position() const { return position_; }

    void DescribeInto(std::string& out) const override;

private:
    void Send(Event event);
    void Advance(float dt);

    std::string file_;
    Callback callback_;
    bool fullScreen_ = false;
    bool keepAspect_ = true;
    bool playing_ = false;
    bool placeholder_ = false;
    std::string still_;
    double duration_ = 0;
    double position_ = 0;
};

}  // namespace engine
