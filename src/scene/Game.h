#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/Enums.h"
#include "engine/Geometry.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "logic/ScreenPorts.h"
#include "scene/ActionPool.h"
#include "scene/CharacterImages.h"
#include "scene/EffectPool.h"
#include "scene/KeptNotation.h"
#include "scene/OptionsPopup.h"
#include "scene/SceneFonts.h"
#include "scene/battle/BattleModeRules.h"
#include "scene/battle/BattleStage.h"

// The play scene, where the player spends nearly all of the game: the current wave of enemies
// over a race background, the player's portrait, HP and the stage gauge at the top, the main
// deck with its five tabs below. Taps and three repeating timers strike; the enemy strikes back;
// a killed enemy, a cleared wave and the player's death each run their own sequence.
//
// Contract:
// - Creation: `Game::createScene()` builds the whole scene in its fixed order (records must be
//   loaded). The scene installs the play-screen port while it is on screen (from entering the
//   running scene to leaving it) and registers its layer with GameHelper (`gameScene`,
//   `bGameActive`); both are undone when it leaves. The companions take their deck places when
//   it first enters.
// - Fight state: enemy ready (strikes land) -> busy (a kill or death sequence runs) -> not ready
//   (the wave's nodes are gone) -> ready again 0.15 s after the next enemy is shown.
// - Time: everything runs on engine timers and actions of this layer, so a pausing popup stops
//   it all and removing the scene ends it. While the speed boost runs ("bGameDouble") animation
//   times marked so are halved and the strike timers fire on every tick instead of every other.
// - Rules: damage, rewards and growth are the managers' (GameLogicManager, StatManager,
//   SkillManager); this class decides when they run and shows the result.
// - Draw order, back to front: backgrounds (0, 1), enemies, damage numbers and effects (4000),
//   portrait (5000), tab bar (6000), top layer (7000), popups (9000).
class Game : public PortNode<engine::Layer, PlayScreen, Ports::Play> {
public:
    // Node tags the sequences rely on.
    static constexpr int kTagShadow = 100;      // + wave index
    static constexpr int kTagEnemy = 200;       // + wave index
    static constexpr int kTagFlash = 300;       // + wave index
    static constexpr int kTagBackBg = 24;       // the back background (transparent at rest)
    static constexpr int kTagFrontBg = 25;      // the front background
    static constexpr int kTagPortrait = 20;     // the player's attack portrait
    static constexpr int kTagSilverPot = 30;    // the silver-pot icon
    static constexpr int kTagTabBar = 49;       // "Bottom_tap.png"
    static constexpr int kTagDeck = 50;         // the deck panel, and its content inside it
    static constexpr int kTagTopLayer = 7000;   // the heartbeat layer
    static constexpr int kTagFriendDeck = 60;   // the companions' battle deck panel
    static constexpr int kTagBoostColumn = 61;  // the right-edge button column

    static constexpr int kZEffects = 4000;
    // Hit effects flash under the damage numbers, so a number is never hidden by a burst.
    static constexpr int kZHitEffects = kZEffects - 1;
    static constexpr int kZPortrait = 5000;
    static constexpr int kZMainButtons = 6000;
    static constexpr int kZTopLayer = 7000;
    static constexpr int kZBoostColumn = 3000;
    static constexpr int kZPopup = 9000;

    // Tap limits (design points from the bottom): with the deck shown only taps above the deck
    // strike; with it hidden only taps above the tab bar.
    static constexpr float kDeckTop = 353;
    static constexpr float kTabBarTop = 76;
    // The deck panel and tip ticker, shown and hidden.
    static constexpr float kDeckHiddenY = -244;
    static constexpr float kTipHiddenY = 109;

    // Tick counters of the repeating timers restart at 2 where they would pass this.
    static constexpr int kCounterLimit = 9999989;

    // A new scene holding a new play layer, built in full.
    static engine::Ref<engine::Scene> createScene();
    // The play layer of the running game, or nullptr.
    static Game* Current();
    // The label fonts of this scene's language, read once (SceneFonts.h).
    SceneFonts& Fonts() { return fonts_; }

    Game();
    ~Game() override;
    const char* Kind() const override { return "Game"; }

    // Builds everything; called once by createScene.
    void Init();
    void OnEnter() override;
    void OnExit() override;

    // ---- input ----
    void OnTouchEnded(engine::Vec2 location);
    void OnKeyReleased(engine::KeyCode key);

    // ---- the strike timers ----
    void StAttack();
    void AutoTouch();
    void EnemyAttack();
    void StartAutoTouch() override;
    void StopAutoTouch() override;

    // ---- the fight ----
    // A player strike; `tap` adds the tap bonus of the auto boost.
    void Strike(bool tap);
    void TouchAttack(double damage);
    void DelayHPUpdate();
    void RunEnemyAttackAnimation(engine::Node* flash);
    void EnemyKillAfterDo();
    void DelayMakeNextEnemy();
    void MeDied();
    void CreateEnemy();
    void SetEnemy();
    void SetEnemyDone();
    void SetBackGround();

    // ---- redraws ----
    void UpdateHP();
    void UpdateEnemyHP();
    // The stage gauge to the width of the current step (ease in and out).
    void UpdateStage(double seconds = 0.4);
    // Fraction of the full gauge for step 1..5 (any other value: full).
    static float StageGaugeWidth(int step);
    void UpdateStageUp();
    void UpdateStageDown();
    void UpdateLevel();
    void UpdateGold() override;
    void UpdateOrb() override;
    void UpdateGem() override;
    void UpdateTempGold();
    void MakeTempGold();
    void UpdateEnemyLabel();

    // ---- damage numbers and hit effects ----
    void DamageEnemyNum(double damage, int order, bool critical);
    void DamageEnemyFriendNum(double damage, int order, bool critical);
    void DamageMeNum(double damage);
    void ShowEffect(int race, bool half, int order);
    void ShowEffectAt(int race, bool half, int order, engine::Vec2 at);
    void ShowCriticalEffect() override;
    void ShowRaceEffect(int race) override;
    void TopDamageEffect();
    void DamageMyAttackImg();
    void MyImgAttackAni();
    void ShowPortrait();
    void RemovePortrait();

    // ---- bonuses and toasts ----
    void GetBonusGold(double amount);
    void GetBonusGem(double amount);
    // The reward toast: the text, the currency icon and the amount (tag 7).
    void ToastReward(const std::string& text, MONEY_TYPE money, double amount);

    // ---- main deck ----
    void MakeMainBtn();
    void TouchMainBtn(int tab);
    // The content of the selected tab, from the table of deck tabs.
    void MakeDeckContent(MAIN_BTN_TYPE tab);
    // The tabs' builders: each puts its screen on the deck's content panel.
    void ShowFriendTab(engine::Node* content);
    void ShowBattleTab(engine::Node* content);
    void ShowTreasureTab(engine::Node* content);
    void ShowShopTab(engine::Node* content);
    void MakeMidDeck();
    void ShowDeck();
    void HideDeck();
    // The deck and tip ticker out of the way at once, without the slide (under the options).
    void HideDeckAtOnce();
    void HideNShowMidDeck();
    bool IsDeckSliding() override { return deckSliding_; }
    void MakeTipArea();
    void NextTip();
    void MakeTopArea();
    void MakeAutoDoubleBtn();

    // ---- info area ----
    void ShowInfoArea(engine::Node* panel);
    void GoLevelUp(int buttonTag);
    void LevelUpOrEvolution_Hot();
    void DoLevelUp();
    void GoEvolutionMe(int buttonTag);
    void DoEvolution();
    void DoEvolutionReal();
    void ShowRestartPopup(int race, int id, int grade, int step, const std::string& text,
                          double companionId);
    void ShowRestartPopup(double itemId, const std::string& text) override;
    void CloseRestartPopup();
    void ShowEvolutionSuccess(int race, int id, int grade, int step, const std::string& text,
                              bool reborn);
    void CloseEvolutionSuccess(bool reborn);
    void ShowStatusInfo();
    void CloseStatusInfo();
    void ShowMyFullShot();
    void CloseMyFullShot();
    void CheckAutoUpgradeAndUp() override;
    void CheckInfoAreaForEnable() override;
    void CheckUseGem(double price, std::function<void()> action) override;
    void CloseCheckUseGem() override;

    // ---- character images (scene/CharacterImages.h) ----
    static const RaceItem* GetRaceItem(int race, int id) {
        return CharacterImages::GetRaceItem(race, id);
    }
    static engine::Ref<engine::Node> MakeChrImageSmall(const RaceItem* item) {
        return CharacterImages::MakeChrImageSmall(item);
    }
    static engine::Ref<engine::Node> MakeChrImage(const RaceItem* item, int grade, int step) {
        return CharacterImages::MakeChrImage(item, grade, step);
    }
    static std::string MakeGrade(int grade, int step) {
        return CharacterImages::MakeGrade(grade, step);
    }
    static engine::Ref<engine::Sprite> GetEnemyImg(int race, int id) {
        return CharacterImages::GetEnemyImg(race, id);
    }
    // A stat box drawn at `scale`; its small lines keep at least 10 points on the screen (smaller,
    // kanji and Hangul strokes run together), so a smaller box sets them larger within it.
    engine::Ref<engine::Node> MakeStatBox(const std::string& title, int level, double attack,
                                          engine::Color3 colour, float scale = 1.0f);

    // ---- the companions' battle deck (placed by SkillManager) ----
    bool IsEnemyDefeated() override;
    void PlaceBattleDeck(const std::vector<double>& itemIds, float speed) override;
    void RemoveBattleDeck() override;
    void PlayAttackMotion(double itemId, float speed) override;
    void FriendHit(double damage, bool critical) override;

    // ---- other screens reached through the play-screen port ----
    engine::Node* PopupLayer() override { return this; }
    // The reward inbox (RewardListPopup) on `tab`; refused while the stage is suspended or a
    // popup shows. Closing it offers the gift tab when a gift waits that was not seen.
    void ShowRewardList(int tab) override;
    void CloseRewardList();
    void ShowGiftRewardListN();
    // The achievements screen (AchievementsPopup).
    void ShowAchievement();
    void CloseAchievement();
    void Restart() override;
    // The options popup (OptionsPopup) and the ranking button of the right-edge column.
    void ShowOption() override { options_.ShowOption(); }
    void ShowRank() { options_.ShowRank(); }
    OptionsPopup& Options() { return options_; }
    void RaceWarFirstOpen() override;
    void DungeonFirstOpen() override;

    // ---- the side modes (scene/battle), under the names the rules use ----
    battle::BattleModeRules& Battle() { return battle_; }
    void BattlePopup() { battle_.friendBattle.BattlePopup(); }
    void BattlePopupFromNotify();
    void CloseBattlePopup() { battle_.friendBattle.CloseBattlePopup(); }
    void EnterBattleReal(int tag) { battle_.friendBattle.EnterBattleReal(tag); }
    void EnterRaceWar() { battle_.raceWar.EnterRaceWar(); }
    void EnterDungeon() { battle_.dungeon.EnterDungeon(); }
    void ShowRaceWarResult(bool fromButton) { battle_.board.ShowRaceWarResult(fromButton); }
    bool WarMapShown() const { return battle_.raceWar.warMapShown; }
    // The war's and the dungeons' message popup (tag 6) with its icon; OK runs CloseRaceWarPopup.
    void ShowRaceWarPopup(const std::string& text);
    void ShowDungeonPopup(const std::string& text);
    void CloseRaceWarPopup();
    // The "popup.mp3" notice with the localized `key` (fallback "error").
    void BattleNotice(const std::string& key) { Notice(key); }
    // The stage of the running mode (tag 21), replaced and removed as the modes go on.
    battle::BattleStage* BattleStageShown();
    void ReplaceBattleStage(engine::Ref<battle::BattleStage> stage);
    void RemoveBattleStage();
    // Back to normal play after a mode: the deck on its info tab.
    void BackToInfoAreaFromBattleScene();
    // The boost buttons' column above (8000) or below (3000) the battle stage.
    void SetBuffDeckZorder(int z);
    engine::Node* BoostHolder();
    void RemoveDungeonHPButton();

    // ---- the popups and buttons every screen of the scene uses ----
    // A popup of this scene: the dimmer and `panel`, both tagged 6, the engine paused.
    void OpenScenePopup(engine::Ref<engine::Node> panel);
    // Removes the popups tagged 6, resumes, clears the popup flags (no sound).
    void CloseScenePopup();
    // A button with a caption in the button text colour (an empty caption: none).
    engine::Ref<engine::MenuItemImage> MakeButton(const std::string& normal,
                                                  const std::string& pressed,
                                                  const std::string& caption, float captionSize,
                                                  std::function<void()> action);

    // ---- readable state (tests, the headless player) ----
    bool IsEnemyReady() const { return enemyReady_; }
    bool IsBusy() const { return busy_; }
    bool IsDeckHidden() const { return deckHidden_; }
    int SelectedTab() const { return selectedTab_; }
    // The deck holds the info tab (the play scene's own content, no port of its own).
    bool IsInfoAreaShown() const { return selectedTab_ == BTN_INFO && deck_ != nullptr; }
    int TipNumber() const { return tipNumber_; }
    int StandardAttackTicks() const { return stAttackTicks_; }
    int AutoAttackTicks() const { return autoTicks_; }
    int EnemyAttackTicks() const { return enemyTicks_; }
    int HitCounter() const { return hitCounter_; }
    bool UserDataSent() const { return userDataSent_; }
    // The speed factor d: 2 while the speed boost runs, else 1.
    static float Speed();
    // The next value of a repeating timer's tick counter.
    static int NextTick(int counter);

private:
    void InstallInput();
    void RepairCompanionRecord();
    void BalanceGift();
    void RemoveWaveNodes();
    void PlayRaceGreeting();
    void WalkToNextStage();
    void WalkToNextStep();
    void StrikeFromTimer();
    void BumpPortrait();
    void Notice(const std::string& key);
    void PopupSound();
    void RebuildInfoAreaIfShown();
    void RebuildPortrait();

    SceneFonts fonts_;
    void ShowModePopup(const std::string& icon, const std::string& text);

    battle::BattleModeRules battle_{*this};
    OptionsPopup options_{this, [this] { HideDeckAtOnce(); }};
    // The scene has entered once (the battle deck is placed on the first entry only).
    bool entered_ = false;

    // Fight state.
    bool enemyReady_ = false;
    bool busy_ = false;
    bool userDataSent_ = false;
    int stAttackTicks_ = 0;
    int autoTicks_ = 0;
    int enemyTicks_ = 0;
    int hitCounter_ = 0;
    // The strike effects and damage numbers, run again once ended (EffectPool).
    EffectPool<engine::Sprite> strikeEffects_;
    EffectPool<engine::Label> numberEffects_;
    // The enemy's squash and the portrait's bumps of each strike.
    ActionPool strikeMoves_;
    // The enemy whose lethal blow started the running kill sequence was the wave's last.
    bool killedLast_ = false;

    // Deck state.
    int selectedTab_ = BTN_INFO;
    bool deckHidden_ = false;
    bool deckSliding_ = false;
    int tipNumber_ = 1;
    // What the info tab's buttons were drawn for (CheckInfoAreaForEnable).
    bool shownEvolutionAffordable_ = false;
    bool shownLevelUpAffordable_ = false;
    // The gem confirmation is the popup showing.
    bool gemConfirmOpen_ = false;
    bool restartPopupOpen_ = false;
    // The evolution result shows, and whether it closes into a new play scene (a rebirth).
    bool successPopupOpen_ = false;
    bool successReborn_ = false;

    // Nodes redrawn often. Held so that a redraw after their removal is harmless.
    engine::Ref<engine::Sprite> topPanel_;
    engine::Ref<engine::MenuItemImage> warButton_;
    engine::Ref<engine::Label> stageLabel_;
    engine::Ref<engine::Sprite> stageGauge_;
    engine::Ref<engine::Label> nameLabel_;
    engine::Ref<engine::Sprite> hpGauge_;
    engine::Ref<engine::Label> hpLabel_;
    engine::Ref<engine::Sprite> enemyRaceIcon_;
    engine::Ref<engine::Label> enemyLabel_;
    engine::Ref<engine::Sprite> enemyHpGauge_;
    engine::Ref<engine::Label> enemyHpLabel_;
    KeptNotation enemyHpMaxText_;  // the enemy's full HP, as its label shows it
    engine::Ref<engine::Sprite> tempGoldIcon_;
    engine::Ref<engine::Label> tempGoldLabel_;
    engine::Ref<engine::Node> deck_;  // slides; holds the panel, its header and the content
    engine::Ref<engine::Sprite> tipBar_;
    engine::Ref<engine::Label> tipLabel_;
    engine::Ref<engine::Sprite> levelGauge_;
    engine::Ref<engine::Label> levelLabel_;
    engine::Ref<engine::Label> upMark_;
    engine::Ref<engine::Label> silverLabel_;
    engine::Ref<engine::Label> orbLabel_;
    engine::Ref<engine::Label> gemLabel_;
    engine::Ref<engine::Node> friendDeck_;
    // The battle deck's slot images by companion id, top slot first.
    std::vector<std::pair<double, engine::Ref<engine::Node>>> friendSlots_;
};
