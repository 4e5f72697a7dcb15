// The info tab of the main deck: the next evolution stage, the current character, the level-up,
// grade-up and evolution buttons; and the popups of growing the character (gem confirmation,
// rebirth confirmation, result, attack breakdown, full-size character).

#include <cmath>
#include <string>

#include "common/Saturating.h"
#include "engine/ClippingNode.h"
#include "engine/Director.h"
#include "engine/Menu.h"
#include "logic/GameCounters.h"
#include "logic/SkillManager.h"
#include "scene/DeckWidgets.h"
#include "scene/Game.h"
#include "scene/GameSupport.h"
#include "store/records/SkillData.h"

using namespace game_scene;

namespace {

// Builds the info tab and carries out level ups, evolutions and rebirths, with the popups around
// them. The tab is a snapshot: each button keeps the enabled state it was drawn with, and the Do
// methods test the live balance again before they charge. A gem price first goes through
// CheckUseGem, whose confirmed action closes the question and does the work; a rebirth asks once
// more through ShowRestartPopup. OpenScenePopup and CloseScenePopup are a pair that keeps the
// popup marks and the director's pause together, so one popup shows at a time. After a change the
// counters, the tab and the portrait are redrawn from the records.
constexpr int kTagEnabled = 1;
constexpr int kTagDisabled = 0;
constexpr engine::Color3 kYellow{255, 255, 0};
constexpr engine::Color3 kCyan{7, 255, 255};
constexpr engine::Color3 kButtonText{252, 245, 167};

void Charge(MONEY_TYPE money, double price) {
    // The caller tests the balance beforehand, as DoLevelUp does, and refreshes the counter of the
    // same currency afterwards.
    Purse::Subtract(money, price);
}

const char* MoneyIcon(MONEY_TYPE money) {
    return DeckWidgets::MoneyIcon(money);
}

std::string PriceText(MONEY_TYPE money, double price) {
    return DeckWidgets::PriceText(money, price);
}

engine::Ref<engine::Node> PriceTag(const std::string& icon, const std::string& price) {
    return DeckWidgets::PriceTag(icon, price);
}

}  // namespace

engine::Ref<engine::MenuItemImage> Game::MakeButton(const std::string& normal,
                                                    const std::string& pressed,
                                                    const std::string& caption, float captionSize,
                                                    std::function<void()> action) {
    // The action is moved into the button's callback and lives as long as the button. Whatever it
    // captures must outlive the button too, which is why the callers capture this and plain
    // values.
    engine::Ref<engine::MenuItemImage> button = engine::MenuItemImage::Create(
        normal, pressed, [action = std::move(action)](engine::MenuItem*) { action(); });
    if (!caption.empty()) {
        engine::Ref<engine::Label> text = TextLabel(caption, captionSize);
        text->SetTextColor(kButtonText);
        text->EnableOutline(engine::kBlack, 1);
        text->SetPosition(button->ContentSize().width / 2, button->ContentSize().height / 2);
        // Long translations are shrunk to leave 4 points free on each side. An empty caption adds
        // no label at all.
        QuillCommon::AutoChangeSizeForLabel(text.get(), button->ContentSize().width - 8);
        button->AddChild(text);
    }
    return button;
}

// ------------------------------------------------------------------------------------ the tab

void Game::ShowInfoArea(engine::Node* panel) {
    // Draws everything from the present records into the given panel. Nothing here updates itself
    // later; a change shows only when the tab is built again.
    StatManager* stats = StatManager::getInstance();
    const StatData* player = Player();
    const int race = Settings()->nChrType;
    engine::Ref<engine::Menu> menu = engine::Menu::Create();

    // 1. The heading: what the top of this rebirth cycle is called.
    engine::Ref<engine::Label> heading = engine::Label::Create(
        QuillCommon::FormatOne(Text("status_desc", "Crown of Ashes"),
                               MakeGrade(GRADE_S, player->nStep)),
        QuillCommon::getInstance()->GetFont(), QuillCommon::getInstance()->GetFontSize(12),
        {394, 55}, engine::TextHAlign::Center, engine::TextVAlign::Center);
    heading->SetTextColor(kYellow);
    heading->SetLineSpacing(4);
    heading->SetPosition(197, 220);
    panel->AddChild(heading);

    // 2. The next stage: its character at grade 1 and the attack it starts with.
    const int nextId = player->nImgId >= 10 ? 0 : player->nImgId + 1;
    // The form after the last one, id 10, is id 0 again, while the step shown is one higher in
    // either case. The saturating sum keeps a step at its upper limit from overflowing.
    engine::Ref<engine::Node> next =
        MakeChrImage(GetRaceItem(race, nextId), GRADE_F, SaturatingAdd(player->nStep, 1));
    next->SetPosition(80, 172);
    panel->AddChild(next);
    engine::Ref<engine::Node> nextBox =
        MakeStatBox(QuillCommon::FormatOne(Text("next_step", "%d Step"),
                                           std::to_string(SaturatingAdd(player->nStep, 1))),
                    1, stats->GetNextAttack(), kCyan);
    nextBox->SetPosition(260, 172);
    panel->AddChild(nextBox);

    // 3. Separator.
    engine::Ref<engine::Sprite> rule = QuillCommon::GetSprite("rayer.png");
    rule->SetPosition(197, 132);
    panel->AddChild(rule);

    // 4. The current character: a button to its full-size art, its stats and the breakdown help.
    engine::Ref<engine::MenuItemImage> portrait = engine::MenuItemImage::Create(
        "blank_chr.png", "blank_chr_t.png", [this](engine::MenuItem*) { ShowMyFullShot(); });
    portrait->SetPosition(80, 94);
    engine::Ref<engine::Node> me =
        MakeChrImage(GetRaceItem(race, player->nImgId), player->nGrade, player->nStep);
    // The portrait button has blank art and the character is laid on it as a child, so the whole
    // character picture takes the tap.
    me->SetPosition(portrait->ContentSize().width / 2, portrait->ContentSize().height / 2);
    portrait->AddChild(me);
    menu->AddItem(portrait);
    engine::Ref<engine::Node> myBox =
        MakeStatBox(Text("my_stat", "Stat"), player->nChrLevel, stats->GetAttack(), engine::kWhite);
    myBox->SetPosition(260, 94);
    panel->AddChild(myBox);
    engine::Ref<engine::MenuItemImage> help = engine::MenuItemImage::Create(
        "help_button.png", "help_button_t.png", [this](engine::MenuItem*) { ShowStatusInfo(); });
    help->SetPosition(365, 116);
    menu->AddItem(help);

    // 5. Evolution: enabled when due and the gems cover it.
    const double evolutionPrice = stats->GetEvolutionPrice();
    // Remembered for CheckInfoAreaForEnable, which redraws the tab when this answer changes. It is
    // about the gems alone: with enough gems but no evolution due it is true and the button is
    // still disabled.
    shownEvolutionAffordable_ = player->nGem >= evolutionPrice;
    const bool evolutionEnabled = stats->IsEvolutionMe() && shownEvolutionAffordable_;
    const std::string evolutionCaption =
        player->nImgId == 10 ? Text("restart", "ReStart Up") : Text("evolution", "Evolution");
    // The state is copied into the callback, so a tap is answered by what the button showed.
    // GoEvolutionMe uses it to choose between the confirmation and a notice.
    const int evolutionTag = evolutionEnabled ? kTagEnabled : kTagDisabled;
    engine::Ref<engine::MenuItemImage> evolve =
        MakeButton(evolutionEnabled ? "button2_on.png" : "button2_off.png",
                   evolutionEnabled ? "button2_on_t.png" : "button2_off.png", evolutionCaption, 14,
                   [this, evolutionTag] { GoEvolutionMe(evolutionTag); });
    evolve->SetTag(evolutionTag);
    evolve->SetPosition(100, 34);
    menu->AddItem(evolve);
    // The cast drops any fraction, and DoEvolutionReal charges the truncated price as well, so a
    // price of 12.7 is shown and charged as 12.
    engine::Ref<engine::Node> evolutionTagNode =
        PriceTag("gem.png", std::to_string(static_cast<long long>(evolutionPrice)));
    evolutionTagNode->SetPosition(100, 8);
    panel->AddChild(evolutionTagNode);

    // 6. Level up or grade up: disabled while an evolution is due.
    const MONEY_TYPE money = stats->GetMoneyTypeForLevelUp();
    const double price = stats->GetMoneyForLevelUp();
    // The second remembered answer, again about money only. While an evolution is due the button
    // stays disabled even when this is true.
    shownLevelUpAffordable_ = stats->IsFullMoneyForLevelUp();
    const bool levelUpEnabled = !stats->IsEvolutionMe() && shownLevelUpAffordable_;
    // Only the caption tells a grade up from a level up. Both go through GoLevelUp and DoLevelUp,
    // with the currency and price the stat manager gives.
    const std::string levelUpCaption =
        stats->IsEnableGradeUp() ? Text("gradeup", "Grade Up") : Text("levelup", "Level Up");
    const int levelUpTag = levelUpEnabled ? kTagEnabled : kTagDisabled;
    engine::Ref<engine::MenuItemImage> levelUp =
        MakeButton(levelUpEnabled ? "button3_on.png" : "button3_off.png",
                   levelUpEnabled ? "button3_on_t.png" : "button3_off.png", levelUpCaption, 14,
                   [this, levelUpTag] { GoLevelUp(levelUpTag); });
    levelUp->SetTag(levelUpTag);
    levelUp->SetPosition(290, 34);
    // The caption stands above the gauge and its figure at the foot of the button.
    for (const auto& child : levelUp->Children()) {
        // MakeButton added the caption as a child label, and it is looked up by type. The loop has
        // to come before the gauge's figure is added, since that is a label too and would be moved
        // along.
        if (auto* caption = dynamic_cast<engine::Label*>(child.get())) {
            // Between the frame's top (3 points) and the gauge's (10 points up).
            caption->SetPosition(levelUp->ContentSize().width / 2,
                                 (levelUp->ContentSize().height - 3 + 10) / 2);
            QuillCommon::AutoChangeSizeForLabel(caption, levelUp->ContentSize().width - 8);
            // The text must fit between the frame and the gauge: a button 40 high leaves 40 - 3 -
            // 10 = 27 points. The size drops one at a time and stops at 8, so a very long caption
            // may stay too tall rather than become unreadable.
            while (caption->TextSize().height > levelUp->ContentSize().height - 3 - 10 &&
                   caption->FontSize() > 8) {
                caption->SetFontSize(caption->FontSize() - 1);
            }
        }
    }
    menu->AddItem(levelUp);
    // Experience never gates a level up: its gauge is drawn empty.
    engine::Ref<engine::Sprite> expStencil = QuillCommon::GetSprite("green_mask.png");
    engine::Ref<engine::ClippingNode> expClip = engine::ClippingNode::Create(expStencil);
    expClip->SetPosition(levelUp->ContentSize().width / 2, 6);
    engine::Ref<engine::Sprite> expGauge = QuillCommon::GetSprite("green.png");
    expGauge->SetScaleX(0);
    expClip->AddChild(expGauge);
    levelUp->AddChild(expClip);
    engine::Ref<engine::Label> expLabel = NumberLabel("-", 10);
    expLabel->SetPosition(levelUp->ContentSize().width / 2, 6);
    levelUp->AddChild(expLabel);
    engine::Ref<engine::Node> levelUpTagNode = PriceTag(MoneyIcon(money), PriceText(money, price));
    levelUpTagNode->SetPosition(290, 8);
    panel->AddChild(levelUpTagNode);

    // One layer above the panel's other children, so the buttons are drawn over the boxes and
    // price tags.
    panel->AddChild(menu, 1);
}

void Game::RebuildInfoAreaIfShown() {
    // Redraws without comparing anything, for use after an action that changed the character. With
    // another tab showing it does nothing.
    if (IsInfoAreaShown()) {
        MakeDeckContent(BTN_INFO);
    }
}

void Game::CheckInfoAreaForEnable() {
    if (!IsInfoAreaShown()) {
        return;
    }
    StatManager* stats = StatManager::getInstance();
    const bool evolution = Player()->nGem >= stats->GetEvolutionPrice();
    const bool levelUp = stats->IsFullMoneyForLevelUp();
    // Building the tab anew for each small change of the balance would be wasteful, so it happens
    // only when one of the two remembered answers flips. A newly due evolution alone is not
    // noticed here; DoLevelUp and DoEvolutionReal rebuild the tab themselves.
    if (evolution != shownEvolutionAffordable_ || levelUp != shownLevelUpAffordable_) {
        MakeDeckContent(BTN_INFO);
    }
}

// ------------------------------------------------------------------------------------ level up

void Game::GoLevelUp(int buttonTag) {
    // A hidden deck can still receive taps on its buttons, so they are dropped here.
    if (deckHidden_) {
        return;
    }
    StatManager* stats = StatManager::getInstance();
    const MONEY_TYPE money = stats->GetMoneyTypeForLevelUp();
    if (buttonTag == kTagEnabled) {
        // Gems are spent only after a confirmation, other currencies at once. The price in the
        // question is read now, and DoLevelUp reads it again when it charges.
        if (money == MONEY_GEM) {
            CheckUseGem(stats->GetMoneyForLevelUp(), [this] { DoLevelUp(); });
        } else {
            DoLevelUp();
        }
        return;
    }
    // A disabled button explains itself. A due evolution is named first, because it blocks the
    // level up even when the money is there; otherwise the shortage must be the reason.
    if (stats->IsEvolutionMe()) {
        Notice(Player()->nImgId == 10 ? "need_restart" : "need_evolution");
    } else {
        Notice(Purse::ShortageKey(money));
    }
}

void Game::LevelUpOrEvolution_Hot() {
    // Does the work of both deck buttons in one tap. There is no drawn state to trust here, so the
    // live records decide, and an evolution that is due goes before any level up.
    if (BattleModeRuns()) {
        return;
    }
    StatManager* stats = StatManager::getInstance();
    if (stats->IsEvolutionMe()) {
        const double price = stats->GetEvolutionPrice();
        if (Player()->nGem >= price) {
            CheckUseGem(price, [this] { DoEvolution(); });
        } else {
            Notice("need_gem");
        }
        return;
    }
    const MONEY_TYPE money = stats->GetMoneyTypeForLevelUp();
    // Unlike GoLevelUp this asks for the balance at the moment of the tap, so the shortage notice
    // fits the present amount.
    if (!stats->IsFullMoneyForLevelUp()) {
        Notice(Purse::ShortageKey(money));
    } else if (money == MONEY_GEM) {
        CheckUseGem(stats->GetMoneyForLevelUp(), [this] { DoLevelUp(); });
    } else {
        DoLevelUp();
    }
}

void Game::DoLevelUp() {
    // Reached directly, from the gem confirmation and from the automatic upgrade, so it repeats
    // the tests instead of relying on its callers.
    if (BattleModeRuns()) {
        return;
    }
    Effect("BtnTouch.mp3");
    // Closes the gem question if that is where the call came from. For a silver or gold level up
    // there is none and nothing happens.
    CloseCheckUseGem();
    StatManager* stats = StatManager::getInstance();
    // The buttons were drawn for the balance of their moment and the heartbeat redraws them only
    // once a second: a level up is never charged beyond the balance, and never taken while an
    // evolution is due (it would wrap the grade back to F without evolving).
    if (stats->IsEvolutionMe() || !stats->IsFullMoneyForLevelUp()) {
        // The button that led here was out of date, so the tab is redrawn to show the true state
        // and nothing is charged.
        RebuildInfoAreaIfShown();
        return;
    }
    // Currency and price are taken before LevelUpDo, because the level they depend on changes
    // there. Reading them afterwards would charge for the next level.
    const MONEY_TYPE money = stats->GetMoneyTypeForLevelUp();
    Charge(money, stats->GetMoneyForLevelUp());
    if (money == MONEY_SILVER) {
        UpdateGold();
    } else if (money == MONEY_GOLD) {
        UpdateOrb();
    } else {
        UpdateGem();
    }
    stats->LevelUpDo();
    // Saves on every third character level, such as 3, 6 and 9, so quick level ups do not write
    // each time. The check further down uses GetLevel instead and sends the data to the server at
    // each full hundred.
    if (Player()->nChrLevel % 3 == 0) {
        Ports::App().Get().SaveDataAll();
    }
    // The counter update above already redrew the level, but that was before LevelUpDo. This
    // second call shows the new level and whether the next one can be paid.
    UpdateLevel();
    UpdateHP();
    RebuildInfoAreaIfShown();
    if (stats->GetLevel() % 100 == 0) {
        Ports::App().Get().SaveDataAll();
        Ports::Server().Get().SetDataToLumen(false);
    }
}

void Game::CheckAutoUpgradeAndUp() {
    StatManager* stats = StatManager::getInstance();
    // Gems are never spent by themselves: grade ups and evolutions wait for the player.
    if (stats->IsEvolutionMe() || stats->IsEnableGradeUp()) {
        return;
    }
    // Buys one level at most per call, and only with silver. DoLevelUp tests the balance again
    // before it charges.
    if (stats->GetMoneyTypeForLevelUp() == MONEY_SILVER && stats->IsFullMoneyForLevelUp()) {
        DoLevelUp();
    }
}

// ------------------------------------------------------------------------------------ evolution

void Game::GoEvolutionMe(int buttonTag) {
    // Taps are ignored in a side mode or with the deck hidden. The enabled path only opens the
    // question; the evolution starts from its yes button.
    if (BattleModeRuns() || deckHidden_) {
        return;
    }
    StatManager* stats = StatManager::getInstance();
    if (buttonTag == kTagEnabled) {
        Effect("BtnTouch.mp3");
        CheckUseGem(stats->GetEvolutionPrice(), [this] { DoEvolution(); });
        return;
    }
    // Finds the first thing the player lacks: if the evolution is due only gems can be missing, at
    // grade S it is the level, and below S it is the grade.
    if (stats->IsEvolutionMe()) {
        Notice("need_gem");
    } else if (Player()->nGrade == GRADE_S) {
        Notice("need_level");
    } else {
        Notice("need_grade");
    }
}

void Game::DoEvolution() {
    if (BattleModeRuns()) {
        return;
    }
    // The question has to be closed before the rebirth popup can open, because ShowRestartPopup
    // gives up while any popup is marked open.
    CloseCheckUseGem();
    const StatData* player = Player();
    if (player->nImgId != 10) {
        DoEvolutionReal();
        return;
    }
    // From the god the evolution is a rebirth: the player confirms once more.
    const std::string text =
        Text("restart1", "restart1") + "\n" +
        QuillCommon::FormatOne(Text("restart_m", "restart_m"),
                               MakeGrade(GRADE_F, SaturatingAdd(player->nStep, 1))) +
        "\n" +
        QuillCommon::FormatOne(Text("restart_m2", "restart_m2"), MakeGrade(GRADE_F, player->nStep));
    // The popup shows the reborn form: id 0, the lowest grade, one step higher. The companion id
    // of -1 marks the player's own rebirth, so the price is the player's and the button calls
    // DoEvolutionReal.
    ShowRestartPopup(Settings()->nChrType, 0, GRADE_F, SaturatingAdd(player->nStep, 1), text, -1);
}

void Game::DoEvolutionReal() {
    // A rebirth arrives here with its popup still open. It is closed first, or
    // ShowEvolutionSuccess would find a popup open and show nothing.
    if (restartPopupOpen_) {
        CloseScenePopup();
    }
    StatManager* stats = StatManager::getInstance();
    StatData* player = Player();
    const double price = std::trunc(stats->GetEvolutionPrice());
    // The gems may have changed since the question was opened, so they are tested against the
    // exact amount about to be charged. If they fall short, nothing is charged or changed.
    if (player->nGem < price) {
        return;
    }
    Effect("BtnTouch.mp3");
    Purse::Subtract(MONEY_GEM, price);
    UpdateGem();
    // The result tells a rebirth from a plain evolution. The tab, labels and portrait are redrawn
    // after it because they read the new form from the records.
    const bool reborn = stats->EvolutionDo();
    RebuildInfoAreaIfShown();
    UpdateLevel();
    UpdateHP();
    RebuildPortrait();
    const int race = Settings()->nChrType;
    if (reborn) {
        // A rebirth starts the stages again; the furthest ground paid and the enemies stay.
        GameLogicData* stage = Stage();
        // The stage record is reset now, but the running scene goes on behind the popup until the
        // player presses OK and CloseEvolutionSuccess restarts it.
        stage->nNowStage = 1;
        stage->nStateStep = 1;
        stage->nTotalStep = 1;
        stage->nRecentRewardGemStep = 1;
        ShowEvolutionSuccess(race, player->nImgId, player->nGrade, player->nStep,
                             Text("success_rest", "success_rest"), true);
    } else {
        ShowEvolutionSuccess(race, player->nImgId, player->nGrade, player->nStep,
                             Text("success_evol", "success_evol"), false);
    }
}

// ------------------------------------------------------------------------------------ popups

void Game::OpenScenePopup(engine::Ref<engine::Node> panel) {
    // The caller tests bPopupOpen before it builds the panel; this method opens without asking. A
    // popup with a mark of its own sets it after this call.
    GameHelper* helper = Helper();
    engine::Ref<engine::Sprite> dimmer = QuillCommon::GetSprite("Black_blank.png");
    dimmer->SetAnchorPoint({0, 0});
    dimmer->SetPosition(0, 0);
    // The dimmer takes every touch the panel's buttons leave, so nothing under it reacts.
    auto blocker = engine::Make<engine::TouchListener>();
    blocker->priority = engine::TouchListener::kMenuPriority;
    blocker->swallowTouches = true;
    // Accepting the touch is what lets the listener swallow it; a touch refused here would go on
    // to the nodes below.
    blocker->onBegan = [](const engine::Touch&) { return true; };
    dimmer->AddTouchListener(blocker);
    // Dimmer and panel carry the same tag, so a single removal in CloseScenePopup takes both. The
    // panel is one layer higher and stays bright.
    AddChild(dimmer, kZPopup, POPUP_TAG_POPUP);
    const engine::Size screen = engine::Director::getInstance()->VisibleSize();
    panel->SetPosition(screen.width / 2, screen.height / 2 + 40);
    AddChild(panel, kZPopup + 1, POPUP_TAG_POPUP);
    helper->popupParent = this;
    helper->bPopupOpen = true;
    helper->bGamePopupOpen = true;
    engine::Director::getInstance()->Pause();
}

void Game::CloseScenePopup() {
    GameHelper* helper = Helper();
    // Undoes OpenScenePopup for whichever popup is up and clears all three special marks, so
    // callers need not know which one it was. It also closes the gem question, which SelectPopup
    // opened.
    engine::Director::getInstance()->Resume();
    RemoveChildrenByTag(POPUP_TAG_POPUP);
    RemoveChildrenByTag(POPUP_TAG_EXTRA);
    helper->bPopupOpen = false;
    helper->bGamePopupOpen = false;
    gemConfirmOpen_ = false;
    restartPopupOpen_ = false;
    successPopupOpen_ = false;
}

void Game::CheckUseGem(double price, std::function<void()> action) {
    GameHelper* helper = Helper();
    // With another popup open the request is dropped and the action never runs.
    if (helper->bPopupOpen) {
        return;
    }
    PopupSound();
    // The yes button runs the action alone and does not close the question. The action has to do
    // that, as DoLevelUp and DoEvolution do through CloseCheckUseGem.
    PopupButton yes{std::move(action), Text("yes", "Yes")};
    PopupButton no{[this] { CloseCheckUseGem(); }, Text("no", "No")};
    helper->SelectPopup(
        this,
        QuillCommon::FormatOne(Text("use_gem", "use_gem"), QuillCommon::DoubleToString(price)),
        true, yes, no);
    helper->bGamePopupOpen = true;
    // Taken from the helper's mark, which was false on entry, so it is true only if SelectPopup
    // really opened the question.
    gemConfirmOpen_ = helper->bPopupOpen;
}

void Game::CloseCheckUseGem() {
    // Without this test a direct level up would close an unrelated popup and resume the game under
    // it.
    if (gemConfirmOpen_) {
        CloseScenePopup();
    }
}

void Game::ShowRestartPopup(int race, int id, int grade, int step, const std::string& text,
                            double companionId) {
    // Serves the player and the companions. A companionId of 0 or more names a companion, a
    // negative one means the player.
    if (Helper()->bPopupOpen) {
        return;
    }
    engine::Ref<engine::Sprite> panel = QuillCommon::GetSprite("popup_2.png");
    const engine::Size size = panel->ContentSize();
    // Fallback sizes for art that reports no size, so the contents still get sensible places
    // instead of gathering at the corner.
    const float w = size.width > 0 ? size.width : 300;
    const float h = size.height > 0 ? size.height : 340;
    engine::Ref<engine::Label> title = BoardLabel(Text("restart_q", "restart_q"), 16);
    title->SetPosition(w / 2, h - 22);
    panel->AddChild(title);

    engine::Ref<engine::Node> image = MakeChrImage(GetRaceItem(race, id), grade, step);
    image->SetPosition(w / 2, h - 80);
    panel->AddChild(image);
    engine::Ref<engine::Label> message = engine::Label::Create(
        text, QuillCommon::getInstance()->GetFont(), QuillCommon::getInstance()->GetFontSize(16),
        {w - 30, 100}, engine::TextHAlign::Center, engine::TextVAlign::Center);
    message->SetTextColor(kBoardInk);
    message->SetPosition(w / 2, h / 2 - 10);
    panel->AddChild(message);

    double price = StatManager::getInstance()->GetEvolutionPrice();
    // The player's price is the starting value and stays in place if the companion is not found.
    if (companionId >= 0) {
        SkillManager* skills = SkillManager::getInstance();
        if (const FriendItem* item = skills->GetFriendItem(companionId)) {
            price = skills->GetEvolutionPrice(*item);
        }
    }
    engine::Ref<engine::Label> priceTitle = BoardLabel(Text("restart_g", "restart_g"), 12);
    priceTitle->SetPosition(w / 2 - 40, 82);
    panel->AddChild(priceTitle);
    engine::Ref<engine::Node> priceTag = PriceTag("gem.png", QuillCommon::DoubleToString(price));
    if (engine::Label* amount = DeckWidgets::PriceTagLabel(priceTag.get())) {
        amount->SetTextColor(kBoardInk);
    }
    priceTag->SetPosition(w / 2 + 30, 82);
    panel->AddChild(priceTag);

    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    engine::Ref<engine::MenuItemImage> exit = engine::MenuItemImage::Create(
        "exit.png", "exit_t.png", [this](engine::MenuItem*) { CloseRestartPopup(); });
    exit->SetPosition(w - 20, h - 20);
    menu->AddItem(exit);
    engine::Ref<engine::MenuItemImage> close =
        MakeButton("button3_off.png", "button3_off_t.png", Text("close", "Close"), 16,
                   [this] { CloseRestartPopup(); });
    close->SetPosition(w / 2 - 62, 36);
    menu->AddItem(close);
    engine::Ref<engine::MenuItemImage> restart =
        MakeButton("button3_on.png", "button3_on_t.png", Text("restart", "ReStart Up"), 16,
                   [this, companionId] {
                       // RestartFromPopup is called with the popup already closed, so it may open
                       // one of its own. DoEvolutionReal closes the popup itself, so the other
                       // branch does not. The id is copied, as the button outlives this call.
                       if (companionId >= 0) {
                           CloseScenePopup();
                           SkillManager::getInstance()->RestartFromPopup(companionId);
                       } else {
                           DoEvolutionReal();
                       }
                   });
    restart->SetPosition(w / 2 + 62, 36);
    menu->AddItem(restart);
    panel->AddChild(menu);

    OpenScenePopup(panel);
    // Set last, once the popup is really up. DoEvolutionReal reads it to know that there is
    // something to close.
    restartPopupOpen_ = true;
}

void Game::ShowRestartPopup(double itemId, const std::string& text) {
    // The companion is looked up again by id, and one that no longer exists opens nothing. The id
    // must not be negative, because the other overload would take it for the player.
    const FriendItem* item = SkillManager::getInstance()->GetFriendItem(itemId);
    if (item == nullptr) {
        return;
    }
    ShowRestartPopup(item->nRaceType, 0, GRADE_F, SaturatingAdd(item->nStep, 1), text, itemId);
}

void Game::CloseRestartPopup() {
    Effect("BtnTouch.mp3");
    CloseScenePopup();
}

void Game::ShowEvolutionSuccess(int race, int id, int grade, int step, const std::string& text,
                                bool reborn) {
    // The sound comes before the popup test, so a success is heard even when another popup keeps
    // the picture from showing.
    Effect("battle_Win.mp3");
    if (Helper()->bPopupOpen) {
        return;
    }
    engine::Ref<engine::Sprite> panel = QuillCommon::GetSprite("popup.png");
    const engine::Size size = panel->ContentSize();
    const float w = size.width > 0 ? size.width : 260;
    const float h = size.height > 0 ? size.height : 180;
    engine::Ref<engine::Node> image = MakeChrImage(GetRaceItem(race, id), grade, step);
    image->SetPosition(w / 2, h - 50);
    panel->AddChild(image);
    engine::Ref<engine::Label> message = BoardLabel(text, 14);
    message->SetPosition(w / 2, 72);
    panel->AddChild(message);
    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    engine::Ref<engine::MenuItemImage> ok =
        MakeButton("button3_off.png", "button3_off_t.png", Text("ok", "Ok"), 16,
                   [this, reborn] { CloseEvolutionSuccess(reborn); });
    ok->SetTag(reborn ? 1 : 0);
    // On the board, under the message (below its edge it hung half off the board).
    ok->SetPosition(w / 2, 30);
    menu->AddItem(ok);
    panel->AddChild(menu);
    OpenScenePopup(panel);
    successPopupOpen_ = true;
    // Only meaningful while successPopupOpen_ is true: CloseScenePopup clears that mark but leaves
    // this one as it was.
    successReborn_ = reborn;
}

void Game::CloseEvolutionSuccess(bool reborn) {
    Effect("BtnTouch.mp3");
    // The popup goes first, so the director runs again and the marks are clear before Restart
    // replaces the scene.
    CloseScenePopup();
    if (reborn) {
        // The reborn character starts over in a new play scene, at the first wave of stage 1.
        Restart();
    }
}

void Game::ShowStatusInfo() {
    // Only displays values and changes none, so it needs no open mark of its own beyond those set
    // by OpenScenePopup.
    if (Helper()->bPopupOpen) {
        return;
    }
    PopupSound();
    StatManager* stats = StatManager::getInstance();
    const StatData* player = Player();
    engine::Ref<engine::Sprite> panel = QuillCommon::GetSprite("popup.png");
    const engine::Size size = panel->ContentSize();
    const float w = size.width > 0 ? size.width : 260;
    const float h = size.height > 0 ? size.height : 180;
    engine::Ref<engine::Node> image = MakeChrImage(
        GetRaceItem(Settings()->nChrType, player->nImgId), player->nGrade, player->nStep);
    // At half size its grade mark fell under 10 points.
    image->SetScale(0.55f);
    image->SetPosition(50, h - 30);
    panel->AddChild(image);
    engine::Ref<engine::Label> step = TextLabel(
        QuillCommon::FormatOne(Text("now_step", "now_step"), std::to_string(player->nStep)), 14);
    step->SetTextColor(engine::kBlack);
    step->SetAnchorPoint({0, 0.5f});
    step->SetPosition(100, h - 30);
    panel->AddChild(step);

    // Three rows, each on a strip of the stat box art: the name left, the amount right.
    const struct {
        // The key is both the text's lookup name and its fallback, so a missing translation shows
        // the key itself.
        const char* key;
        double value;
    } rows[] = {
        {"st_attack", player->nAttack},
        {"buff_at", stats->BuffAttack()},
        {"total_attack", stats->GetAttack()},
    };
    constexpr float kRowHeight = 30;
    constexpr float kRowWidth = 220;
    // With a panel 180 high the three rows sit at y 105, 75 and 45.
    float y = h - 75;
    for (const auto& row : rows) {
        engine::Ref<engine::Sprite> strip = QuillCommon::GetSprite("mystat_uibox.png");
        const engine::Size art = strip->ContentSize();
        if (art.width > 0 && art.height > 0) {
            // Stretches the art to the row: art 110 wide gets a scale of 2. The height is 4 points
            // less than the row, which leaves a gap between strips. Art without a size is left
            // unscaled, since it would mean dividing by zero.
            strip->SetScaleX(kRowWidth / art.width);
            strip->SetScaleY((kRowHeight - 4) / art.height);
        }
        strip->SetPosition(w / 2, y);
        panel->AddChild(strip);
        engine::Ref<engine::Label> name = TextLabel(Text(row.key, row.key), 12);
        name->SetAnchorPoint({0, 0.5f});
        name->SetPosition(w / 2 - kRowWidth / 2 + 10, y);
        panel->AddChild(name, 1);
        engine::Ref<engine::Label> value = NumberLabel(Notation(row.value), 12);
        value->SetAnchorPoint({1, 0.5f});
        value->SetPosition(w / 2 + kRowWidth / 2 - 10, y);
        panel->AddChild(value, 1);
        y -= kRowHeight;
    }
    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    engine::Ref<engine::MenuItemImage> ok =
        MakeButton("button3_off.png", "button3_off_t.png", Text("ok", "Ok"), 16,
                   [this] { CloseStatusInfo(); });
    ok->SetPosition(w / 2, -20);
    menu->AddItem(ok);
    panel->AddChild(menu);
    OpenScenePopup(panel);
}

void Game::CloseStatusInfo() {
    Effect("BtnTouch.mp3");
    CloseScenePopup();
}

void Game::ShowMyFullShot() {
    // The panel is a bare node without art, so its children are placed around its origin, which
    // OpenScenePopup puts 40 points above the screen's centre. The button at -200 therefore lies
    // 160 points below the centre.
    if (Helper()->bPopupOpen) {
        return;
    }
    PopupSound();
    engine::Ref<engine::Node> panel = engine::Node::Create();
    // The player's full-size art comes from the same maker as the enemies', picked by race and
    // image id.
    panel->AddChild(GetEnemyImg(Settings()->nChrType, Player()->nImgId));
    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    engine::Ref<engine::MenuItemImage> stop =
        MakeButton("button3_off.png", "button3_off_t.png", Text("stop_show", "Close"), 16,
                   [this] { CloseMyFullShot(); });
    stop->SetPosition(0, -200);
    menu->AddItem(stop);
    panel->AddChild(menu);
    OpenScenePopup(panel);
}

void Game::CloseMyFullShot() {
    Effect("BtnTouch.mp3");
    CloseScenePopup();
}
