/*
 * Scrolls a container by moving it inside a clipped view. Drags, size changes and direct calls all
 * go through SetContentOffset, which clamps the offset, moves the container and then tells the
 * delegate; no copy of the offset is kept beside the container's position. A flag set when a touch
 * is claimed decides whether the moves that follow it scroll. Drawing wraps the ordinary node
 * visit in a clip.
 */
#include "engine/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Renderer.h"

namespace engine {

Ref<ScrollView> ScrollView::Create(Size viewSize, Ref<Node> container) {
    return Make<ScrollView>(viewSize, std::move(container));
}

ScrollView::ScrollView(Size viewSize, Ref<Node> container)
    : container_(container ? std::move(container) : Node::Create()),
      listener_(Make<TouchListener>()) {
    SetContentSize(viewSize);
    container_->SetAnchorPoint({0, 0});
    container_->SetPosition(0, 0);
    AddChild(container_);

    listener_->swallowTouches = true;
    listener_->onBegan = [this](const Touch& touch) {
        if (!touchEnabled_ || !IsVisibleInTree()) {
            return false;
        }
        Vec2 local = ConvertToNodeSpace(touch.location);
        Size view = ContentSize();
        if (!Rect(0, 0, view.width, view.height).Contains(local)) {
            return false;
        }
        dragging_ = true;
        return true;
    };
    listener_->onMoved = [this](const Touch& touch) {
        // Switching touch off or entering the tree again clears the flag, so the rest of that
        // touch no longer scrolls.
        if (!dragging_) {
            return;
        }
        // Drag in the view's own space, so a scaled list scrolls under the finger.
        Vec2 delta =
            ConvertToNodeSpace(touch.location) - ConvertToNodeSpace(touch.previousLocation);
        if (!std::isfinite(delta.x) || !std::isfinite(delta.y)) {
            return;  // the view collapsed to scale 0 mid-drag
        }
        if (direction_ == Direction::Vertical) {
            delta.x = 0;
        } else if (direction_ == Direction::Horizontal) {
            delta.y = 0;
        }
        SetContentOffset(ContentOffset() + delta);
    };
    listener_->onEnded = [this](const Touch&) { dragging_ = false; };
    listener_->onCancelled = [this](const Touch&) { dragging_ = false; };
    AddTouchListener(listener_);
}

void ScrollView::OnEnter() {
    // The constructor attached the listener once; if it has lost its owner since, it is attached
    // again.
    if (listener_->Owner() == nullptr) {
        AddTouchListener(listener_);
    }
    dragging_ = false;
    Node::OnEnter();
}

void ScrollView::SetViewSize(Size size) {
    SetContentSize(size);
    // The bounds depend on the view size, so the current offset is set again to clamp it to the
    // new ones.
    SetContentOffset(ContentOffset());
}

void ScrollView::SetScrollContentSize(Size size) {
    container_->SetContentSize(size);
    SetContentOffset(ContentOffset());
}

Size ScrollView::ScrollContentSize() const {
    return container_->ContentSize();
}

// The content is measured at the container's scale. A view 300 high over content 1000 high gives
// -700 at scale 1 and -200 at scale 0.5; content smaller than the view gives 0, which leaves no
// room to scroll.
Vec2 ScrollView::MinContentOffset() const {
    Size view = ContentSize();
    Size content = ScrollContentSize();
    return {std::min(0.0f, view.width - content.width * container_->ScaleX()),
            std::min(0.0f, view.height - content.height * container_->ScaleY())};
}

Vec2 ScrollView::ContentOffset() const {
    return container_->Position();
}

void ScrollView::SetContentOffset(Vec2 offset) {
    Vec2 low = MinContentOffset();
    // The lower bound is never above 0, as std::clamp requires.
    offset.x = std::clamp(offset.x, low.x, 0.0f);
    offset.y = std::clamp(offset.y, low.y, 0.0f);
    // A drag against an edge ends here after clamping, so the delegate hears only of real changes.
    if (offset == container_->Position()) {
        return;
    }
    container_->SetPosition(offset);
    if (delegate_ != nullptr) {
        delegate_->ScrollViewDidScroll(this);
    }
}

void ScrollView::SetTouchEnabled(bool enabled) {
    touchEnabled_ = enabled;
    if (!enabled) {
        dragging_ = false;
    }
}

void ScrollView::Visit(Renderer& renderer, const Affine& parentWorld, std::uint8_t parentOpacity) {
    if (!IsVisible()) {
        return;
    }
    const DrawState state = DrawStateUnder(parentWorld, parentOpacity);
    // The hidden case has already returned, so BeginClip is matched by EndClip. The node visit
    // below takes the parent's values, not this state.
    renderer.BeginClip(*this, state);
    Node::Visit(renderer, parentWorld, parentOpacity);
    renderer.EndClip(*this);
}

void ScrollView::DescribeInto(std::string& out) const {
    // %g prints a float in at most 12 characters, so the four numbers and the fixed text fit.
    char buffer[96];
    Vec2 offset = ContentOffset();
    Size content = ScrollContentSize();
    std::snprintf(buffer, sizeof buffer, " offset=(%g,%g) content=(%gx%g)", offset.x, offset.y,
                  content.width, content.height);
    out += buffer;
}

void ScrollView::SetTouchPriority(int priority) {
    listener_->priority = priority;
}

}  // namespace engine
