/*
 * Keeps the scene tree consistent while nodes are attached, reordered, removed and drawn.
 * Attaching sorts the child into place, links it, adds its touch listeners to the counts above it
 * and enters it when the parent is running; detaching exits, cleans up, then unlinks. Transforms,
 * displayed opacity and colour are computed on request by walking the parent links, so no world
 * transform is stored. Instead, stamps for geometry, children and touch layout take new values on
 * change, which lets callers tell when a result they kept has gone stale.
 */
#include "engine/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"

namespace engine {
namespace {

std::uint64_t NextArrival() {
    static std::uint64_t counter = 0;
    return ++counter;
}

// One counter serves all nodes, so a stamp read from one node cannot match another's. The first
// value handed out is 1, which leaves 0 for nodes whose children never changed.
std::uint64_t NextChildrenStamp() {
    static std::uint64_t counter = 0;
    return ++counter;
}

}  // namespace

Ref<Node> Node::Create() {
    return Make<Node>();
}

Node::Node() = default;

Node::~Node() {
    // A node dropped without being removed (never added, or its parent destroyed) must not leave
    // actions or timers pointing at it.
    if (!actions_.empty() || actionSlot_ >= 0) {
        Director::getInstance()->GetActionManager().RemoveAll(this);
    }
    if (timerCount_ > 0) {
        Director::getInstance()->GetScheduler().UnscheduleAll(this);
    }
    // owner_ is a plain pointer and a listener may outlive this node through another Ref. Clearing
    // it avoids a dangling owner and lets the listener be added to another node.
    for (auto& listener : touchListeners_) {
        listener->owner_ = nullptr;
    }
    for (auto& listener : keyListeners_) {
        listener->owner_ = nullptr;
    }
    // A child still held elsewhere becomes a root. Its new geometry stamp invalidates world
    // transforms that were computed through this node.
    for (auto& child : children_) {
        child->parent_ = nullptr;
        child->GeometryChanged();
    }
}

void Node::SetContentSize(Size size) {
    contentSize_ = size;
    GeometryChanged();
}

Affine Node::NodeToParentTransform() const {
    // translate(position) * rotate(-rotation) * scale * translate(-anchor in points)
    float ax = anchor_.x * contentSize_.width;
    float ay = anchor_.y * contentSize_.height;
    float radians = -rotation_ * 3.14159265358979323846f / 180.0f;
    // Rotation 0 takes exact values and skips the trigonometry. Worked case: size 100x50, anchor
    // (0.5, 0.5), position (200, 100), rotation 90, scale 1 gives cosine 0 and sine -1, so a=0,
    // b=-1, c=1, d=0, tx=200-25=175 and ty=100+50=150. The bottom left corner lands at the top
    // left, as a clockwise quarter turn should.
    float cosine = rotation_ == 0 ? 1.0f : std::cos(radians);
    float sine = rotation_ == 0 ? 0.0f : std::sin(radians);
    Affine t;
    t.a = cosine * scaleX_;
    t.b = sine * scaleX_;
    t.c = -sine * scaleY_;
    t.d = cosine * scaleY_;
    t.tx = position_.x - (t.a * ax + t.c * ay);
    t.ty = position_.y - (t.b * ax + t.d * ay);
    return t;
}

Affine Node::NodeToWorldTransform() const {
    Affine t = NodeToParentTransform();
    for (const Node* p = parent_; p != nullptr; p = p->parent_) {
        // Each ancestor multiplies from the left, nearest first, because its transform applies
        // after the ones already gathered. Swapping the operands would apply the root's transform
        // first.
        t = p->NodeToParentTransform() * t;
    }
    return t;
}

void Node::CopyLookFrom(const Node& model) {
    position_ = model.position_;
    anchor_ = model.anchor_;
    contentSize_ = model.contentSize_;
    scaleX_ = model.scaleX_;
    scaleY_ = model.scaleY_;
    rotation_ = model.rotation_;
    // One new stamp covers all the geometry fields above, which are written directly instead of
    // through their setters.
    GeometryChanged();
    opacity_ = model.opacity_;
    color_ = model.color_;
    cascadeColor_ = model.cascadeColor_;
    visible_ = model.visible_;
    // Goes through the setter so that a parent, if there is one, gets a new children stamp. The z
    // below is written plainly and does not re-sort siblings, so this suits a node outside a tree.
    SetTag(model.tag_);
    zOrder_ = model.zOrder_;
}

Vec2 Node::ConvertToNodeSpace(Vec2 worldPoint) const {
    return WorldToNodeTransform().Apply(worldPoint);
}

Vec2 Node::ConvertToWorldSpace(Vec2 nodePoint) const {
    return NodeToWorldTransform().Apply(nodePoint);
}

Rect Node::BoundingBox() const {
    return NodeToParentTransform().ApplyToRect({{0, 0}, contentSize_});
}

Rect Node::WorldBoundingBox() const {
    return NodeToWorldTransform().ApplyToRect({{0, 0}, contentSize_});
}

bool Node::IsVisibleInTree() const {
    for (const Node* n = this; n != nullptr; n = n->parent_) {
        if (!n->visible_) {
            return false;
        }
    }
    return true;
}

std::uint8_t Node::DisplayedOpacity() const {
    unsigned value = opacity_;
    for (const Node* p = parent_; p != nullptr; p = p->parent_) {
        // Integer division truncates at every level: 128 under a parent of 128 gives 16384 / 255 =
        // 64. An ancestor at 255 changes nothing.
        value = value * p->opacity_ / 255;
    }
    return static_cast<std::uint8_t>(value);
}

Color3 Node::DisplayedColor() const {
    unsigned r = color_.r, g = color_.g, b = color_.b;
    // The walk ends at the first ancestor that does not cascade, so a cascading grandparent has no
    // effect through a parent that doesn't.
    for (const Node* p = parent_; p != nullptr && p->cascadeColor_; p = p->parent_) {
        r = r * p->color_.r / 255;
        g = g * p->color_.g / 255;
        b = b * p->color_.b / 255;
    }
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
            static_cast<std::uint8_t>(b)};
}

void Node::AddChild(Ref<Node> child) {
    if (child) {
        // Read before the call: inside one argument list the move could empty `child` before its z
        // is read.
        int z = child->zOrder_;
        AddChild(std::move(child), z);
    }
}

void Node::ChildrenChanged() {
    childrenStamp_ = NextChildrenStamp();
}

void Node::SetTag(int tag) {
    tag_ = tag;
    if (parent_ != nullptr) {
        parent_->ChildrenChanged();
    }
}

void Node::AddChild(Ref<Node> child, int zOrder, int tag) {
    if (child) {
        child->SetTag(tag);
        AddChild(std::move(child), zOrder);
    }
}

void Node::AddChild(Ref<Node> child, int zOrder) {
    if (!child) {
        return;
    }
    if (child->parent_ != nullptr) {
        LogWarning("Node::AddChild: the child already has a parent; not added");
        return;
    }
    // The walk starts at this node itself, so adding a node to itself is refused as well. A cycle
    // would make every loop over parent_ endless.
    for (const Node* p = this; p != nullptr; p = p->parent_) {
        if (p == child.get()) {
            LogWarning("Node::AddChild: a node cannot become its own descendant; not added");
            return;
        }
    }
    Node* raw = child.get();
    InsertChild(std::move(child), zOrder);
    raw->parent_ = this;
    raw->GeometryChanged();
    // Called on this node, not on the child, whose own count already includes its subtree; only
    // this node and its ancestors gain the amount.
    CountTouchListeners(raw->touchListenersInTree_);
    // Entering comes last, so an OnEnter override already sees its parent, its place among the
    // siblings and the updated counts.
    if (running_) {
        raw->OnEnter();
    }
}

void Node::InsertChild(Ref<Node> child, int zOrder) {
    // Reordering reaches this method without any listener being counted, so the touch layout stamp
    // has to move here for dispatch order changes to be noticed.
    if (child->touchListenersInTree_ > 0) {
        ++touchLayoutStamp_;
    }
    child->zOrder_ = zOrder;
    child->arrival_ = NextArrival();
    // Children stay sorted by (z, arrival); a new child goes after every child of equal z.
    auto at = std::upper_bound(children_.begin(), children_.end(), zOrder,
                               [](int z, const Ref<Node>& n) { return z < n->zOrder_; });
    children_.insert(at, std::move(child));
    ChildrenChanged();
}

void Node::SetLocalZOrder(int zOrder) {
    // Setting the z it already has keeps its place among equals.
    if (parent_ == nullptr || zOrder == zOrder_) {
        zOrder_ = zOrder;
        return;
    }
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [this](const Ref<Node>& n) { return n.get() == this; });
    // Keeps the node alive while it is out of the list. It is neither exited nor cleaned up, so
    // its actions, timers and listeners survive, and it rejoins as the latest among equals of its
    // new z.
    Ref<Node> self = *it;
    siblings.erase(it);
    parent_->InsertChild(std::move(self), zOrder);
}

void Node::DetachChild(size_t index) {
    // Held until the end, since erasing the list's Ref may drop the last other owner.
    Ref<Node> child = children_[index];
    if (child->running_) {
        child->OnExit();
    }
    // Must run while parent_ is still set: dropping the subtree's listeners lowers the counts of
    // the ancestors by walking up that link.
    child->Cleanup();
    // OnExit overrides may have changed the children; find the child again (where it was, as a
    // rule).
    auto it = index < children_.size() && children_[index] == child
                  ? children_.begin() + static_cast<std::ptrdiff_t>(index)
                  : std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) {
        children_.erase(it);
        ChildrenChanged();
        // What Cleanup left (nothing, unless something added a listener since) leaves the
        // count of this branch; a child an OnExit removed already was taken off then.
        CountTouchListeners(-child->touchListenersInTree_);
    }
    child->parent_ = nullptr;
    child->GeometryChanged();
}

void Node::RemoveChild(Node* child) {
    if (child == nullptr || child->parent_ != this) {
        return;
    }
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == child) {
            DetachChild(i);
            return;
        }
    }
}

void Node::RemoveFromParent() {
    if (parent_ != nullptr) {
        parent_->RemoveChild(this);
    }
}

void Node::RemoveChildByTag(int tag) {
    RemoveChild(GetChildByTag(tag));
}

void Node::RemoveChildrenByTag(int tag) {
    // Held: removing one may remove (and release) another through an OnExit override.
    std::vector<Ref<Node>> found;
    for (const auto& child : children_) {
        if (child->tag_ == tag) {
            found.push_back(child);
        }
    }
    // A child already removed by another's OnExit no longer has this node as parent, so
    // RemoveChild passes over it.
    for (auto& child : found) {
        RemoveChild(child.get());
    }
}

void Node::RemoveAllChildren() {
    // The size is read afresh each round because an OnExit override may change the list. Taking
    // the last child avoids shifting the others.
    while (!children_.empty()) {
        DetachChild(children_.size() - 1);
    }
}

Node* Node::GetChildByTag(int tag) const {
    for (const auto& child : children_) {
        if (child->tag_ == tag) {
            return child.get();
        }
    }
    return nullptr;
}

std::vector<Node*> Node::GetChildrenByTag(int tag) const {
    std::vector<Node*> found;
    for (const auto& child : children_) {
        if (child->tag_ == tag) {
            found.push_back(child.get());
        }
    }
    return found;
}

Scene* Node::GetScene() const {
    const Node* n = this;
    while (n->parent_ != nullptr) {
        n = n->parent_;
    }
    // Null when the root is not a Scene, as in a detached subtree. A scene that isn't running is
    // still found.
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

void Node::OnEnter() {
    // Set before the children are entered, so a child added by an override enters at once through
    // AddChild; the running_ test below then keeps it from entering twice.
    running_ = true;
    // Copy: an OnEnter override may add or remove children.
    std::vector<Ref<Node>> children = children_;
    for (auto& child : children) {
        if (child->parent_ == this && !child->running_) {
            child->OnEnter();
        }
    }
}

void Node::OnExit() {
    std::vector<Ref<Node>> children = children_;
    for (auto& child : children) {
        if (child->parent_ == this && child->running_) {
            child->OnExit();
        }
    }
    // Cleared after the children have left, so their OnExit overrides still find this node
    // running.
    running_ = false;
}

void Node::Cleanup() {
    StopAllActions();
    UnscheduleAll();
    RemoveListeners();
    for (auto& child : children_) {
        child->Cleanup();
    }
}

Action* Node::RunAction(Ref<Action> action) {
    if (!action) {
        return nullptr;
    }
    Action* raw = action.get();
    Director::getInstance()->GetActionManager().Add(this, std::move(action));
    return raw;
}

void Node::StopAllActions() {
    if (!actions_.empty() || actionSlot_ >= 0) {
        Director::getInstance()->GetActionManager().RemoveAll(this);
    }
}

void Node::StopAction(Action* action) {
    Director::getInstance()->GetActionManager().Remove(this, action);
}

void Node::StopActionByTag(int tag) {
    if (Action* action = GetActionByTag(tag)) {
        StopAction(action);
    }
}

Action* Node::GetActionByTag(int tag) const {
    for (const auto& action : actions_) {
        // Finished or stopped actions may still be in the list, so they are passed over; a later
        // live action with the same tag can be returned instead.
        if (action->Tag() == tag && !action->IsDone() && !action->IsStopped()) {
            return action.get();
        }
    }
    return nullptr;
}

size_t Node::NumberOfRunningActions() const {
    size_t count = 0;
    for (const auto& action : actions_) {
        if (!action->IsDone() && !action->IsStopped()) {
            ++count;
        }
    }
    return count;
}

void Node::Schedule(const std::string& key, float interval, std::function<void(float)> callback) {
    Schedule(key, interval, kForever, 0.0f, std::move(callback));
}

void Node::Schedule(const std::string& key, float interval, unsigned times, float delay,
                    std::function<void(float)> callback) {
    Director::getInstance()->GetScheduler().Schedule(this, key, interval, times, delay,
                                                     std::move(callback));
}

void Node::ScheduleOnce(const std::string& key, float delay, std::function<void(float)> callback) {
    Director::getInstance()->GetScheduler().ScheduleOnce(this, key, delay, std::move(callback));
}

void Node::Unschedule(const std::string& key) {
    if (timerCount_ > 0) {
        Director::getInstance()->GetScheduler().Unschedule(this, key);
    }
}

void Node::UnscheduleAll() {
    if (timerCount_ > 0) {
        Director::getInstance()->GetScheduler().UnscheduleAll(this);
    }
}

bool Node::IsScheduled(const std::string& key) const {
    return timerCount_ > 0 &&
           Director::getInstance()->GetScheduler().IsScheduled(const_cast<Node*>(this), key);
}

void Node::AddTouchListener(Ref<TouchListener> listener) {
    // A listener belongs to one node at a time. One that still has an owner is ignored without a
    // warning.
    if (!listener || listener->owner_ != nullptr) {
        return;
    }
    listener->owner_ = this;
    touchListeners_.push_back(std::move(listener));
    CountTouchListeners(1);
}

void Node::AddKeyListener(Ref<KeyListener> listener) {
    if (!listener || listener->owner_ != nullptr) {
        return;
    }
    listener->owner_ = this;
    keyListeners_.push_back(std::move(listener));
}

void Node::RemoveListeners() {
    for (auto& listener : touchListeners_) {
        listener->owner_ = nullptr;
    }
    for (auto& listener : keyListeners_) {
        listener->owner_ = nullptr;
    }
    // Has to come before the clear, which would make the size 0 and leave the ancestors' counts
    // too high.
    CountTouchListeners(-static_cast<int>(touchListeners_.size()));
    touchListeners_.clear();
    keyListeners_.clear();
}

void Node::CountTouchListeners(int delta) {
    // Without a change the layout stamp stays put, so order read under it remains valid.
    if (delta == 0) {
        return;
    }
    ++touchLayoutStamp_;
    for (Node* n = this; n != nullptr; n = n->parent_) {
        n->touchListenersInTree_ += delta;
    }
}

DrawState Node::DrawStateUnder(const Affine& parentWorld, std::uint8_t parentOpacity) const {
    DrawState state;
    state.world = parentWorld * NodeToParentTransform();
    // The parent's opacity arrives already multiplied down from the root, so one step is enough.
    // Truncation runs in the opposite order to DisplayedOpacity and can differ slightly: 200 under
    // 100 under 10 gives 2 here and 3 there.
    state.opacity = static_cast<std::uint8_t>(unsigned(opacity_) * parentOpacity / 255);
    state.color = DisplayedColor();
    return state;
}

void Node::Visit(Renderer& renderer, const Affine& parentWorld, std::uint8_t parentOpacity) {
    // Returning here drops the whole subtree, so children of a hidden node are not drawn whatever
    // their own flag says.
    if (!visible_) {
        return;
    }
    const DrawState state = DrawStateUnder(parentWorld, parentOpacity);
    size_t i = 0;
    // Relies on the children being sorted by z: those below 0 form a prefix, and `i` carries on
    // from there after the node itself. With z -2, -1, 0, 3, two are drawn behind it and two in
    // front.
    for (; i < children_.size() && children_[i]->zOrder_ < 0; ++i) {
        children_[i]->Visit(renderer, state.world, state.opacity);
    }
    renderer.DrawNode(*this, state);
    for (; i < children_.size(); ++i) {
        children_[i]->Visit(renderer, state.world, state.opacity);
    }
}

void Node::DescribeInto(std::string& out) const {
    (void)out;
}

}  // namespace engine
