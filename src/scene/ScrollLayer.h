#pragma once

#include "engine/Geometry.h"
#include "engine/Scene.h"
#include "engine/ScrollView.h"

// The scrolling window of every list screen (companions, treasures, quests, shop, inbox,
// achievements, race-war results, the info area): a layer owning one scroll view around a
// container of rows. The rows' buttons sit in a ScrollMenu, which lets drags through to the view.
//
// The layer owns its touch area: ScrollMenu only activates a button whose tap ends inside the
// window of its own scroll view (GetScrollArea()), so the part of a row scrolled out of the window
// never reacts, and two lists open at once each answer in their own window.
//
// Leaving the scene removes the whole list at once, so nothing of it outlives the screen.
class ScrollLayer : public engine::Layer, public engine::ScrollViewDelegate {
public:
    static engine::Ref<ScrollLayer> create();
    const char* Kind() const override { return "ScrollLayer"; }

    // Builds the view: `viewSize` window at `position` (its bottom left) around `container`.
    // A non-empty `contentSize` becomes the container's size; the scrolled content is the
    // container's size. `offset` is the first content offset (shown without animation): for the
    // top of a vertical list, view height - content height. False when there is no container.
    virtual bool CreateScroll(engine::Vec2 position, engine::Size viewSize,
                              engine::Ref<engine::Node> container, engine::Size contentSize,
                              engine::ScrollView::Direction direction, engine::Vec2 offset);

    // The view's box on screen (empty before CreateScroll).
    engine::Rect GetScrollArea() const;
    engine::ScrollView* View() const { return view_.get(); }

    // Scrolling needs no reaction of its own: the rows move with the container.
    void ScrollViewDidScroll(engine::ScrollView* view) override { (void)view; }
    void ScrollViewDidZoom(engine::ScrollView* view) override { (void)view; }

    void OnExit() override;

private:
    engine::Ref<engine::ScrollView> view_;
};
