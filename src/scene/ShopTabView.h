#pragma once

#include <string>

#include "engine/Label.h"
#include "engine/Node.h"
#include "logic/ScreenPorts.h"
#include "scene/ScrollLayer.h"

class Game;

// The shop tab of the main deck, top to bottom: the share row (until the second day), the video
// reward ladder row (tag 99), the three boost passes (100 + n), the packages not yet bought
// (n; package 3 again and again) and the gem-to-gold exchange (8).
//
// No payment service is ever contacted: buying a pass or a package shows a confirmation that
// says the purchase is simulated, then runs the shop's grant (ShopGrants), the same grant a
// purchase mailed by the server runs.
//
// Contract: `ShopTabView::create(game)` on the deck's content panel; it is the ShopTab port
// while it is on screen.
class ShopTabView : public PortNode<engine::Node, ShopTab, Ports::Shop> {
public:
    static constexpr int kTagVideoRow = 99;
    static constexpr int kTagPassRow = 100;  // + pass
    static constexpr int kTagExchange = 8;
    static constexpr float kRowHeight = 60;
    // A row's texts start 64 points in; its button stands at x 340, 85 points wide (0.85 of
    // button3), and the video row's inbox button at x 250, 72 points wide.
    static constexpr float kTextLeft = 64;
    static constexpr float kTextRoom = 340 - 85.0f / 2 - 4 - kTextLeft;
    static constexpr float kVideoTextRoom = 250 - 72.0f / 2 - 4 - kTextLeft;

    static engine::Ref<ShopTabView> create(Game& game);
    explicit ShopTabView(Game& game);
    const char* Kind() const override { return "ShopTab"; }

    // ---- the buttons ----
    void TouchShare();
    // The simulated purchase of pass 1..3 / package 1..3, after its confirmation.
    void BuyPass(int pass);
    void BuyPackage(int package);
    // The package's detail popup, with its buy button.
    void ShowPackage(int package);

    // ---- the port ----
    void RedrawShopList() override;
    void SetRewardTimerLabel(const std::string& text) override;
    void RedrawRewardRow() override;

private:
    // `room`: the description's width, from its left edge to the row's first button.
    engine::Ref<engine::Node> MakeRow(const std::string& icon, const std::string& name,
                                      const std::string& description, float room = kTextRoom);
    engine::Ref<engine::Node> MakeRewardBlock();
    void ConfirmSimulated(const std::string& what, std::function<void()> grant);

    Game& game_;
    engine::Ref<engine::Node> container_;
    float contentHeight_ = 0;
    engine::Ref<engine::Label> timerLabel_;
};
