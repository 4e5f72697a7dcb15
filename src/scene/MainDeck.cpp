// The main deck of the play screen: the tab bar, the deck panel with the level gauge and the
// counters, the tabs' content, the slide in and out, and the tip ticker along its top edge.

#include <string>

#include "engine/Actions.h"
#include "engine/ClippingNode.h"
#include "engine/Director.h"
#include "engine/Menu.h"
#include "scene/BoostColumnView.h"
#include "scene/CompanionTabView.h"
#include "scene/Game.h"
#include "scene/GameSupport.h"
#include "scene/ShopTabView.h"
#include "scene/TreasureTabView.h"

using namespace game_scene;

namespace {

constexpr int kTabCount = 5;
constexpr int kZTipBar = 4000;
constexpr int kTagDeckSlide = 80;  // action tag of the deck's and the ticker's slide
constexpr int kTagTipScroll = 81;  // action tag of the tip text's scroll
constexpr int kLastTip = 21;

// The deck's panel stands on the tab bar; the tab's content fills it from there. The header band
// at its top (level gauge, one-touch button, counters, hide button) stays in view above the tab
// bar while the deck is hidden.
constexpr float kPanelY = 64;
constexpr float kHeaderY = 328;      // the one-touch button, across the band
constexpr float kGaugeRowY = 340;    // level gauge, level, "UP!", hide button
constexpr float kCounterRowY = 316;  // silver, orbs, gems

double T(double seconds) {
    return seconds / Game::Speed();
}

void Slide(engine::Node* node, float y) {
    if (node == nullptr) {
        return;
    }
    node->StopActionByTag(kTagDeckSlide);
    engine::Ref<engine::Action> slide =
        engine::EaseOut::Create(engine::MoveTo::Create(T(0.3), {node->PositionX(), y}), 2.0);
    slide->SetTag(kTagDeckSlide);
    node->RunAction(slide);
}

}  // namespace

// ------------------------------------------------------------------------------------ tab bar

void Game::MakeMainBtn() {
    RemoveChildrenByTag(kTagTabBar);
    engine::Ref<engine::Sprite> bar = QuillCommon::GetSprite("Bottom_tap.png");
    bar->SetAnchorPoint({0, 0});
    bar->SetPosition(0, 0);
    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    for (int n = 1; n <= kTabCount; ++n) {
        const std::string own = "Bottom_tap_" + std::to_string(n) + ".png";
        const std::string blank = "Bottom_tap_blank.png";
        const bool selected = n == selectedTab_;
        engine::Ref<engine::MenuItemImage> button =
            engine::MenuItemImage::Create(selected ? own : blank, selected ? blank : own,
                                          [this, n](engine::MenuItem*) { TouchMainBtn(n); });
        button->SetTag(n);
        button->SetAnchorPoint({0, 0});
        button->SetPosition(10 + 78.0f * static_cast<float>(n - 1), 8.2f);
        engine::Ref<engine::Label> caption = TextLabel(Text("btn" + std::to_string(n), "Btn"), 20);
        caption->EnableOutline(engine::kBlack, 3);
        caption->SetPosition(button->ContentSize().width / 2, button->ContentSize().height / 2);
        QuillCommon::AutoChangeSizeForLabel(caption.get(), button->ContentSize().width - 6);
        button->AddChild(caption);
        menu->AddItem(button);
    }
    bar->AddChild(menu);
    AddChild(bar, kZMainButtons, kTagTabBar);
}

void Game::TouchMainBtn(int tab) {
    GameHelper* helper = Helper();
    if (Settings()->bB || BattleModeRuns() || helper->bPopupOpen) {
        return;
    }
    Effect("BtnTouch.mp3");
    if (tab == BTN_BATTLE && !helper->bOnline) {
        helper->NotifyPopup(this, Text("server_err", "error"), true);
        return;
    }
    selectedTab_ = tab;
    MakeMainBtn();
    MakeDeckContent(static_cast<MAIN_BTN_TYPE>(tab));
    if (tab == BTN_BATTLE) {
        HideDeck();
    } else {
        ShowDeck();
    }
}

// ------------------------------------------------------------------------------------ content

void Game::MakeDeckContent(MAIN_BTN_TYPE tab) {
    // Each tab builds its content on the panel; the panel of the tab before goes with everything
    // on it, so a tab's screen (and its port) lives exactly as long as the tab is selected.
    struct DeckTab {
        MAIN_BTN_TYPE tab;
        void (Game::*build)(engine::Node* content);
        bool GameHelperData::*seen;  // the first visit's notice was shown; null: no notice
        const char* firstNotice;
    };
    static constexpr DeckTab kDeckTabs[] = {
        {BTN_INFO, &Game::ShowInfoArea, nullptr, nullptr},
        {BTN_FRIEND, &Game::ShowFriendTab, &GameHelperData::bFF, "first_friend"},
        {BTN_BATTLE, &Game::ShowBattleTab, nullptr, nullptr},
        {BTN_TREASURE, &Game::ShowTreasureTab, &GameHelperData::bFT, "first_treasure"},
        {BTN_SHOP, &Game::ShowShopTab, nullptr, nullptr},
    };
    if (!deck_) {
        return;
    }
    deck_->RemoveChildrenByTag(kTagDeck);
    engine::Ref<engine::Sprite> content = QuillCommon::GetSprite("middle_tap_content.png");
    content->SetAnchorPoint({0, 0});
    content->SetPosition(0, kPanelY);
    deck_->AddChild(content, 0, kTagDeck);

    for (const DeckTab& entry : kDeckTabs) {
        if (entry.tab != tab) {
            continue;
        }
        (this->*entry.build)(content.get());
        GameHelperData* settings = Settings();
        if (entry.seen != nullptr && !(settings->*entry.seen)) {
            settings->*entry.seen = true;
            Helper()->NotifyPopup(this, Text(entry.firstNotice, entry.firstNotice), true);
        }
    }
}

void Game::ShowFriendTab(engine::Node* content) {
    content->AddChild(CompanionTabView::create(*this));
}

void Game::ShowBattleTab(engine::Node* content) {
    // The battle tab's content is the offer popup over the hidden deck.
    (void)content;
    BattlePopup();
}

void Game::ShowTreasureTab(engine::Node* content) {
    content->AddChild(TreasureTabView::create(*this));
}

void Game::ShowShopTab(engine::Node* content) {
    content->AddChild(ShopTabView::create(*this));
}

// ------------------------------------------------------------------------------------ panel

void Game::MakeMidDeck() {
    if (deck_) {
        deck_->RemoveFromParent();
    }
    deck_ = engine::Node::Create();
    deck_->SetPosition(0, deckHidden_ ? kDeckHiddenY : 0);
    AddChild(deck_, kZPortrait, kTagDeck);
    engine::Ref<engine::Sprite> panel = QuillCommon::GetSprite("middle_tap_bg.png");
    panel->SetAnchorPoint({0, 0});
    panel->SetPosition(0, kPanelY);
    deck_->AddChild(panel, -1);

    // The level gauge and the one-touch level up.
    engine::Ref<engine::Sprite> stencil = QuillCommon::GetSprite("level_gage_mask.png");
    stencil->SetAnchorPoint({0, 0.5f});
    engine::Ref<engine::ClippingNode> clip = engine::ClippingNode::Create(stencil);
    clip->SetPosition(62, kGaugeRowY);
    levelGauge_ = QuillCommon::GetSprite("level_gage.png");
    levelGauge_->SetAnchorPoint({0, 0.5f});
    levelGauge_->SetScaleX(0);
    clip->AddChild(levelGauge_);
    deck_->AddChild(clip, 1);

    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    engine::Ref<engine::MenuItemImage> hot =
        engine::MenuItemImage::Create("level_hot.png", "level_hot_t.png",
                                      [this](engine::MenuItem*) { LevelUpOrEvolution_Hot(); });
    hot->SetPosition(30, kHeaderY);
    // What the one touch does, inside the button's frame.
    engine::Ref<engine::Label> hotCaption = TextLabel(Text("levelup", "Level Up"), 12);
    hotCaption->EnableOutline(engine::kBlack, 1);
    hotCaption->SetPosition(hot->ContentSize().width / 2, hot->ContentSize().height / 2);
    // The frame is 2 points wide at the sides: "レベルアップ" takes the whole width at 10 points.
    QuillCommon::FitLabelInBox(hotCaption.get(),
                               {hot->ContentSize().width - 4, hot->ContentSize().height - 8});
    hot->AddChild(hotCaption);
    menu->AddItem(hot);
    engine::Ref<engine::MenuItemImage> hide =
        engine::MenuItemImage::Create("middle_hide_btn.png", "middle_hide_btn.png",
                                      [this](engine::MenuItem*) { HideNShowMidDeck(); });
    hide->SetPosition(372, kGaugeRowY);
    menu->AddItem(hide);
    deck_->AddChild(menu, 3);

    levelLabel_ = NumberLabel("", 12);
    levelLabel_->EnableOutline(engine::kBlack, 1);
    levelLabel_->SetAnchorPoint({0, 0.5f});
    levelLabel_->SetPosition(66, kGaugeRowY);
    deck_->AddChild(levelLabel_, 2);
    upMark_ = NumberLabel("UP!", 12);
    upMark_->SetTextColor({255, 255, 0});
    upMark_->EnableOutline(engine::kBlack, 1);
    upMark_->SetPosition(190, kGaugeRowY);
    deck_->AddChild(upMark_, 2);

    // The three counters: silver in notation, orbs and gems in the decimal form.
    auto counter = [this](const char* icon, float x) {
        engine::Ref<engine::Sprite> image = QuillCommon::GetSprite(icon);
        image->SetPosition(x, kCounterRowY);
        deck_->AddChild(image, 1);
        engine::Ref<engine::Label> label = NumberLabel("", 12);
        label->SetAnchorPoint({0, 0.5f});
        label->SetPosition(x + 12, kCounterRowY);
        deck_->AddChild(label, 2);
        return label;
    };
    silverLabel_ = counter("silver.png", 80);
    orbLabel_ = counter("gold.png", 200);
    gemLabel_ = counter("gem.png", 290);
    UpdateGold();
    UpdateOrb();
    UpdateGem();
}

void Game::ShowDeck() {
    deckHidden_ = false;
    deckSliding_ = true;
    Slide(deck_.get(), 0);
    Slide(tipBar_.get(), kDeckTop);
    ScheduleOnce("DeckSlid", static_cast<float>(T(0.3)), [this](float) { deckSliding_ = false; });
}

void Game::HideDeck() {
    deckHidden_ = true;
    deckSliding_ = true;
    Slide(deck_.get(), kDeckHiddenY);
    Slide(tipBar_.get(), kTipHiddenY);
    ScheduleOnce("DeckSlid", static_cast<float>(T(0.3)), [this](float) { deckSliding_ = false; });
}

void Game::HideDeckAtOnce() {
    deckHidden_ = true;
    deckSliding_ = false;
    Unschedule("DeckSlid");
    for (engine::Node* node :
         {static_cast<engine::Node*>(deck_.get()), static_cast<engine::Node*>(tipBar_.get())}) {
        if (node != nullptr) {
            node->StopActionByTag(kTagDeckSlide);
        }
    }
    if (deck_) {
        deck_->SetPositionY(kDeckHiddenY);
    }
    if (tipBar_) {
        tipBar_->SetPositionY(kTipHiddenY);
    }
}

void Game::HideNShowMidDeck() {
    if (BattleModeRuns()) {
        return;
    }
    Effect("BtnTouch.mp3");
    if (deckHidden_) {
        ShowDeck();
    } else {
        HideDeck();
    }
}

// ------------------------------------------------------------------------------------ tips

void Game::MakeTipArea() {
    if (tipBar_) {
        tipBar_->RemoveFromParent();
    }
    tipBar_ = QuillCommon::GetSprite("Tip_Bg.png");
    tipBar_->SetAnchorPoint({0, 0});
    tipBar_->SetPosition(0, deckHidden_ ? kTipHiddenY : kDeckTop);
    tipLabel_ = TextLabel("", 15);
    tipLabel_->SetTextColor({255, 150, 120});  // a warm red that reads on the dark tip bar
    tipLabel_->SetAnchorPoint({0, 0.5f});
    tipBar_->AddChild(tipLabel_);
    AddChild(tipBar_, kZTipBar);
    tipNumber_ -= 1;  // NextTip moves on to the first one
    if (tipNumber_ < 1) {
        tipNumber_ = 0;
    }
    NextTip();
}

void Game::NextTip() {
    if (!tipBar_ || !tipLabel_) {
        return;
    }
    tipNumber_ += 1;
    if (tipNumber_ > kLastTip) {
        tipNumber_ = Stage()->nNowStage < 30 ? 1 : 3;
    }
    tipLabel_->SetString(Text("tip" + std::to_string(tipNumber_), ""));
    const float barWidth = tipBar_->ContentSize().width > 0
                               ? tipBar_->ContentSize().width
                               : engine::Director::getInstance()->VisibleSize().width;
    const float textWidth = tipLabel_->ContentSize().width;
    const float barHeight = tipBar_->ContentSize().height;
    tipLabel_->StopActionByTag(kTagTipScroll);
    tipLabel_->SetPosition(barWidth, barHeight > 0 ? barHeight / 2 : 10);
    auto scroll = engine::Sequence::Create({
        engine::MoveBy::Create(T(textWidth / 100.0 + 5.0), {-(barWidth + textWidth), 0}),
        engine::CallFunc::Create([this] { NextTip(); }),
    });
    scroll->SetTag(kTagTipScroll);
    tipLabel_->RunAction(scroll);
}

void Game::MakeAutoDoubleBtn() {
    // The right-edge column: options, achievements, ranking, dungeon entrance, and the auto,
    // speed and attack boost buttons. (The achievements open their screen here once it exists.)
    RemoveChildrenByTag(kTagBoostColumn);
    BoostColumnView::Actions actions;
    actions.showOption = [this] { ShowOption(); };
    actions.showRank = [this] { ShowRank(); };
    actions.showAchievements = [this] { ShowAchievement(); };
    actions.enterDungeon = [this] { EnterDungeon(); };
    AddChild(BoostColumnView::create(std::move(actions)), kZBoostColumn, kTagBoostColumn);
}
