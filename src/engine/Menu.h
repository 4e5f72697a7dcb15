#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Sprite.h"

namespace engine {

// The geometry stamps of a node and of each ancestor up to the root (the node first), as they were
// when something was computed from them: what was computed holds while every one is unchanged.
struct StampsToRoot {
    static constexpr int kMostLevels = 16;
    std::uint64_t stamps[kMostLevels];
    int levels = 0;  // 0: none taken, or the way was deeper than `most`

    bool StillHold(const Node* from) const;
    // Takes the stamps of `from` and its ancestors; none when there are more than `most`.
    void Take(const Node* from, int most = kMostLevels);
};

class MenuItem;
using MenuCallback = std::function<void(MenuItem* item)>;

// A button of a Menu. Anchor at the centre; the content size is its image's size.
class MenuItem : public Node {
public:
    const char* Kind() const override { return "MenuItem"; }
    MenuItem* AsMenuItem() override { return this; }

    void SetEnabled(bool enabled);
    bool IsEnabled() const { return enabled_; }
    bool IsSelected() const { return selected_; }
    void SetCallback(MenuCallback callback) { callback_ = std::move(callback); }

    // Pressed look on / off (the menu calls these while a finger is on the item).
    virtual void Selected() { selected_ = true; }
    virtual void Unselected() { selected_ = false; }
    // Runs the callback (when enabled) with this item.
    virtual void Activate();
    // True when `worldPoint` falls on the item's content rectangle.
    bool HitBy(Vec2 worldPoint) const;

    void DescribeInto(std::string& out) const override;

protected:
    MenuItem() { SetAnchorPoint({0.5f, 0.5f}); }

private:
    // A menu tests every item against every touch, and an item's way to world space is a product
    // over all its ancestors. The inverse is kept with the geometry stamps of the nodes it was
    // computed from (this item first, the root last) and computed again when one differs.
    struct WorldToItem {
        Affine transform;
        StampsToRoot stamps;  // none: nothing kept
        // The menu's way to the root (Menu::WayToRoot) the stamps above this item were found
        // equal to last; 0: none.
        std::uint64_t way = 0;
    };
    const Affine& WorldToItemTransform() const;
    // The same, asked by its menu with the mark of the menu's way to the root as it is now: the
    // kept transform holds while the mark and this item's own stamp do.
    const Affine& WorldToItemTransform(std::uint64_t menuWay) const;
    bool Contains(const Affine& worldToItem, Vec2 worldPoint) const;
    friend class Menu;

    MenuCallback callback_;
    bool enabled_ = true;
    bool selected_ = false;
    mutable WorldToItem worldToItem_;
};

// A button drawn from images: normal, pressed (selected) and optionally disabled. Missing images
// show "blank.png" (see Sprite).
class MenuItemImage : public MenuItem {
public:
    static Ref<MenuItemImage> Create(const std::string& normal, const std::string& pressed,
                                     MenuCallback callback);
    static Ref<MenuItemImage> Create(const std::string& normal, const std::string& pressed,
                                     const std::string& disabled, MenuCallback callback);
    MenuItemImage() = default;
    const char* Kind() const override { return "MenuItemImage"; }

    void SetNormalImage(const std::string& file);
    void SetPressedImage(const std::string& file);
    void SetDisabledImage(const std::string& file);
    Sprite* NormalImage() const { return normal_.get(); }
    Sprite* PressedImage() const { return pressed_.get(); }
    Sprite* DisabledImage() const { return disabled_.get(); }
    // The image shown now.
    Sprite* ShownImage() const;

    void Selected() override;
    void Unselected() override;

    void DescribeInto(std::string& out) const override;

private:
    void UpdateShown();

    Ref<Sprite> normal_;
    Ref<Sprite> pressed_;
    Ref<Sprite> disabled_;
};

// Holds menu items and turns touches into presses: the item under the finger at touch begin is
// pressed; lifting the finger on it activates it; moving off unpresses it. A menu takes touches
// before the scene's own listeners (TouchListener::kMenuPriority) and by default swallows the
// touches it takes. Invisible or disabled menus take nothing.
//
// Position and anchor are at the origin, so items are placed in the menu's parent's coordinates.
// Subclasses (a list's menu) refine the touch handling through the virtual handlers.
class Menu : public Node {
public:
    static Ref<Menu> Create();
    static Ref<Menu> Create(std::vector<Ref<MenuItem>> items);
    Menu();
    const char* Kind() const override { return "Menu"; }

    void AddItem(Ref<MenuItem> item) { AddChild(std::move(item)); }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool IsEnabled() const { return enabled_; }
    void SetSwallowTouches(bool swallow);
    bool SwallowsTouches() const;
    MenuItem* SelectedItem() const { return selected_.get(); }

    // The enabled, visible item whose box contains the world point (front-most first).
    MenuItem* ItemForTouch(Vec2 worldPoint) const;

    void OnEnter() override;

    virtual bool OnTouchBegan(const Touch& touch);
    virtual void OnTouchMoved(const Touch& touch);
    virtual void OnTouchEnded(const Touch& touch);
    virtual void OnTouchCancelled(const Touch& touch);

protected:
    Ref<MenuItem> selected_;
    bool tracking_ = false;

private:
    // A mark of the geometry stamps from this menu to the root, new whenever one of them is
    // (0: deeper than kept). Every item of a touch's test shares this part of its way.
    std::uint64_t WayToRoot() const;
    struct Way {
        StampsToRoot stamps;
        std::uint64_t mark = 0;
    };
    inline static std::uint64_t lastWayMark_ = 0;

    Ref<TouchListener> listener_;
    bool enabled_ = true;
    mutable Way way_;
};

}  // namespace engine
