#include "engine/sdl/DesktopWindow.h"

#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/Director.h"
#include "engine/EditBox.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/MessageBox.h"
#include "engine/Scene.h"
#include "engine/ScreenCapture.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "engine/sdl/FontLibrary.h"
#include "engine/sdl/SceneRenderer.h"
#include "engine/sdl/TextureCache.h"

namespace engine::sdl {
namespace {

// The window this process shows, for the seams installed into the engine.
DesktopWindow* current = nullptr;

// True when the renderer draws through an OpenGL that runs on the processor.
bool IsSoftwareOpenGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
        std::string(info.name).rfind("opengl", 0) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
    if (name == nullptr) {
        return false;
    }
    const std::string text(reinterpret_cast<const char*>(name));
    return text.find("llvmpipe") != std::string::npos ||
           text.find("softpipe") != std::string::npos ||
           text.find("Software Rasterizer") != std::string::npos;
}

// Whether this display's OpenGL runs on the processor, found out in a child process: an OpenGL
// driver once loaded stays in its process (Mesa's llvmpipe with a thread per core and some 60 MB),
// so the game's own process loads it only when it is going to draw with it.
bool ProbeSoftwareOpenGl() {
    const pid_t pid = ::fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            ::_exit(2);
        }
        SDL_Window* window =
            SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        SDL_Renderer* renderer =
            window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
        ::_exit(renderer != nullptr && IsSoftwareOpenGl(renderer) ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

bool IsBackKey(SDL_Keycode key) {
    return key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_AC_BACK;
}

}  // namespace

DesktopWindow::DesktopWindow() = default;

DesktopWindow::~DesktopWindow() {
    RemoveSeams();
    scene_.reset();
    textures_.reset();
    fonts_.reset();
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    // The video subsystem stays up until the process ends: shutting it down unloads the display
    // libraries, and a window opened again later (tests) would load them afresh.
}

bool DesktopWindow::Open(const WindowOptions& options, std::string* error) {
    const bool driverChosen =
        !options.renderDriver.empty() || SDL_getenv("SDL_RENDER_DRIVER") != nullptr;
    // Asked before this process opens its display (a child shares nothing of it then).
    if (!driverChosen && SDL_WasInit(SDL_INIT_VIDEO) == 0 && ProbeSoftwareOpenGl()) {
        Log("DesktopWindow: OpenGL is drawn in software here; using SDL's software renderer");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = std::string("cannot open a display: ") + SDL_GetError();
        return false;
    }
    // With no display SDL falls back to drawing off screen, which nobody would see: unless asked
    // for by name, that is no window at all.
    const std::string driver =
        SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && (wanted == nullptr || driver != wanted)) {
        *error =
            "cannot open a display: no X11 or Wayland display is set (DISPLAY, WAYLAND_DISPLAY)";
        return false;
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    const Size design = Director::getInstance()->DesignResolution();
    int width = options.width, height = options.height;
    if (width <= 0 || height <= 0) {
        width = static_cast<int>(design.width);
        height = static_cast<int>(design.height);
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && height > usable.h - 40) {
            float shrink = static_cast<float>(usable.h - 40) / static_cast<float>(height);
            width = static_cast<int>(width * shrink);
            height = static_cast<int>(height * shrink);
        }
    }
    auto makeWindow = [&] {
        window_ =
            SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (window_ != nullptr) {
            SDL_SetWindowMinimumSize(window_, 120, 160);
        }
        return window_ != nullptr;
    };
    if (!makeWindow()) {
        *error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    if (!options.renderDriver.empty()) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, options.renderDriver.c_str());
    }
    // SDL's software renderer would otherwise hand its finished frames to an OpenGL texture to
    // show them, which costs more than drawing them where OpenGL itself runs in software; the
    // display's own shared-memory image is the cheap way.
    const char* requested = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (requested != nullptr && std::string(requested) == "software") {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    Uint32 flags = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    renderer_ = SDL_CreateRenderer(window_, -1, flags | SDL_RENDERER_TARGETTEXTURE);
    if (renderer_ != nullptr && !driverChosen && IsSoftwareOpenGl(renderer_)) {
        // OpenGL drawn by the processor (Mesa's llvmpipe, as on a machine without a graphics
        // driver or under Xvfb) costs more than twice what SDL's own software renderer does for
        // this game's 2D frames: start again with that one.
        Log("DesktopWindow: OpenGL is drawn in software here; using SDL's software renderer");
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        SDL_DestroyWindow(window_);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!makeWindow()) {
            *error = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
    }
    if (renderer_ == nullptr) {
        renderer_ =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    }
    if (renderer_ == nullptr) {
        *error = std::string("cannot make a renderer: ") + SDL_GetError();
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

    fonts_ = std::make_unique<FontLibrary>();
    if (!fonts_->Open(error)) {
        return false;
    }
    textures_ = std::make_unique<TextureCache>(renderer_, *fonts_);
    scene_ = std::make_unique<SceneRenderer>(renderer_, *textures_);
    SDL_StopTextInput();

    // The engine's seams: text measured with the real fonts, captures of this window, and
    // message boxes on screen.
    current = this;
    seams_ = true;
    SetTextMetrics(std::make_unique<FontTextMetrics>(*fonts_));
    SetScreenWriter(
        [](const std::string& path) { return current != nullptr && current->CaptureDesign(path); });
    const bool interactive = options.interactive;
    SetMessageBoxHandler([interactive](const std::string& text, const std::string& title) {
        Log("MessageBox %s: %s", title.c_str(), text.c_str());
        if (interactive && current != nullptr) {
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title.c_str(), text.c_str(),
                                     current->Window());
        }
    });
    Log("DesktopWindow: %s video, %s renderer, %dx%d, vsync %s", SDL_GetCurrentVideoDriver(),
        info.name, width, height, vsync_ ? "on" : "off");
    return true;
}

void DesktopWindow::RemoveSeams() {
    if (!seams_) {
        return;
    }
    seams_ = false;
    current = nullptr;
    SetTextMetrics(nullptr);
    SetScreenWriter(nullptr);
    SetMessageBoxHandler(nullptr);
}

Letterbox DesktopWindow::CurrentLetterbox() const {
    int w = 0, h = 0;
    if (renderer_ != nullptr) {
        SDL_GetRendererOutputSize(renderer_, &w, &h);
    }
    return Letterbox::Fit(Director::getInstance()->DesignResolution(), static_cast<float>(w),
                          static_cast<float>(h));
}

void DesktopWindow::SetSize(int width, int height) {
    SDL_SetWindowSize(window_, width, height);
}

Vec2 DesktopWindow::WindowToOutput(int x, int y) const {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    float sx = ww > 0 ? static_cast<float>(ow) / static_cast<float>(ww) : 1;
    float sy = wh > 0 ? static_cast<float>(oh) / static_cast<float>(wh) : 1;
    // The centre of the pixel under the pointer.
    return {(static_cast<float>(x) + 0.5f) * sx, (static_cast<float>(y) + 0.5f) * sy};
}

int DesktopWindow::PollEvents(const WindowEvents& events) {
    int handled = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        HandleEvent(event, events);
        ++handled;
    }
    UpdateTextInput();
    return handled;
}

int DesktopWindow::WaitEvents(const WindowEvents& events, int timeoutMs) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeoutMs) == 0) {
        return 0;
    }
    HandleEvent(event, events);
    return 1 + PollEvents(events);
}

void DesktopWindow::HandleEvent(const SDL_Event& event, const WindowEvents& events) {
    auto call = [](const std::function<void()>& handler) {
        if (handler) {
            handler();
        }
    };
    switch (event.type) {
        case SDL_QUIT:
            call(events.onQuit);
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    call(events.onQuit);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    if (pressed_) {
                        pressed_ = false;
                        input_->TouchCancelled();
                    }
                    call(events.onBackground);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                    call(events.onForeground);
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
            HandleMouse(event);
            break;
        case SDL_MOUSEWHEEL:
            HandleWheel(event);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            HandleKey(event);
            break;
        case SDL_TEXTINPUT:
            input_->Type(event.text.text);
            break;
        default:
            break;
    }
}

void DesktopWindow::HandleMouse(const SDL_Event& event) {
    Director* director = Director::getInstance();
    const Letterbox box = CurrentLetterbox();
    director->SetFrameSize({box.Width(), box.Height()});
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        if (event.button.button != SDL_BUTTON_LEFT || pressed_) {
            return;
        }
        Vec2 pixel = WindowToOutput(event.button.x, event.button.y);
        if (!box.ContainsPixel(pixel)) {
            return;  // a press on the black bars is not on the game
        }
        pressed_ = true;
        input_->TouchBegan(box.PixelToDesign(pixel));
    } else if (event.type == SDL_MOUSEMOTION) {
        if (pressed_) {
            input_->TouchMoved(
                box.ClampedPixelToDesign(WindowToOutput(event.motion.x, event.motion.y)));
        }
    } else if (event.button.button == SDL_BUTTON_LEFT && pressed_) {
        pressed_ = false;
        input_->TouchEnded(
            box.ClampedPixelToDesign(WindowToOutput(event.button.x, event.button.y)));
    }
}

void DesktopWindow::HandleWheel(const SDL_Event& event) {
    // The wheel scrolls the front-most list under the pointer, as a drag on it would, by a
    // steady step per notch (up shows what lies above).
    constexpr float kPointsPerNotch = 40;
    const Letterbox box = CurrentLetterbox();
    const Vec2 pixel = WindowToOutput(event.wheel.mouseX, event.wheel.mouseY);
    engine::Scene* running = Director::getInstance()->RunningScene();
    if (running == nullptr || !box.ContainsPixel(pixel)) {
        return;
    }
    const Vec2 point = box.PixelToDesign(pixel);
    ScrollView* front = nullptr;
    std::function<void(Node&)> visit = [&](Node& node) {
        if (!node.IsVisible()) {
            return;
        }
        if (auto* view = dynamic_cast<ScrollView*>(&node)) {
            Vec2 local = view->ConvertToNodeSpace(point);
            Size size = view->ViewSize();
            if (Rect(0, 0, size.width, size.height).Contains(local)) {
                front = view;
            }
        } else if (front != nullptr && dynamic_cast<Sprite*>(&node) != nullptr &&
                   node.DisplayedOpacity() > 0 && node.WorldBoundingBox().Contains(point)) {
            // A picture drawn over the list (a popup's dimmer) covers it, unless it is one of
            // the list's own rows.
            const Node* up = &node;
            while (up != nullptr && up != front) {
                up = up->Parent();
            }
            if (up == nullptr) {
                front = nullptr;
            }
        }
        for (const auto& child : node.Children()) {
            visit(*child);
        }
    };
    visit(*running);
    if (front == nullptr) {
        return;
    }
    float notches =
        event.wheel.preciseY != 0 ? event.wheel.preciseY : static_cast<float>(event.wheel.y);
    if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        notches = -notches;
    }
    Vec2 delta{0, -notches * kPointsPerNotch};
    if (front->GetDirection() == ScrollView::Direction::Horizontal) {
        delta = {notches * kPointsPerNotch, 0};
    }
    front->SetContentOffset(front->ContentOffset() + delta);
}

void DesktopWindow::HandleKey(const SDL_Event& event) {
    const SDL_Keycode key = event.key.keysym.sym;
    if (EditBox::Focused() != nullptr) {
        // While a box is edited the keyboard types: Backspace deletes, Return finishes, Escape
        // closes the keyboard without returning.
        if (event.type == SDL_KEYDOWN) {
            if (key == SDLK_BACKSPACE) {
                input_->DeleteBackward();
            } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
                input_->Return();
            } else if (key == SDLK_ESCAPE) {
                input_->Dismiss();
            }
        }
        return;
    }
    if (!IsBackKey(key)) {
        return;
    }
    if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
        backDown_ = true;
        input_->BackPressed();
    } else if (event.type == SDL_KEYUP && backDown_) {
        backDown_ = false;
        input_->BackReleased();
    }
}

void DesktopWindow::UpdateTextInput() {
    const bool editing = EditBox::Focused() != nullptr;
    if (editing && !textInput_) {
        SDL_StartTextInput();
    } else if (!editing && textInput_) {
        SDL_StopTextInput();
    }
    textInput_ = editing;
}

void DesktopWindow::DrawFrame() {
    const Letterbox box = CurrentLetterbox();
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    scene_->BeginFrame(box);
    Director::getInstance()->Draw(*scene_);
    scene_->EndFrame();
    SDL_RenderPresent(renderer_);
    textures_->EndFrame();
}

bool DesktopWindow::CaptureDesign(const std::string& path) {
    const Size design = Director::getInstance()->DesignResolution();
    const int w = static_cast<int>(design.width), h = static_cast<int>(design.height);
    SDL_Texture* target =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (target == nullptr) {
        LogWarning("DesktopWindow: cannot capture (%s)", SDL_GetError());
        return false;
    }
    SDL_SetRenderTarget(renderer_, target);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    Letterbox box;
    box.design = design;
    scene_->BeginFrame(box);
    Director::getInstance()->Draw(*scene_);
    scene_->EndFrame();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    bool ok =
        surface != nullptr && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                                   surface->pixels, surface->pitch) == 0;
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_DestroyTexture(target);
    if (ok) {
        // The picture is opaque like the screen it shows.
        SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
        ok = IMG_SavePNG(surface, path.c_str()) == 0;
    }
    if (surface != nullptr) {
        SDL_FreeSurface(surface);
    }
    if (!ok) {
        LogWarning("DesktopWindow: cannot write the capture %s", path.c_str());
    }
    return ok;
}

}  // namespace engine::sdl
