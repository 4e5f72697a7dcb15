#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/Geometry.h"
#include "engine/InputRecording.h"
#include "engine/sdl/Letterbox.h"

struct SDL_Renderer;
struct SDL_Window;
union SDL_Event;

namespace engine::sdl {

class FontLibrary;
class SceneRenderer;
class TextureCache;

struct WindowOptions {
    std::string title = "Realmtap";
    // Window size in screen pixels; 0 x 0: the design size, shrunk to fit the screen.
    int width = 0;
    int height = 0;
    bool vsync = true;
    // "software" forces SDL's software renderer (tests, benchmarks); empty lets SDL choose.
    std::string renderDriver;
    // Modal message boxes are shown only when a player is there to close them.
    bool interactive = true;
};

// What the window tells the program. Empty handlers are skipped.
struct WindowEvents {
    std::function<void()> onQuit;        // the window was closed
    std::function<void()> onBackground;  // focus lost or minimised
    std::function<void()> onForeground;  // back again
};

// The desktop window of the engine: opens SDL's window and renderer, installs the engine's seams
// that draw, measure text, capture the screen and show message boxes, turns the mouse into the one
// touch (in design points, through the letterbox), the wheel into scrolling the list under the
// pointer, Escape and Backspace into the back key and
// typed text into the focused edit box, and draws the Director's running scene.
//
// One window per process; main thread only.
class DesktopWindow {
public:
    DesktopWindow();
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // False with the reason when there is no display (or SDL cannot make a window).
    bool Open(const WindowOptions& options, std::string* error);
    bool IsOpen() const { return window_ != nullptr; }
    // Whether presenting waits for the display's refresh.
    bool HasVsync() const { return vsync_; }

    // Handles every pending event (PollEvents) or waits up to `timeoutMs` for one (WaitEvents,
    // for idle times in the background). Returns the number handled.
    int PollEvents(const WindowEvents& events);
    int WaitEvents(const WindowEvents& events, int timeoutMs);
    void HandleEvent(const SDL_Event& event, const WindowEvents& events);

    // Every input event goes through `input` (which delivers it, and records it while recording);
    // nullptr: through the window's own recorder, which never records.
    void SetInput(InputRecorder* input) { input_ = input != nullptr ? input : &ownInput_; }

    // Draws the running scene and presents it.
    void DrawFrame();
    // Draws the running scene at the design size (394 x 700 pixels, one per point) and writes it
    // as a PNG. Returns success.
    bool CaptureDesign(const std::string& path);

    // Where the design sits in the renderer's output now.
    Letterbox CurrentLetterbox() const;
    void SetSize(int width, int height);
    SDL_Window* Window() const { return window_; }
    SDL_Renderer* Renderer() const { return renderer_; }
    TextureCache& Textures() { return *textures_; }
    FontLibrary& Fonts() { return *fonts_; }
    SceneRenderer& Scene() { return *scene_; }

private:
    void HandleMouse(const SDL_Event& event);
    void HandleWheel(const SDL_Event& event);
    void HandleKey(const SDL_Event& event);
    void UpdateTextInput();
    Vec2 WindowToOutput(int x, int y) const;
    void RemoveSeams();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<FontLibrary> fonts_;
    std::unique_ptr<TextureCache> textures_;
    std::unique_ptr<SceneRenderer> scene_;
    bool vsync_ = false;
    InputRecorder ownInput_;
    InputRecorder* input_ = &ownInput_;
    bool pressed_ = false;
    bool backDown_ = false;
    bool textInput_ = false;
    bool seams_ = false;
};

}  // namespace engine::sdl
