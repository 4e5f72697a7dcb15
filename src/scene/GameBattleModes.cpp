// What the side modes (scene/battle) use of the play scene: their stage, the message popup of the
// war and the dungeons, the way back to normal play, and the boost column above the stage.

#include "engine/Director.h"
#include "engine/Menu.h"
#include "scene/BoostColumnView.h"
#include "scene/Game.h"
#include "scene/GameSupport.h"
#include "scene/battle/BattleMenus.h"

using namespace game_scene;

void Game::BattlePopupFromNotify() {
    Helper()->ClosePopup();
    BattlePopup();
}

battle::BattleStage* Game::BattleStageShown() {
    return dynamic_cast<battle::BattleStage*>(GetChildByTag(battle::BattleStage::kTag));
}

void Game::ReplaceBattleStage(engine::Ref<battle::BattleStage> stage) {
    RemoveChildrenByTag(battle::BattleStage::kTag);
    AddChild(stage, battle::BattleStage::kZ, battle::BattleStage::kTag);
}

void Game::RemoveBattleStage() {
    RemoveChildrenByTag(battle::BattleStage::kTag);
}

void Game::BackToInfoAreaFromBattleScene() {
    selectedTab_ = BTN_INFO;
    MakeMainBtn();
    MakeDeckContent(BTN_INFO);
    ShowDeck();
}

void Game::SetBuffDeckZorder(int z) {
    auto* column = dynamic_cast<BoostColumnView*>(GetChildByTag(kTagBoostColumn));
    if (column == nullptr) {
        return;
    }
    // Only the boost buttons come over a battle stage; the options, achievements, ranking and
    // dungeon buttons of the same column stay under it.
    column->SetLocalZOrder(z);
    if (engine::Node* services = column->ServiceHolder()) {
        services->SetVisible(z <= kZBoostColumn);
    }
}

engine::Node* Game::BoostHolder() {
    auto* column = dynamic_cast<BoostColumnView*>(GetChildByTag(kTagBoostColumn));
    return column != nullptr ? column->BoostHolder() : nullptr;
}

void Game::RemoveDungeonHPButton() {
    if (engine::Node* holder = BoostHolder()) {
        holder->RemoveChildrenByTag(BoostColumnView::kTagBoostMenu + BOOST_DUNGEON_HP);
    }
}

void Game::ShowRaceWarPopup(const std::string& text) {
    ShowModePopup("war_icon_small.png", text);
}

void Game::ShowDungeonPopup(const std::string& text) {
    ShowModePopup("castle_button.png", text);
}

void Game::ShowModePopup(const std::string& icon, const std::string& text) {
    PopupSound();
    GameHelper* helper = Helper();
    if (helper->bPopupOpen) {
        return;
    }
    engine::Ref<engine::Sprite> dimmer = GameHelper::MakeBackdrop();
    dimmer->SetAnchorPoint({0, 0});
    dimmer->SetPosition(0, 0);
    AddChild(dimmer, kZPopup, POPUP_TAG_POPUP);
    engine::Ref<engine::Sprite> board = QuillCommon::GetSprite("popup.png");
    const engine::Size screen = engine::Director::getInstance()->VisibleSize();
    // Low enough that its OK, on the board, stands where it always stood (y 225.5).
    board->SetPosition(screen.width / 2, 290.5f);
    AddChild(board, kZPopup + 1, POPUP_TAG_POPUP);
    const engine::Size size = board->ContentSize();
    const float w = size.width > 0 ? size.width : 260;
    engine::Ref<engine::Sprite> mark = QuillCommon::GetSprite(icon);
    mark->SetPosition(47, 112);
    board->AddChild(mark);
    engine::Ref<engine::Label> message = TextLabel(text, 14);
    message->SetTextColor(engine::kBlack);
    message->SetDimensions({184, 112});
    message->SetVerticalAlignment(engine::TextVAlign::Center);
    message->SetPosition(w / 2 + 30, 112);
    board->AddChild(message);
    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    menu->SetPosition(0, 0);
    board->AddChild(menu, 2);
    menu->AddItem(battle::MakeBattleButton("button3_off.png", "button3_off_t.png", Text("ok", "Ok"),
                                           16, {w / 2, 30}, [this] { CloseRaceWarPopup(); }));
    helper->bPopupOpen = true;
    engine::Director::getInstance()->Pause();
}

void Game::CloseRaceWarPopup() {
    engine::Director::getInstance()->Resume();
    Effect("BtnTouch.mp3");
    Helper()->bPopupOpen = false;
    RemoveChildrenByTag(POPUP_TAG_POPUP);
}
