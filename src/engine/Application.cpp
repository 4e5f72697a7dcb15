/*
 * Holds one process-wide pointer to the newest application object and forwards the platform's
 * notifications to the game's handlers.
 */
#include "engine/Application.h"

namespace engine {
namespace {
Application* current = nullptr;
}

Application::Application() {
    current = this;
}

Application::~Application() {
    // Destroying an older object must not unregister a newer one that has taken its place.
    if (current == this) {
        current = nullptr;
    }
}

Application* Application::Current() {
    return current;
}

bool Application::Launch() {
    background_ = false;
    return ApplicationDidFinishLaunching();
}

void Application::EnterBackground() {
    if (background_) {
        return;
    }
    // Set before the handler runs, so InBackground() is already true inside it.
    background_ = true;
    ApplicationDidEnterBackground();
}

void Application::EnterForeground() {
    if (!background_) {
        return;
    }
    background_ = false;
    ApplicationWillEnterForeground();
}

}  // namespace engine
