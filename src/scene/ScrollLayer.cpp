/*
 * Wraps a caller's container in one scroll view and keeps the delegate link between view and
 * layer, which CreateScroll sets up and OnExit takes down.
 */
#include "scene/ScrollLayer.h"

#include <utility>

engine::Ref<ScrollLayer> ScrollLayer::create() {
    return engine::Make<ScrollLayer>();
}

bool ScrollLayer::CreateScroll(engine::Vec2 position, engine::Size viewSize,
                               engine::Ref<engine::Node> container, engine::Size contentSize,
                               engine::ScrollView::Direction direction, engine::Vec2 offset) {
    if (!container) {
        return false;
    }
    if (view_) {
        // A second call replaces the list rather than stacking two views.
        view_->SetDelegate(nullptr);
        view_->RemoveFromParent();
    }
    // One positive side is enough to replace the container's whole size; with neither, the
    // container keeps its own.
    if (contentSize.width > 0 || contentSize.height > 0) {
        container->SetContentSize(contentSize);
    }
    // Read before the container is moved into the view on the next line, after which this
    // reference can no longer be relied on.
    const engine::Size content = container->ContentSize();
    view_ = engine::ScrollView::Create(viewSize, std::move(container));
    view_->SetAnchorPoint({0, 0});
    view_->SetDirection(direction);
    view_->SetScrollContentSize(content);
    view_->SetContentOffset(offset);
    view_->SetPosition(position);
    view_->SetDelegate(this);
    view_->SetTouchEnabled(true);
    AddChild(view_);
    return true;
}

engine::Rect ScrollLayer::GetScrollArea() const {
    return view_ ? view_->WorldBoundingBox() : engine::Rect{};
}

void ScrollLayer::OnExit() {
    // The link goes first, so a view still held elsewhere cannot call back into this layer.
    if (view_) {
        view_->SetDelegate(nullptr);
    }
    RemoveAllChildren();
    view_.reset();
    engine::Layer::OnExit();
}
