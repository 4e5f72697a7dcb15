// The list widgets: a scroll view that a drag moves even when it starts on a button, and buttons
// that react to taps only, and only on the part of the list now on screen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Assets.h"
#include "engine/Director.h"
#include "engine/Menu.h"
#include "engine/Scene.h"
#include "logic/GameHelper.h"
#include "scene/ScrollLayer.h"
#include "scene/ScrollMenu.h"

namespace {

constexpr engine::Size kView{300, 176};
constexpr engine::Size kRow{300, 60};
constexpr int kRows = 6;  // 360 points of content in a 176-point window
constexpr engine::Vec2 kViewAt{40, 100};

// A list screen: six rows of one button each, in a ScrollLayer showing the top of the list, the
// list answering taps inside its own window.
class ScrollWidgets : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::getInstance()->Reset();
        engine::ImageCatalog::Reset();
        engine::ImageCatalog::Register("row.png", kRow);
        GameHelper::getInstance()->ResetTransient();

        scene_ = engine::Scene::Create();
        list_ = ScrollLayer::create();
        engine::Ref<engine::Node> container = engine::Node::Create();
        menu_ = ScrollMenu::create();
        for (int i = 0; i < kRows; ++i) {
            engine::Ref<engine::MenuItemImage> row = engine::MenuItemImage::Create(
                "row.png", "row.png", [this, i](engine::MenuItem*) { pressed_.push_back(i); });
            // Row 0 at the top.
            row->SetPosition(kRow.width / 2, (kRows - i) * kRow.height - kRow.height / 2);
            menu_->AddItem(row);
        }
        container->AddChild(menu_);
        const engine::Size content{kRow.width, kRows * kRow.height};
        ASSERT_TRUE(list_->CreateScroll(kViewAt, kView, container, content,
                                        engine::ScrollView::Direction::Vertical,
                                        {0, kView.height - content.height}));
        scene_->AddChild(list_);
        engine::Director::getInstance()->RunWithScene(scene_);
    }

    void TearDown() override {
        engine::Director::getInstance()->Reset();
        engine::ImageCatalog::Reset();
        GameHelper::getInstance()->ResetTransient();
    }

    static engine::Director* Director() { return engine::Director::getInstance(); }
    // The centre of row `i` on screen, wherever the list is scrolled.
    engine::Vec2 RowCentre(int i) const {
        const engine::Rect box = menu_->Children().at(i)->WorldBoundingBox();
        return {box.MidX(), box.MidY()};
    }
    void Drag(engine::Vec2 from, engine::Vec2 to) {
        Director()->TouchBegan(from);
        Director()->TouchMoved(to);
        Director()->TouchEnded(to);
    }

    engine::Ref<engine::Scene> scene_;
    engine::Ref<ScrollLayer> list_;
    engine::Ref<ScrollMenu> menu_;
    std::vector<int> pressed_;
};

TEST_F(ScrollWidgets, CreateScrollShowsTheTopAndReportsItsArea) {
    engine::ScrollView* view = list_->View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ContentOffset(), engine::Vec2(0, 176 - 360));
    EXPECT_EQ(view->ScrollContentSize(), engine::Size(300, 360));
    EXPECT_EQ(list_->GetScrollArea(), engine::Rect(kViewAt, kView));
    // The top row sits at the top of the window.
    EXPECT_FLOAT_EQ(RowCentre(0).y, kViewAt.y + kView.height - kRow.height / 2);
    EXPECT_FALSE(menu_->SwallowsTouches());
    EXPECT_FALSE(ScrollLayer::create()->CreateScroll({}, kView, nullptr, {},
                                                     engine::ScrollView::Direction::Vertical, {}));
}

// How far the finger moves decides between a tap and a drag: up to 3 points on each axis is a
// tap (the button under the finger is pressed), beyond is a drag (nothing is pressed).
TEST_F(ScrollWidgets, ATapMayMoveThreePointsADragOfFourPressesNothing) {
    struct Case {
        float dx, dy;
        bool pressed;
    };
    for (const Case c :
         {Case{0, 0, true}, Case{3, 0, true}, Case{-3, 3, true}, Case{0, -3, true},
          Case{4, 0, false}, Case{0, 4, false}, Case{-4, 0, false}, Case{0, -4, false}}) {
        pressed_.clear();
        const engine::Vec2 at = RowCentre(1);
        Drag(at, {at.x + c.dx, at.y + c.dy});
        EXPECT_EQ(pressed_ == std::vector<int>{1}, c.pressed) << c.dx << "," << c.dy;
    }
}

TEST_F(ScrollWidgets, ADragThatStartsOnAButtonScrollsTheList) {
    const engine::Vec2 before = list_->View()->ContentOffset();
    const engine::Vec2 at = RowCentre(1);
    Drag(at, {at.x, at.y + 50});
    EXPECT_TRUE(pressed_.empty());
    EXPECT_EQ(list_->View()->ContentOffset(), engine::Vec2(before.x, before.y + 50));

    // Scrolled up by 50, row 3 is now in the window and a tap presses it.
    Director()->Tap(RowCentre(3));
    EXPECT_EQ(pressed_, std::vector<int>{3});
}

// Row 2 is partly below the window's bottom edge: its hidden part presses nothing, its visible
// part does; rows entirely out of view never react.
TEST_F(ScrollWidgets, OnlyTheVisiblePartOfTheListTakesTaps) {
    const engine::Rect row2 = menu_->Children().at(2)->WorldBoundingBox();
    ASSERT_LT(row2.MinY(), kViewAt.y);
    ASSERT_GT(row2.MaxY(), kViewAt.y);
    Director()->Tap({row2.MidX(), kViewAt.y - 5});
    EXPECT_TRUE(pressed_.empty());
    Director()->Tap({row2.MidX(), kViewAt.y + 5});
    EXPECT_EQ(pressed_, std::vector<int>{2});

    pressed_.clear();
    Director()->Tap(RowCentre(5));
    EXPECT_TRUE(pressed_.empty());
}

// A second list opened over the first answers in its own window only, and the first keeps its
// own: nothing is set aside or put back when the second goes.
TEST_F(ScrollWidgets, AListOpenedOverAnotherUsesItsOwnArea) {
    std::vector<int> secondPressed;
    engine::Ref<ScrollLayer> second = ScrollLayer::create();
    engine::Ref<engine::Node> container = engine::Node::Create();
    engine::Ref<ScrollMenu> menu = ScrollMenu::create();
    for (int i = 0; i < 2; ++i) {
        engine::Ref<engine::MenuItemImage> row = engine::MenuItemImage::Create(
            "row.png", "row.png",
            [&secondPressed, i](engine::MenuItem*) { secondPressed.push_back(i); });
        row->SetPosition(kRow.width / 2, (2 - i) * kRow.height - kRow.height / 2);
        menu->AddItem(row);
    }
    container->AddChild(menu);
    // A 76-point window over the middle of the first list, showing the top of its two rows.
    const engine::Vec2 at{kViewAt.x, kViewAt.y + 100};
    ASSERT_TRUE(
        second->CreateScroll(at, {kView.width, 76}, container, {kRow.width, 2 * kRow.height},
                             engine::ScrollView::Direction::Vertical, {0, 76 - 2 * kRow.height}));
    scene_->AddChild(second, 1);

    // The second list's row 1 hangs below its window, over the first list: the tap is the first's.
    const engine::Rect hidden = menu->Children().at(1)->WorldBoundingBox();
    ASSERT_LT(hidden.MinY(), at.y);
    Director()->Tap({hidden.MidX(), at.y - 5});
    EXPECT_TRUE(secondPressed.empty());
    EXPECT_EQ(pressed_, std::vector<int>{1});
    Director()->Tap({hidden.MidX(), at.y + 60});
    EXPECT_EQ(secondPressed, std::vector<int>{0});

    second->RemoveFromParent();
    pressed_.clear();
    Director()->Tap(RowCentre(0));
    EXPECT_EQ(pressed_, std::vector<int>{0});
}

TEST_F(ScrollWidgets, LeavingTheSceneRemovesTheList) {
    EXPECT_EQ(list_->ChildCount(), 1u);
    Director()->ReplaceScene(engine::Scene::Create());
    Director()->Tick(1.0 / 60);
    EXPECT_EQ(list_->ChildCount(), 0u);
    EXPECT_EQ(list_->View(), nullptr);
    EXPECT_EQ(list_->GetScrollArea(), engine::Rect());
}

TEST_F(ScrollWidgets, CreationFormsHoldTheirItemsInOrder) {
    auto item = [] {
        return engine::Ref<engine::MenuItem>(
            engine::MenuItemImage::Create("row.png", "row.png", nullptr));
    };
    engine::Ref<engine::MenuItem> a = item(), b = item(), c = item();
    EXPECT_EQ(ScrollMenu::createWithItem(a)->ChildCount(), 1u);
    engine::Ref<ScrollMenu> three = ScrollMenu::createWithItems(item(), {b, c});
    ASSERT_EQ(three->ChildCount(), 3u);
    EXPECT_EQ(three->Children()[1].get(), b.get());
    EXPECT_EQ(ScrollMenu::createWithArray({item(), item()})->ChildCount(), 2u);
    EXPECT_FALSE(ScrollMenu::createWithArray({})->SwallowsTouches());
}

}  // namespace
