/*
 * Puts up and takes down the battle modes' popups on the play scene. Opening stacks a dimmer, a
 * board, its title and its close button, raises the popup flags on the shared helper and returns
 * the panel, so the caller can add its own buttons to the panel's menu. Closing needs no panel: it
 * finds the nodes by tag, so whatever a caller adds to the scene for a popup must carry one of
 * those tags or be a child of the board.
 */
#include "scene/battle/BattleMenus.h"

#include "engine/Director.h"
#include "scene/Game.h"
#include "scene/GameSupport.h"

using namespace game_scene;

namespace battle {

BattlePanel OpenBattlePanel(Game& game, const std::string& boardImage, const std::string& title,
                            std::function<void()> close, int backdropTag) {
    BattlePanel panel;
    // Clears a backdrop left under this tag, as two on top of each other would darken the scene
    // twice.
    game.RemoveChildrenByTag(backdropTag);
    engine::Ref<engine::Sprite> dimmer = GameHelper::MakeBackdrop();
    dimmer->SetAnchorPoint({0, 0});
    dimmer->SetPosition(0, 0);
    game.AddChild(dimmer, Game::kZPopup, backdropTag);
    panel.board = QuillCommon::GetSprite(boardImage);
    const engine::Size screen = engine::Director::getInstance()->VisibleSize();
    panel.board->SetPosition(screen.width / 2, screen.height / 2);
    const engine::Size size = panel.board->ContentSize();
    // A picture without a size counts as 300 x 340, so the title and the close button still get
    // usable places.
    panel.width = size.width > 0 ? size.width : 300;
    panel.height = size.height > 0 ? size.height : 340;
    game.AddChild(panel.board, Game::kZPopup + 1, POPUP_TAG_POPUP);
    engine::Ref<engine::Label> heading = TextLabel(title, 16);
    // Hung from just under the board's top edge: a title of two lines grows downwards.
    heading->SetPosition(panel.width / 2, panel.height - 28);
    heading->SetDimensions({panel.width - 60, 40});
    heading->SetHorizontalAlignment(engine::TextHAlign::Center);
    heading->SetVerticalAlignment(engine::TextVAlign::Top);
    // Dark on the board's cream, as the other boards' titles.
    heading->SetTextColor(engine::kBlack);
    panel.board->AddChild(heading);
    panel.menu = engine::Menu::Create();
    panel.menu->SetPosition(0, 0);
    panel.board->AddChild(panel.menu, 5);
    // The handler owns the callback and calls it unchecked, so `close` must hold a function.
    // Nothing here closes the panel by itself; the callback has to do it.
    engine::Ref<engine::MenuItemImage> exit = engine::MenuItemImage::Create(
        "exit.png", "exit_t.png", [close = std::move(close)](engine::MenuItem*) { close(); });
    exit->SetPosition(panel.width - 16, panel.height - 16);
    panel.menu->AddItem(exit);
    GameHelper* helper = Helper();
    helper->bPopupOpen = true;
    helper->bGamePopupOpen = true;
    return panel;
}

void CloseBattlePanel(Game& game) {
    // Runs whether or not the popup had paused the engine, so callers need not remember which ones
    // did.
    engine::Director::getInstance()->Resume();
    for (int tag : {static_cast<int>(POPUP_TAG_BATTLE), static_cast<int>(POPUP_TAG_POPUP),
                    static_cast<int>(POPUP_TAG_EXTRA)}) {
        game.RemoveChildrenByTag(tag);
    }
    GameHelper* helper = Helper();
    helper->bGamePopupOpen = false;
    helper->bPopupOpen = false;
}

engine::Ref<engine::MenuItemImage> MakeBattleButton(const std::string& normal,
                                                    const std::string& pressed,
                                                    const std::string& caption, float captionSize,
                                                    engine::Vec2 at, std::function<void()> action,
                                                    int tag) {
    // As with the close button, `action` is called unchecked and must not be empty.
    engine::Ref<engine::MenuItemImage> button = engine::MenuItemImage::Create(
        normal, pressed, [action = std::move(action)](engine::MenuItem*) { action(); });
    button->SetPosition(at);
    if (tag != -1) {
        button->SetTag(tag);
    }
    // An empty caption adds no label, for buttons whose picture says enough.
    if (!caption.empty()) {
        engine::Ref<engine::Label> text = TextLabel(caption, captionSize);
        text->SetTextColor({252, 245, 167});
        text->EnableOutline(engine::kBlack, 1);
        text->SetPosition(button->ContentSize().width / 2, button->ContentSize().height / 2);
        button->AddChild(text);
    }
    return button;
}

}  // namespace battle
