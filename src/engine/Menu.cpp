/*
 * Turns touches into presses of menu items. A Menu's touch listener finds the item under the
 * finger, holds it in selected_ while the touch lasts and activates the one still selected when
 * the touch ends. MenuItemImage shows the sprite that matches the item's state. Hit testing needs
 * the transform from world to item space, which an item caches together with the geometry stamps
 * of the nodes up to the root. The menu checks the part of that way its items share once per
 * search.
 */
#include "engine/Menu.h"

namespace engine {

void MenuItem::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) {
        selected_ = false;
    }
}

void MenuItem::Activate() {
    if (!enabled_ || !callback_) {
        return;
    }
    // The callback may remove the item (rebuilding its screen): keep it for the call.
    Ref<MenuItem> self(this);
    // A copy, so that the function being run survives if it sets another callback on the item.
    auto callback = callback_;
    callback(this);
}

// True only if the way from the node to the root has as many nodes as were recorded and every
// stamp is unchanged. With no levels recorded it is false, so an empty cache never matches.
bool StampsToRoot::StillHold(const Node* from) const {
    int level = 0;
    const Node* node = from;
    for (; node != nullptr && level < levels; node = node->Parent(), ++level) {
        if (stamps[level] != node->GeometryStamp()) {
            return false;
        }
    }
    return node == nullptr && level == levels && level > 0;
}

void StampsToRoot::Take(const Node* from, int most) {
    int taken = 0;
    const Node* node = from;
    for (; node != nullptr && taken < most; node = node->Parent()) {
        stamps[taken++] = node->GeometryStamp();
    }
    // A way cut off by the limit counts as nothing recorded: with most at 2, a chain of three
    // nodes gives levels 0, a chain of two gives 2.
    levels = node == nullptr ? taken : 0;
}

const Affine& MenuItem::WorldToItemTransform() const {
    WorldToItem& kept = worldToItem_;
    if (kept.stamps.StillHold(this)) {
        return kept.transform;
    }
    kept.transform = WorldToNodeTransform();
    kept.way = 0;
    // Deeper than the stamps reach: nothing is kept, each test computes it.
    kept.stamps.Take(this);
    return kept.transform;
}

// menuWay must come from the parent menu's WayToRoot() just before; 0 means no mark. When the item
// already carries that mark, the nodes above it are known to be unchanged and only its own stamp
// is compared. For ten items under a menu three levels deep, that is 3 + 10 stamps instead of 10 *
// 4.
const Affine& MenuItem::WorldToItemTransform(std::uint64_t menuWay) const {
    WorldToItem& kept = worldToItem_;
    if (menuWay != 0 && kept.way == menuWay && kept.stamps.levels > 1 &&
        kept.stamps.stamps[0] == GeometryStamp()) {
        return kept.transform;
    }
    const Affine& transform = WorldToItemTransform();
    // Its stamps above this item are now those of the menu's way, found equal just before.
    kept.way = kept.stamps.levels > 1 ? menuWay : 0;
    return transform;
}

bool MenuItem::HitBy(Vec2 worldPoint) const {
    return Contains(WorldToItemTransform(), worldPoint);
}

// The point is tested in the item's own space, so the rectangle stays upright however the item is
// rotated or scaled.
bool MenuItem::Contains(const Affine& worldToItem, Vec2 worldPoint) const {
    const Vec2 local = worldToItem.Apply(worldPoint);
    const Size size = ContentSize();
    return Rect(0, 0, size.width, size.height).Contains(local);
}

void MenuItem::DescribeInto(std::string& out) const {
    if (!enabled_) {
        out += " disabled";
    }
}

Ref<MenuItemImage> MenuItemImage::Create(const std::string& normal, const std::string& pressed,
                                         MenuCallback callback) {
    return Create(normal, pressed, "", std::move(callback));
}

Ref<MenuItemImage> MenuItemImage::Create(const std::string& normal, const std::string& pressed,
                                         const std::string& disabled, MenuCallback callback) {
    auto item = Make<MenuItemImage>();
    item->SetNormalImage(normal);
    if (!pressed.empty()) {
        item->SetPressedImage(pressed);
    }
    if (!disabled.empty()) {
        item->SetDisabledImage(disabled);
    }
    item->SetCallback(std::move(callback));
    return item;
}

namespace {
Ref<Sprite> ImageChild(MenuItem& item, Ref<Sprite> old, const std::string& file) {
    if (old) {
        old->RemoveFromParent();
    }
    auto sprite = Sprite::Create(file);
    sprite->SetAnchorPoint({0, 0});
    sprite->SetPosition(0, 0);
    item.AddChild(sprite, -1);
    return sprite;
}
}  // namespace

void MenuItemImage::SetNormalImage(const std::string& file) {
    normal_ = ImageChild(*this, normal_, file);
    // Only the normal image sets the item's size, and with it the touch area; the pressed and
    // disabled images leave it as it is.
    SetContentSize(normal_->ContentSize());
    UpdateShown();
}

void MenuItemImage::SetPressedImage(const std::string& file) {
    pressed_ = ImageChild(*this, pressed_, file);
    UpdateShown();
}

void MenuItemImage::SetDisabledImage(const std::string& file) {
    disabled_ = ImageChild(*this, disabled_, file);
    UpdateShown();
}

// Disabled comes before selected, and a state without a sprite of its own falls back to the normal
// one.
Sprite* MenuItemImage::ShownImage() const {
    if (!IsEnabled() && disabled_) {
        return disabled_.get();
    }
    if (IsSelected() && pressed_) {
        return pressed_.get();
    }
    return normal_.get();
}

void MenuItemImage::UpdateShown() {
    Sprite* shown = ShownImage();
    for (Sprite* s : {normal_.get(), pressed_.get(), disabled_.get()}) {
        if (s != nullptr) {
            s->SetVisible(s == shown);
        }
    }
}

void MenuItemImage::Selected() {
    MenuItem::Selected();
    UpdateShown();
}

void MenuItemImage::Unselected() {
    MenuItem::Unselected();
    UpdateShown();
}

void MenuItemImage::DescribeInto(std::string& out) const {
    if (Sprite* shown = ShownImage()) {
        out += " image=\"" + shown->ImageName() + "\"";
    }
    MenuItem::DescribeInto(out);
}

Ref<Menu> Menu::Create() {
    return Make<Menu>();
}

Ref<Menu> Menu::Create(std::vector<Ref<MenuItem>> items) {
    auto menu = Make<Menu>();
    for (auto& item : items) {
        menu->AddItem(std::move(item));
    }
    return menu;
}

Menu::Menu() : listener_(Make<TouchListener>()) {
    listener_->priority = TouchListener::kMenuPriority;
    listener_->swallowTouches = true;
    // The callbacks hold a plain pointer to the menu, so the listener must not deliver touches
    // once the menu is gone.
    listener_->onBegan = [this](const Touch& t) { return OnTouchBegan(t); };
    listener_->onMoved = [this](const Touch& t) { OnTouchMoved(t); };
    listener_->onEnded = [this](const Touch& t) { OnTouchEnded(t); };
    listener_->onCancelled = [this](const Touch& t) { OnTouchCancelled(t); };
    AddTouchListener(listener_);
}

void Menu::OnEnter() {
    // Removal drops a node's listeners; a menu added again takes touches again.
    if (listener_->Owner() == nullptr) {
        AddTouchListener(listener_);
    }
    // A touch it was tracking when it was removed will never end here.
    tracking_ = false;
    selected_.reset();
    Node::OnEnter();
}

void Menu::SetSwallowTouches(bool swallow) {
    listener_->swallowTouches = swallow;
}
bool Menu::SwallowsTouches() const {
    return listener_->swallowTouches;
}

std::uint64_t Menu::WayToRoot() const {
    if (way_.stamps.StillHold(this)) {
        return way_.mark;
    }
    // One level fewer than an item's stamps reach, the item's own. Deeper: no mark, each item
    // checks its whole way.
    way_.stamps.Take(this, StampsToRoot::kMostLevels - 1);
    way_.mark = way_.stamps.levels > 0 ? ++lastWayMark_ : 0;
    return way_.mark;
}

MenuItem* Menu::ItemForTouch(Vec2 worldPoint) const {
    const std::uint64_t way = WayToRoot();
    const auto& children = Children();
    // Searched from the last child back, so where items overlap the later one wins. Hidden and
    // disabled items are passed over and do not block those beneath them.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        MenuItem* item = (*it)->AsMenuItem();
        if (item == nullptr || !item->IsVisible() || !item->IsEnabled()) {
            continue;
        }
        if (item->Contains(item->WorldToItemTransform(way), worldPoint)) {
            return item;
        }
    }
    return nullptr;
}

bool Menu::OnTouchBegan(const Touch& touch) {
    // One touch at a time: while one is tracked, a second is refused.
    if (tracking_ || !enabled_ || !IsVisibleInTree()) {
        return false;
    }
    MenuItem* item = ItemForTouch(touch.location);
    if (item == nullptr) {
        return false;
    }
    selected_ = item;
    selected_->Selected();
    tracking_ = true;
    return true;
}

void Menu::OnTouchMoved(const Touch& touch) {
    if (!tracking_) {
        return;
    }
    MenuItem* item = ItemForTouch(touch.location);
    // The finger may slide onto another item, which is then selected instead, or off all of them,
    // which leaves none.
    if (item != selected_.get()) {
        if (selected_) {
            selected_->Unselected();
        }
        selected_ = item;
        if (selected_) {
            selected_->Selected();
        }
    }
}

void Menu::OnTouchEnded(const Touch& touch) {
    (void)touch;
    if (!tracking_) {
        return;
    }
    // The state is cleared before the callback can run, so code that reaches this menu again finds
    // no touch in progress.
    tracking_ = false;
    Ref<MenuItem> item = std::move(selected_);
    selected_.reset();
    if (item) {
        item->Unselected();
        // An item taken out of the menu meanwhile is not pressed.
        if (item->Parent() == this) {
            item->Activate();
        }
    }
}

void Menu::OnTouchCancelled(const Touch& touch) {
    (void)touch;
    tracking_ = false;
    if (selected_) {
        selected_->Unselected();
    }
    selected_.reset();
}

}  // namespace engine
