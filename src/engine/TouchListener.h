#pragma once

#include <functional>

#include "engine/Geometry.h"
#include "engine/Object.h"

namespace engine {

class Node;

// One finger on the screen, in design points with the origin at the bottom left.
struct Touch {
    Vec2 location;       // now
    Vec2 startLocation;  // where the touch began
    Vec2 previousLocation;
    int id = 0;  // one touch at a time; increases with every new touch
};

// A one-touch listener bound to a node (AddTouchListener). Listeners are asked by priority (lower
// first; menus use kMenuPriority, so every menu is asked before the scene's own listeners), and for
// equal priority in front-to-back drawing order of their nodes. Only listeners of nodes in the
// running scene are asked. onBegan returning true claims the touch: that listener then gets moved,
// ended or cancelled for it. A claiming listener that swallows keeps the touch from every listener
// behind it. A listener without onBegan claims nothing.
class TouchListener : public Object {
public:
    std::function<bool(const Touch&)> onBegan;
    std::function<void(const Touch&)> onMoved;
    std::function<void(const Touch&)> onEnded;
    std::function<void(const Touch&)> onCancelled;
    bool swallowTouches = false;
    bool enabled = true;
    int priority = 0;
    static constexpr int kMenuPriority = -128;

    Node* Owner() const { return owner_; }

private:
    friend class Node;
    Node* owner_ = nullptr;
};

enum class KeyCode { Back, Other };

// Keys: the platform back key (Escape on the desktop). Every enabled listener of a running node
// hears a key, front to back, until one that claims keys has heard it: a panel over everything
// (an advertisement) keeps the back key from the screens beneath it.
class KeyListener : public Object {
public:
    std::function<void(KeyCode)> onPressed;
    std::function<void(KeyCode)> onReleased;
    bool enabled = true;
    bool claimsKeys = false;

    Node* Owner() const { return owner_; }

private:
    friend class Node;
    Node* owner_ = nullptr;
};

}  // namespace engine
