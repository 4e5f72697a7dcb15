#pragma once

#include <ctime>
#include <functional>
#include <string>

namespace engine {
class Application;
class InputRecorder;
}  // namespace engine
namespace engine::sdl {
class DesktopWindow;
}

// The desktop frame loop: ticks the Director at its frame interval (60 Hz) with the real time
// that passed, draws, and sleeps out the rest of the frame (or lets vsync wait), so an idle game
// does not spin a core. While the application is in the background (focus lost, minimised) the
// loop only waits for window events. Closing the window, or the game asking to close, ends it;
// the application then goes to the background once more, which saves the game.
class FrameLoop {
public:
    FrameLoop(engine::sdl::DesktopWindow& window, engine::Application& app)
        : window_(window), app_(app) {}

    // Writes a capture to `path` once `seconds` of running time have passed and then quits;
    // `Run` returns 0 when the capture was written, 1 when it failed.
    void CaptureAndQuitAfter(const std::string& path, double seconds);
    // Records the session (--record): input goes through `recorder`, the game ticks in fixed
    // steps of the frame interval (as many as the real time that passed holds), and the game's
    // wall clock is `clock` plus the game time, so that a replay on the headless engine meets
    // every event on the same tick and reads the same clock.
    void SetRecorder(engine::InputRecorder* recorder, std::time_t clock) {
        recorder_ = recorder;
        clock_ = clock;
    }
    // Runs until quit; returns the program's exit status.
    int Run();
    void RequestQuit() { quit_ = true; }

    // Seconds of real time ticked so far.
    double Elapsed() const { return elapsed_; }

private:
    void StepCapture(double dt);
    // Recording: runs the whole ticks that `dt` of real time holds (none in the background).
    void StepRecorded(double dt, bool ticking);

    engine::sdl::DesktopWindow& window_;
    engine::Application& app_;
    bool quit_ = false;
    int status_ = 0;
    double elapsed_ = 0;
    std::string capturePath_;
    double captureAfter_ = -1;
    bool captureRequested_ = false;
    engine::InputRecorder* recorder_ = nullptr;
    std::time_t clock_ = 0;
    double pending_ = 0;  // real time not yet ticked
};
