#pragma once

#include <array>
#include <functional>

#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "logic/BoostTypes.h"
#include "logic/ScreenPorts.h"

// The right-edge column of the play screen: the service buttons (options, achievements,
// game-service ranking, dungeon entrance) on one holder and the boost buttons (auto, speed,
// attack) on another, each boost button an image with its timer label centred on it.
//
// The boost rules (GameLogicManager) own the state and decide every opacity and text; this view
// is their BoostColumn port, installed while it is on screen, and builds the buttons when the
// rules ask (ShowGameAutoBtn ... ShowDungeonHPBtn). A dungeon screen builds its HP button through
// the same port on a holder of its own.
//
// Contract:
// - Creation: `BoostColumnView::create(actions)` builds both holders with the service buttons;
//   add the view to the play layer (z 3000). Records must be loaded. Each time it enters the
//   running scene it installs the port and has the rules build the boost buttons through it.
// - A button's opacity (127 dimmed while running or cooling, 255 usable) cascades to its label.
// - Leaving the scene uninstalls the port; when no other column is left, the rules learn that
//   no boost button exists any more, so no boost clock runs without its button.
class BoostColumnView : public PortNode<engine::Node, BoostColumn, Ports::Boosts> {
public:
    // What the service buttons run; an empty one leaves its button without effect.
    struct Actions {
        std::function<void()> showOption;        // "option.png"
        std::function<void()> showAchievements;  // "Achievements.png"
        std::function<void()> showRank;          // "google.png"
        std::function<void()> enterDungeon;      // "castle_button.png"
    };

    // Tags of the holders on the view and of the buttons' menus on their holder.
    static constexpr int kTagServiceHolder = 1;
    static constexpr int kTagBoostHolder = 2;
    static constexpr int kTagBoostMenu = 100;  // + BOOST_TYPE
    static constexpr int kTagOption = 11;
    static constexpr int kTagAchievements = 12;
    static constexpr int kTagRank = 13;
    static constexpr int kTagDungeon = 14;

    // Button rows (bottom edge, design points).
    static constexpr float kOptionY = 565;
    static constexpr float kAchievementsY = 532;
    static constexpr float kRankY = 505;
    static constexpr float kDungeonY = 375;
    static constexpr float kAutoY = 477;
    static constexpr float kSpeedY = 448;
    static constexpr float kAttackY = 419;
    static constexpr float kDungeonHPY = 390;
    // The dungeons open at this stage; below it their entrance is drawn faded.
    static constexpr int kDungeonStage = 60;
    static constexpr int kDungeonClosedOpacity = 150;

    static engine::Ref<BoostColumnView> create(Actions actions);
    explicit BoostColumnView(Actions actions);
    ~BoostColumnView() override;
    const char* Kind() const override { return "BoostColumn"; }

    // ---- the port ----
    void Build(BOOST_TYPE boost, engine::Node* holder) override;
    void SetOpacity(BOOST_TYPE boost, int opacity) override;
    void SetLabel(BOOST_TYPE boost, const BoostLabel& label) override;

    // ---- what is shown (tests, the tree dump) ----
    engine::MenuItemImage* Button(BOOST_TYPE boost) const { return buttons_[boost].get(); }
    engine::Label* ButtonLabel(BOOST_TYPE boost) const { return labels_[boost].get(); }
    engine::Node* ServiceHolder() const { return serviceHolder_.get(); }
    engine::Node* BoostHolder() const { return boostHolder_.get(); }

    void OnEnter() override;
    void OnExit() override;

private:
    void BuildServiceButtons();

    Actions actions_;
    engine::Ref<engine::Sprite> serviceHolder_;
    engine::Ref<engine::Sprite> boostHolder_;
    std::array<engine::Ref<engine::MenuItemImage>, kBoostCount> buttons_;
    std::array<engine::Ref<engine::Label>, kBoostCount> labels_;
};
