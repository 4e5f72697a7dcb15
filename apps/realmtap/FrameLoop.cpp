#include "FrameLoop.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>

#include "engine/Application.h"
#include "engine/Director.h"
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

int FrameLoop::Run() {
    engine::Director* director = engine::Director::getInstance();
    engine::sdl::WindowEvents events;
    events.onQuit = [this] { quit_ = true; };
    events.onBackground = [this] { app_.EnterBackground(); };
    events.onForeground = [this] { app_.EnterForeground(); };

    double last = Now();
    while (!quit_) {
        if (app_.InBackground() || !director->IsAnimating()) {
            // Stopped: no ticks, no drawing, only the window's events (waking up to four times a
            // second keeps the capture countdown of an unattended run going).
            window_.WaitEvents(events, 250);
            double now = Now();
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
        director->Tick(dt);
        window_.DrawFrame();
        StepCapture(dt);
        const double rest = director->AnimationInterval() - (Now() - frameStart);
        if (rest > 0.001) {
            SDL_Delay(static_cast<Uint32>(rest * 1000));
        }
    }
    // Closing is leaving for good: the background sequence saves everything first.
    app_.EnterBackground();
    return status_;
}
