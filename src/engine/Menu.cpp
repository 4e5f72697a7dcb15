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
    auto callback = callback_;
    callback(this);
}

const Affine& MenuItem::WorldToItemTransform() const {
    WorldToItem& kept = worldToItem_;
    int level = 0;
    const Node* node = this;
    for (; node != nullptr && level < kept.levels; node = node->Parent(), ++level) {
        if (kept.stamps[level] != node->GeometryStamp()) {
            break;
        }
    }
    if (node == nullptr && level == kept.levels && level > 0) {
        return kept.transform;
    }
    kept.transform = WorldToNodeTransform();
    kept.levels = 0;
    kept.way = 0;
    int levels = 0;
    for (node = this; node != nullptr && levels < WorldToItem::kMostLevels; node = node->Parent()) {
        kept.stamps[levels++] = node->GeometryStamp();
    }
    // Deeper than the stamps reach: nothing is kept, each test computes it.
    kept.levels = node == nullptr ? levels : 0;
    return kept.transform;
}

const Affine& MenuItem::WorldToItemTransform(std::uint64_t menuWay) const {
    WorldToItem& kept = worldToItem_;
    if (menuWay != 0 && kept.way == menuWay && kept.levels > 1 &&
        kept.stamps[0] == GeometryStamp()) {
        return kept.transform;
    }
    const Affine& transform = WorldToItemTransform();
    // Its stamps above this item are now those of the menu's way, found equal just before.
    kept.way = kept.levels > 1 ? menuWay : 0;
    return transform;
}

bool MenuItem::HitBy(Vec2 worldPoint) const {
    return Contains(WorldToItemTransform(), worldPoint);
}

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
    int level = 0;
    const Node* node = this;
    for (; node != nullptr && level < way_.levels; node = node->Parent(), ++level) {
        if (way_.stamps[level] != node->GeometryStamp()) {
            break;
        }
    }
    if (node == nullptr && level == way_.levels && level > 0) {
        return way_.mark;
    }
    int levels = 0;
    for (node = this; node != nullptr && levels < MenuItem::WorldToItem::kMostLevels - 1;
         node = node->Parent()) {
        way_.stamps[levels++] = node->GeometryStamp();
    }
    // Deeper than an item's stamps reach: no mark, each item checks its whole way.
    way_.levels = node == nullptr ? levels : 0;
    way_.mark = way_.levels > 0 ? ++lastWayMark_ : 0;
    return way_.mark;
}

MenuItem* Menu::ItemForTouch(Vec2 worldPoint) const {
    const std::uint64_t way = WayToRoot();
    const auto& children = Children();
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
