/*
 * Decides whether a touch on a list's row counts as a tap. OnTouchBegan notes where the finger
 * landed; OnTouchEnded measures how far it moved and then asks CheckScrollButtonEnable about the
 * window. A touch that passes both goes on to the base menu, and one that fails either is
 * cancelled.
 */
#include "scene/ScrollMenu.h"

#include <utility>

#include "engine/ScrollView.h"

engine::Ref<ScrollMenu> ScrollMenu::create() {
    return engine::Make<ScrollMenu>();
}

engine::Ref<ScrollMenu> ScrollMenu::create(std::vector<engine::Ref<engine::MenuItem>> items) {
    return createWithArray(std::move(items));
}

engine::Ref<ScrollMenu> ScrollMenu::createWithItem(engine::Ref<engine::MenuItem> item) {
    return createWithItems(std::move(item), {});
}

engine::Ref<ScrollMenu> ScrollMenu::createWithItems(
    engine::Ref<engine::MenuItem> item, std::vector<engine::Ref<engine::MenuItem>> list) {
    std::vector<engine::Ref<engine::MenuItem>> items;
    if (item) {
        items.push_back(std::move(item));
    }
    for (auto& more : list) {
        items.push_back(std::move(more));
    }
    return createWithArray(std::move(items));
}

// The variants that take items all end here, where null items are skipped.
engine::Ref<ScrollMenu> ScrollMenu::createWithArray(
    std::vector<engine::Ref<engine::MenuItem>> items) {
    engine::Ref<ScrollMenu> menu = create();
    for (auto& item : items) {
        if (item) {
            menu->AddItem(std::move(item));
        }
    }
    return menu;
}

ScrollMenu::ScrollMenu() {
    // The scroll view under the list must still see the touch to scroll.
    SetSwallowTouches(false);
}

bool ScrollMenu::OnTouchBegan(const engine::Touch& touch) {
    start_ = touch.location;
    return engine::Menu::OnTouchBegan(touch);
}

void ScrollMenu::OnTouchEnded(const engine::Touch& touch) {
    end_ = touch.location;
    const float dx = end_.x - start_.x;
    const float dy = end_.y - start_.y;
    // Each axis is tested alone and the limit itself passes: a move of (3, -3) is a tap, (0, 3.5)
    // a drag.
    if (dx > kTapSlop || dy > kTapSlop || dx < -kTapSlop || dy < -kTapSlop) {
        // The base menu saw this touch begin, so it is told of the cancel and not left waiting for
        // an end.
        OnTouchCancelled(touch);
        return;
    }
    if (CheckScrollButtonEnable(touch)) {
        engine::Menu::OnTouchEnded(touch);
    } else {
        OnTouchCancelled(touch);
    }
}

bool ScrollMenu::CheckScrollButtonEnable(const engine::Touch& touch) const {
    // The window of the scroll view the rows sit in: each list answers only inside its own, so a
    // list opened over another needs nothing kept aside.
    for (const engine::Node* node = Parent(); node != nullptr; node = node->Parent()) {
        if (const auto* view = dynamic_cast<const engine::ScrollView*>(node)) {
            return view->WorldBoundingBox().Contains(touch.location);
        }
    }
    return true;
}
