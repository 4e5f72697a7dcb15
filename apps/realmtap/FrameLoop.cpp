#include "FrameLoop.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/Application.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/InputRecording.h"
#include "engine/Log.h"
#include "engine/ScreenCapture.h"
#include "engine/sdl/DesktopWindow.h"

namespace {

// A stall longer than this (the window dragged, the machine suspended) counts as this much, so
// actions do not leap; the game's own clock covers long absences.
constexpr double kLongestFrame = 0.25;

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void FrameLoop::CaptureAndQuitAfter(const std::string& path, double seconds) {
    capturePath_ = path;
    captureAfter_ = seconds;
}

void FrameLoop::StepCapture(double dt) {
    elapsed_ += dt;
    if (capturePath_.empty() || captureRequested_ || elapsed_ < captureAfter_) {
        return;
    }
    captureRequested_ = true;
    // Taken at the next tick, after this frame has been drawn.
    engine::CaptureScreen(
        [this](bool ok, const std::string& path) {
            if (ok) {
                engine::Log("realmtap: screenshot written to %s", path.c_str());
            }
            status_ = ok ? 0 : 1;
            quit_ = true;
        },
        capturePath_);
}

void FrameLoop::StepRecorded(double dt, bool ticking) {
    engine::Director* director = engine::Director::getInstance();
    const double step = director->AnimationInterval();
    pending_ += dt;
    while (pending_ >= step) {
        pending_ -= step;
        if (ticking) {
            director->Tick(step);
        }
        recorder_->Advance(step);
        engine::WallClock::Set(clock_ +
                               static_cast<std::time_t>(std::floor(recorder_->Now() + 1e-9)));
    }
}

int FrameLoop::Run() {
    engine::Director* director = engine::Director::getInstance();
    engine::sdl::WindowEvents events;
    events.onQuit = [this] { quit_ = true; };
    events.onBackground = [this] {
        recorder_ != nullptr ? recorder_->Background() : app_.EnterBackground();
    };
    events.onForeground = [this] {
        recorder_ != nullptr ? recorder_->Foreground() : app_.EnterForeground();
    };

    double last = Now();
    while (!quit_) {
        if (app_.InBackground() || !director->IsAnimating()) {
            // Stopped: no ticks, no drawing, only the window's events (waking up to four times a
            // second keeps the capture countdown of an unattended run going).
            window_.WaitEvents(events, 250);
            double now = Now();
            if (recorder_ != nullptr) {
                StepRecorded(now - last, false);
            }
            StepCapture(now - last);
            last = now;
            if (!capturePath_.empty() && captureRequested_) {
                director->Tick(0);  // delivers the capture
            }
            continue;
        }
        const double frameStart = Now();
        window_.PollEvents(events);
        if (quit_) {
            break;
        }
        const double dt = std::clamp(frameStart - last, 0.0, kLongestFrame);
        last = frameStart;
        if (recorder_ != nullptr) {
            StepRecorded(dt, true);
        } else {
            director->Tick(dt);
        }
        window_.DrawFrame();
        StepCapture(dt);
        const double rest = director->AnimationInterval() - (Now() - frameStart);
        if (rest > 0.001) {
            SDL_Delay(static_cast<Uint32>(rest * 1000));
        }
    }
    // Closing is leaving for good: the background sequence saves everything first.
    recorder_ != nullptr ? recorder_->Background() : app_.EnterBackground();
    return status_;
}
