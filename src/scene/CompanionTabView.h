#pragma once

#include <map>
#include <string>

#include "engine/Label.h"
#include "engine/Node.h"
#include "logic/ScreenPorts.h"
#include "scene/ScrollLayer.h"

class Game;
class FriendItem;

// The companion tab of the main deck: the owned companions or, on demand, the recruit offer, and
// the companion popups (dictionary, detail, full picture, dismissal, partner notice). The rules
// are SkillManager's; this tab shows their state and sends every button to them.
//
// Contract:
// - Creation: `CompanionTabView::create(game)` on the deck's content panel (394 x 240); it shows
//   the owned list. It is the CompanionTab port while it is on screen, so the rules' redraws
//   reach it exactly while the tab is selected. Records must be loaded.
// - Rows: one per companion, in a 394 x 230 scroll list, the strongest first; a row is tagged
//   nItemId + 1000 and can be drawn again alone. At most kMaxOwnedRows owned rows and
//   kMaxOfferRows offer rows are drawn, and a companion the race sheets cannot show (an unknown
//   race or index, a damaged save) gets no row.
// - Popups go on the play layer through the play scene's popup helpers (tag 6, the scene paused)
//   and close with their buttons or the back key.
class CompanionTabView : public PortNode<engine::Node, CompanionTab, Ports::Companions> {
public:
    static constexpr int kRowTagBase = 1000;
    static constexpr int kMaxOwnedRows = 10;
    static constexpr int kMaxOfferRows = 3;
    static constexpr float kRowHeight = 70;
    static constexpr float kBarHeight = 60;
    static constexpr int kTagShopTop = 5;  // the offer screen's header on the tab
    static constexpr int kTagPicture = 3;  // the character picture on a row's portrait button

    static engine::Ref<CompanionTabView> create(Game& game);
    explicit CompanionTabView(Game& game);
    const char* Kind() const override { return "CompanionTab"; }

    // ---- the screens ----
    void ShowFriendList();
    void ShowShopList();
    // The recruit button of the list's bar: refused with 10 owned.
    void ShowBuyFriend();
    void CloseShop();
    bool IsOfferShown() const { return offerShown_; }

    // ---- the popups ----
    void ShowFriendDic();
    void CloseFriendDic();
    void ShowStatusInfo(double itemId);
    void CloseStatusInfo();
    void ShowFullShot(double itemId);
    void CloseFullShot();
    void ShowFirePopup(double itemId);
    void CloseEvolutionPopup();
    void ShowEvolutionSuccess(double itemId);

    // ---- the port ----
    void RedrawFriendList() override;
    void RedrawShopList() override;
    void RedrawFriendRow(double itemId, bool evolving) override;
    void RemoveFriendRow(double itemId) override;
    void NeedFriendForEvolutionPopup(double itemId) override;
    void CheckBtnEnable() override;

    // A companion the screens can draw: a known race and index, owned or offered.
    static bool IsDrawable(const FriendItem& item);

private:
    // One list in a 394 x 230 scroll window at the bottom of the panel; `top` goes above the rows.
    void BuildList(engine::Ref<engine::Node> top, int rowCount, float windowHeight);
    engine::Ref<engine::Node> MakeFriendBlock(const FriendItem& item, bool evolving);
    engine::Ref<engine::Node> MakeBuyFriendBlock(const FriendItem& item);
    engine::Ref<engine::Node> MakeListBar(int owned);
    engine::Ref<engine::Node> MakeShopTop();
    void PlaceRow(engine::Ref<engine::Node> row, double itemId, int index);
    void RedrawOfferRow(const FriendItem& item);
    // The offer screen's cool-time and refresh-price labels, rewritten.
    void CheckBtnEnableLabels();
    bool Affordable(const FriendItem& item) const;

    Game& game_;
    engine::Ref<ScrollLayer> list_;
    engine::Ref<engine::Node> container_;
    // Each drawn row by companion id, with its place in the list and whether its action button
    // was drawn affordable.
    struct DrawnRow {
        engine::Ref<engine::Node> node;
        int index = 0;
        bool affordable = false;
    };
    std::map<double, DrawnRow> rows_;
    float contentHeight_ = 0;
    bool offerShown_ = false;
    bool refreshAffordable_ = false;
    engine::Ref<engine::Label> coolLabel_;
    engine::Ref<engine::Label> refreshPrice_;
};
