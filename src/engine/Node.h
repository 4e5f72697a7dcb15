#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/Action.h"
#include "engine/Geometry.h"
#include "engine/Object.h"
#include "engine/TouchListener.h"

namespace engine {

class Action;
class MenuItem;
class Renderer;
struct DrawState;
class Scene;

// A node of the scene graph. A node owns its children (Refs); removing a node from its parent
// stops its actions, cancels its timers and drops its input listeners, for the whole subtree, at
// once: no callback bound to a removed node ever runs afterwards, even if something still holds a
// Ref to it. A removed node may be added again, but starts with no actions, timers or listeners.
//
// Geometry: a node's local space has its origin at the bottom left of its content rectangle
// (0, 0, width, height). The anchor point (fractions of the content size) is the point that sits at
// `position` in the parent's space, and the pivot of scale and rotation (degrees, clockwise).
//
// Children are kept in drawing order: ascending z-order, and for equal z the order they were
// added (a later one is drawn in front). Children with negative z are drawn behind their parent.
class Node : public Object {
public:
    static constexpr int kNoTag = -1;
    static constexpr unsigned kForever = std::numeric_limits<unsigned>::max();

    static Ref<Node> Create();
    Node();
    ~Node() override;

    // The kind shown by the tree dump ("Node", "Sprite", "Label" ...).
    virtual const char* Kind() const { return "Node"; }
    // The node as a menu button, or nullptr: a menu asks this of each child on every touch,
    // cheaper than a type check.
    virtual MenuItem* AsMenuItem() { return nullptr; }

    // --- geometry
    void SetPosition(Vec2 position) {
        position_ = position;
        GeometryChanged();
    }
    void SetPosition(float x, float y) { SetPosition({x, y}); }
    void SetPositionX(float x) { SetPosition({x, position_.y}); }
    void SetPositionY(float y) { SetPosition({position_.x, y}); }
    Vec2 Position() const { return position_; }
    float PositionX() const { return position_.x; }
    float PositionY() const { return position_.y; }

    void SetAnchorPoint(Vec2 anchor) {
        anchor_ = anchor;
        GeometryChanged();
    }
    Vec2 AnchorPoint() const { return anchor_; }

    virtual void SetContentSize(Size size);
    Size ContentSize() const { return contentSize_; }

    // Inline, as are the position's: moves and scales set them on every tick they run.
    void SetScale(float scale) {
        scaleX_ = scaleY_ = scale;
        GeometryChanged();
    }
    void SetScaleX(float scaleX) {
        scaleX_ = scaleX;
        GeometryChanged();
    }
    void SetScaleY(float scaleY) {
        scaleY_ = scaleY;
        GeometryChanged();
    }
    float Scale() const { return scaleX_; }  // the x scale, as when both are equal
    float ScaleX() const { return scaleX_; }
    float ScaleY() const { return scaleY_; }

    void SetRotation(float degrees) {
        rotation_ = degrees;
        GeometryChanged();
    }
    float Rotation() const { return rotation_; }

    // Local space -> parent space.
    Affine NodeToParentTransform() const;
    // Local space -> world (design points of the screen); parents up to the root are applied.
    Affine NodeToWorldTransform() const;
    Affine WorldToNodeTransform() const { return NodeToWorldTransform().Inverse(); }
    Vec2 ConvertToNodeSpace(Vec2 worldPoint) const;
    Vec2 ConvertToWorldSpace(Vec2 nodePoint) const;
    // The content rectangle in the parent's space (axis aligned).
    Rect BoundingBox() const;
    // The content rectangle in world space (axis aligned).
    Rect WorldBoundingBox() const;
    // Changes whenever what NodeToParentTransform reads (position, anchor, content size, scale,
    // rotation) or the parent changes, to a value no node had before: a world transform
    // computed from nodes whose stamps are all the same still holds.
    std::uint64_t GeometryStamp() const { return geometryStamp_; }

    // --- appearance
    void SetVisible(bool visible) { visible_ = visible; }
    bool IsVisible() const { return visible_; }
    // True when this node and every ancestor are visible.
    bool IsVisibleInTree() const;

    // Opacity always cascades: the drawn opacity is the product of the node's own and its
    // ancestors' opacities.
    void SetOpacity(std::uint8_t opacity) { opacity_ = opacity; }
    std::uint8_t Opacity() const { return opacity_; }
    std::uint8_t DisplayedOpacity() const;

    // The colour tint multiplies the node's own pixels. It reaches children only when the parent
    // has colour cascading switched on (off by default: tinting a panel leaves its labels alone).
    void SetColor(Color3 color) { color_ = color; }
    Color3 Color() const { return color_; }
    Color3 DisplayedColor() const;
    void SetCascadeColor(bool cascade) { cascadeColor_ = cascade; }
    bool CascadesColor() const { return cascadeColor_; }

    void SetTag(int tag);
    int Tag() const { return tag_; }

    // --- tree
    void AddChild(Ref<Node> child);
    void AddChild(Ref<Node> child, int zOrder);
    void AddChild(Ref<Node> child, int zOrder, int tag);
    // Removes (and cleans up) `child` when it is a child of this node.
    void RemoveChild(Node* child);
    void RemoveFromParent();
    // Removes the first child with `tag` / every child with `tag`.
    void RemoveChildByTag(int tag);
    void RemoveChildrenByTag(int tag);
    void RemoveAllChildren();

    // The first child (in drawing order) with `tag`, or nullptr.
    Node* GetChildByTag(int tag) const;
    template <class T>
    T* GetChildByTag(int tag) const {
        return dynamic_cast<T*>(GetChildByTag(tag));
    }
    std::vector<Node*> GetChildrenByTag(int tag) const;
    // Changes whenever a child is added or removed or a child's tag changes, to a value no node's
    // children had before: what was read from the children (and their tags) holds while the
    // stamp is the same. 0 for a node whose children never changed.
    std::uint64_t ChildrenStamp() const { return childrenStamp_; }
    const std::vector<Ref<Node>>& Children() const { return children_; }
    size_t ChildCount() const { return children_.size(); }
    Node* Parent() const { return parent_; }
    // The scene at the root of this node's tree, or nullptr.
    Scene* GetScene() const;

    void SetLocalZOrder(int zOrder);
    int LocalZOrder() const { return zOrder_; }

    // True while the node is part of the scene the Director is running.
    bool IsRunning() const { return running_; }
    // Called when the node joins / leaves the running scene. Overrides must call the base.
    virtual void OnEnter();
    virtual void OnExit();

    // --- actions (run on virtual time by the Director)
    Action* RunAction(Ref<Action> action);
    void StopAllActions();
    void StopAction(Action* action);
    void StopActionByTag(int tag);
    Action* GetActionByTag(int tag) const;
    size_t NumberOfRunningActions() const;

    // --- timers (see Scheduler for the timing rules); keys are per node, scheduling a key again
    // replaces the earlier timer.
    void Schedule(const std::string& key, float interval, std::function<void(float)> callback);
    void Schedule(const std::string& key, float interval, unsigned times, float delay,
                  std::function<void(float)> callback);
    void ScheduleOnce(const std::string& key, float delay, std::function<void(float)> callback);
    void Unschedule(const std::string& key);
    void UnscheduleAll();
    bool IsScheduled(const std::string& key) const;

    // --- input
    void AddTouchListener(Ref<TouchListener> listener);
    void AddKeyListener(Ref<KeyListener> listener);
    void RemoveListeners();
    const std::vector<Ref<TouchListener>>& TouchListeners() const { return touchListeners_; }
    // Touch listeners of this node and every node below it: touch dispatch skips a subtree
    // that has none instead of walking it.
    int TouchListenersInTree() const { return touchListenersInTree_; }
    const std::vector<Ref<KeyListener>>& KeyListeners() const { return keyListeners_; }
    // Changes whenever a touch listener is added or removed anywhere, or a node holding one in its
    // subtree joins a parent or moves among its siblings: while it is the same, a tree holds
    // the same listeners in the same order.
    static std::uint64_t TouchLayoutStamp() { return touchLayoutStamp_; }

    // --- drawing seam: walks the subtree in drawing order and hands every visible node to the
    // renderer (Renderer.h). Nodes that need more than "draw me" (clipping) override it.
    virtual void Visit(Renderer& renderer, const Affine& parentWorld, std::uint8_t parentOpacity);
    // Where and how this node draws under a parent drawn at `parentWorld` with `parentOpacity`.
    DrawState DrawStateUnder(const Affine& parentWorld, std::uint8_t parentOpacity) const;

    // --- reuse: takes `model`'s look (geometry, appearance, tag and z), nothing of its place in
    // a tree, its actions, timers or listeners. A node that has left its tree and holds none of
    // those, given the look of a fresh node, is that fresh node again (effects reuse theirs).
    // Kinds with more to their look add their own (Sprite, Label).
    void CopyLookFrom(const Node& model);

    // --- tree dump: kind-specific fields appended to the node's line, e.g. ` text="Gold"`.
    virtual void DescribeInto(std::string& out) const;

private:
    friend class ActionManager;
    friend class Director;
    friend class Scheduler;

    void InsertChild(Ref<Node> child, int zOrder);
    void DetachChild(size_t index);
    void Cleanup();
    // Adds `delta` to the touch listener count of this node and of every ancestor.
    void CountTouchListeners(int delta);
    void ChildrenChanged();
    void GeometryChanged() { geometryStamp_ = ++lastGeometryStamp_; }

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float rotation_ = 0.0f;
    std::uint8_t opacity_ = 255;
    Color3 color_ = kWhite;
    bool cascadeColor_ = false;
    bool visible_ = true;
    bool running_ = false;
    int tag_ = kNoTag;
    int zOrder_ = 0;
    std::uint64_t arrival_ = 0;

    Node* parent_ = nullptr;
    std::uint64_t geometryStamp_ = ++lastGeometryStamp_;
    inline static std::uint64_t lastGeometryStamp_ = 0;
    inline static std::uint64_t touchLayoutStamp_ = 0;
    std::vector<Ref<Node>> children_;
    std::uint64_t childrenStamp_ = 0;

    // Bookkeeping of the action manager and scheduler.
    std::vector<Ref<Action>> actions_;
    std::ptrdiff_t actionSlot_ = -1;
    int timerCount_ = 0;

    std::vector<Ref<TouchListener>> touchListeners_;
    int touchListenersInTree_ = 0;
    std::vector<Ref<KeyListener>> keyListeners_;
};

}  // namespace engine
