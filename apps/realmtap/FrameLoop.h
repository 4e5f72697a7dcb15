#pragma once

#include <functional>
#include <string>

namespace engine {
class Application;
}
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
    // Runs until quit; returns the program's exit status.
    int Run();
    void RequestQuit() { quit_ = true; }

    // Seconds of real time ticked so far.
    double Elapsed() const { return elapsed_; }

private:
    void StepCapture(double dt);

    engine::sdl::DesktopWindow& window_;
    engine::Application& app_;
    bool quit_ = false;
    int status_ = 0;
    double elapsed_ = 0;
    std::string capturePath_;
    double captureAfter_ = -1;
    bool captureRequested_ = false;
};
