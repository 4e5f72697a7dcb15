#pragma once

namespace engine {

// The application object: the game derives from it and the platform layer (the desktop main, the
// headless runner, tests) delivers the three lifecycle notifications through Launch,
// EnterBackground and EnterForeground. The game's handlers decide what to do with the engine
// (stop the frame loop, pause, save); the platform only keeps the notifications in a sane order.
class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The live application object (the last one constructed), or nullptr.
    static Application* Current();

    virtual bool ApplicationDidFinishLaunching() = 0;
    virtual void ApplicationDidEnterBackground() = 0;
    virtual void ApplicationWillEnterForeground() = 0;

    // Platform side. EnterBackground is ignored while already in the background and
    // EnterForeground while in the foreground, so the pair can repeat any number of times.
    bool Launch();
    void EnterBackground();
    void EnterForeground();
    bool InBackground() const { return background_; }

private:
    bool background_ = false;
};

}  // namespace engine
