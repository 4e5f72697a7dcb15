#pragma once

#include "engine/Node.h"
#include "logic/ScreenPorts.h"

class Game;
class GameRewardItem;

// The reward inbox of the play scene: three tabs, the video reward ladder (1), the rewards of
// time away (2) and the gifts (3); each entry collected alone, or every entry of the tab at once.
// The lists are ShopManager's.
//
// Contract:
// - Game::ShowRewardList adds it to the play layer (tag 15, the scene paused);
//   Game::CloseRewardList removes it. It is the RewardListScreen port while it shows; the stage
//   counts as suspended meanwhile.
// - A tab shows at most the newest ShopManager::kRewardListLimit entries of its list (a damaged
//   save may hold thousands); rows are tagged nID + 1000.
class RewardListPopup : public PortNode<engine::Node, RewardListScreen, Ports::RewardList> {
public:
    static constexpr int kRowTagBase = 1000;

    static engine::Ref<RewardListPopup> create(Game& game, int tab);
    RewardListPopup(Game& game, int tab);
    const char* Kind() const override { return "RewardList"; }

    int Tab() const { return tab_; }
    // Where the buttons are, in design points (the automatic player taps them): the tab
    // buttons (1..3) and the collect-all button of the away and gift tabs.
    static engine::Vec2 TabPoint(int tab);
    static engine::Vec2 CollectAllPoint();
    // The gift tab was shown since the inbox opened.
    bool GiftTabShown() const { return giftTabShown_; }
    // The tab buttons: switch ("BtnTouch.mp3") and draw again.
    void ShowTab(int tab);
    // Draws the board for the current tab.
    void ShowRewardListReal();

    // Gone with its scene (a reload) rather than closed: the popup marks and the pause go too,
    // so the next play scene does not start frozen behind a popup it does not have.
    void OnExit() override;

    // ---- the port ----
    void RedrawRewardList() override { ShowRewardListReal(); }

private:
    engine::Ref<engine::Node> MakeRewardBlock(const GameRewardItem& entry, bool gift);
    engine::Ref<engine::Node> MakeLadderBlock(int step);

    Game& game_;
    int tab_ = 1;
    bool giftTabShown_ = false;
};
