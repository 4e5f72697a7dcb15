#pragma once

#include <vector>

#include "engine/Menu.h"

// The menu of a list's rows. Unlike a plain menu it lets every touch through to the scroll view
// beneath, so a drag that starts on a button still scrolls the list, and it activates a button
// only for a tap:
// - a finger that moved more than 3 points on either axis between touching and lifting was a
//   drag, and presses nothing;
// - a tap that ends outside the window of the scroll view holding the menu (the part of the list
//   now on screen) presses nothing, so a row scrolled half out of the window reacts only on its
//   visible part. A menu in no scroll view takes taps anywhere.
class ScrollMenu : public engine::Menu {
public:
    // Farthest a tap may move on either axis and still press its button.
    static constexpr float kTapSlop = 3;

    static engine::Ref<ScrollMenu> create();
    static engine::Ref<ScrollMenu> create(std::vector<engine::Ref<engine::MenuItem>> items);
    static engine::Ref<ScrollMenu> createWithItem(engine::Ref<engine::MenuItem> item);
    static engine::Ref<ScrollMenu> createWithItems(engine::Ref<engine::MenuItem> item,
                                                   std::vector<engine::Ref<engine::MenuItem>> list);
    static engine::Ref<ScrollMenu> createWithArray(
        std::vector<engine::Ref<engine::MenuItem>> items);

    ScrollMenu();
    const char* Kind() const override { return "ScrollMenu"; }

    bool OnTouchBegan(const engine::Touch& touch) override;
    void OnTouchEnded(const engine::Touch& touch) override;

    // The touch lies inside the window of the scroll view around this menu.
    bool CheckScrollButtonEnable(const engine::Touch& touch) const;

private:
    engine::Vec2 start_;
    engine::Vec2 end_;
};
