/*
 * Places the parts that the list popups share: each helper works in fixed board coordinates, adds
 * what it builds to the caller's board or menu, and keeps no state between calls.
 */
#include "scene/PopupBoard.h"

#include <utility>

#include "engine/Director.h"
#include "engine/TouchListener.h"
#include "scene/Game.h"
#include "scene/GameSupport.h"
#include "scene/ScrollLayer.h"

using namespace game_scene;

namespace PopupBoard {

engine::Vec2 Centre() {
    const engine::Size screen = engine::Director::getInstance()->VisibleSize();
    return {screen.width / 2, screen.height / 2 + 40};
}

engine::Vec2 OnScreen(engine::Vec2 onBoard) {
    // Board points count from its bottom left corner: on a 320 x 480 screen the centre is (160,
    // 280), so (0, 0) maps to (10, 115).
    const engine::Vec2 centre = Centre();
    return {centre.x - kSize.width / 2 + onBoard.x, centre.y - kSize.height / 2 + onBoard.y};
}

engine::Vec2 TabOnBoard(int tab) {
    // Tab 2 is the middle one: tabs 1, 2 and 3 sit at x 70, 150 and 230.
    return {kSize.width / 2 + 80.0f * static_cast<float>(tab - 2), 265};
}

void AddTitle(engine::Node& board, float boardWidth, const std::string& text) {
    engine::Ref<engine::Label> title = TextLabel(text, 16);
    title->SetTextColor(engine::kBlack);
    title->SetPosition(boardWidth / 2, 301);
    board.AddChild(title);
}

engine::Ref<engine::MenuItemImage> AddCloseButtons(Game& game, engine::Menu& menu, float boardWidth,
                                                   float okY, std::function<void()> close) {
    // Copies `close` before the OK button takes it by move; in the other order the exit button
    // could get an emptied callback.
    engine::Ref<engine::MenuItemImage> exit = engine::MenuItemImage::Create(
        "exit.png", "exit_t.png", [close](engine::MenuItem*) { close(); });
    exit->SetPosition(boardWidth - 20, 293);
    menu.AddItem(exit);
    engine::Ref<engine::MenuItemImage> ok = game.MakeButton("button4_off.png", "button4_off_t.png",
                                                            Text("ok", "OK"), 14, std::move(close));
    ok->SetPosition(boardWidth / 2, okY);
    menu.AddItem(ok);
    return ok;
}

void AddTabs(Game& game, engine::Menu& menu, const std::string (&captions)[3], int current,
             std::function<void(int tab)> show) {
    for (int n = 1; n <= 3; ++n) {
        // Pressing the current tab calls `show` as well.
        engine::Ref<engine::MenuItemImage> button =
            game.MakeButton(n == current ? "button4_on.png" : "button4_off.png",
                            "button4_off_t.png", captions[n - 1], 13, [show, n] { show(n); });
        button->SetTag(n);
        button->SetPosition(TabOnBoard(n));
        menu.AddItem(button);
    }
}

engine::Ref<ScrollLayer> AddList(engine::Node& board, engine::Vec2 origin, engine::Size window,
                                 engine::Ref<engine::Node> container, float height, int z) {
    engine::Ref<ScrollLayer> list = ScrollLayer::create();
    // The last argument is the starting offset: 500 of content in a window 200 tall gives -300,
    // which brings the top into view.
    list->CreateScroll(origin, window, std::move(container), {window.width, height},
                       engine::ScrollView::Direction::Vertical, {0, window.height - height});
    list->View()->SetTouchPriority(engine::TouchListener::kMenuPriority);
    board.AddChild(list, z);
    return list;
}

}  // namespace PopupBoard
