#pragma once

#include "engine/Node.h"

namespace engine {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void ScrollViewDidScroll(ScrollView* view) { (void)view; }
    virtual void ScrollViewDidZoom(ScrollView* view) { (void)view; }
};

// A window (the view size) onto a larger container that the finger drags. The container is a
// child whose position is the content offset: (0, 0) shows the container's bottom-left corner at
// the view's bottom-left; a vertical list showing its top uses offset y = view height - content
// height. Offsets stay within the content (no bounce, no inertia). What lies outside the view is
// clipped when drawn.
//
// The view claims a touch that begins inside it (after the menus, which come first) and swallows
// it; a drag scrolls, so menu items inside must not swallow (a list's menu) for drags to reach it.
class ScrollView : public Node {
public:
    enum class Direction { Horizontal, Vertical, Both };

    // `container` nil: an empty node.
    static Ref<ScrollView> Create(Size viewSize, Ref<Node> container = nullptr);
    ScrollView(Size viewSize, Ref<Node> container);
    const char* Kind() const override { return "ScrollView"; }

    void SetViewSize(Size size);
    Size ViewSize() const { return ContentSize(); }
    Node* Container() const { return container_.get(); }
    // The scrolled content's size (the container's content size).
    void SetScrollContentSize(Size size);
    Size ScrollContentSize() const;
    void SetDirection(Direction direction) { direction_ = direction; }
    Direction GetDirection() const { return direction_; }
    void SetContentOffset(Vec2 offset);
    Vec2 ContentOffset() const;
    Vec2 MinContentOffset() const;
    Vec2 MaxContentOffset() const { return {0, 0}; }
    void SetDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }
    void SetTouchEnabled(bool enabled);
    // The priority its touch listener is asked at (TouchListener::priority): a list on a popup
    // takes the menus' priority so that the popup's backdrop does not take its drags first.
    void SetTouchPriority(int priority);
    bool IsDragging() const { return dragging_; }

    void OnEnter() override;
    void Visit(Renderer& renderer, const Affine& parentWorld, std::uint8_t parentOpacity) override;
    void DescribeInto(std::string& out) const override;

private:
    Ref<Node> container_;
    Ref<TouchListener> listener_;
    Direction direction_ = Direction::Vertical;
    ScrollViewDelegate* delegate_ = nullptr;
    bool dragging_ = false;
    bool touchEnabled_ = true;
};

}  // namespace engine
