/*
 * Runs the dungeon mode, from the selection popup and its gem price through a walk driven by taps
 * to the popup that ends the run. EnterDungeon, SelectDungeon and EnterDungeonReal lead to
 * MakeDungeon, which resets the run and builds the stage. After that TouchDungeon turns a tap into
 * a strike or a step, going by the shared flags walkBusy, encounter, foePresent, foeReady and
 * dungeonHalted. Animations and timers clear those flags in their callbacks, so a callback that
 * did not run would leave taps swallowed. Finds and captured enemies stay in the run's own pots
 * until ClearDungeon pays them out, and CloseDungeon tears the run down.
 */
#include "scene/battle/Dungeon.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "common/Saturating.h"
#include "engine/Actions.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "logic/GameCounters.h"
#include "logic/QuestManager.h"
#include "logic/SkillManager.h"
#include "net/ServerHelper.h"
#include "scene/Game.h"
#include "scene/GameSupport.h"
#include "scene/battle/BattleMenus.h"
#include "services/AdManager.h"
#include "store/records/SkillData.h"

using namespace game_scene;

namespace battle {

namespace {

// Compared with nNowStage, and the limit itself is enough: stage 59 gets the notice, stage 60 the
// selection popup.
constexpr int kDungeonsOpenAtStage = 60;
constexpr int kDungeonCount = 7;
// The cap for one run. Once it is reached, a fallen enemy no longer gets a capture roll.
constexpr int kMaxCaptured = 3;
// Counts the companions already owned together with those captured in this run, so that
// ClearDungeon does not hand over more than the list has room for.
constexpr int kMaxCompanions = 10;
// This tag is looked up on the play scene, the ones below it on the stage. The stage's tags must
// also stay clear of BattleStage::kTagPortrait (20).
constexpr int kTagBackdrop = POPUP_TAG_BATTLE;
// Both copies show the same picture. During a walk the front one grows and fades out while the
// back one fades in.
constexpr int kTagBackCopy = 24;
constexpr int kTagFrontCopy = 25;
constexpr int kTagEnemyIcon = 1;
constexpr int kTagEnemyText = 3;
constexpr int kTagEnemy = 4;
constexpr int kTagCapturedRow = 15;
constexpr int kTagShadow = 100;
constexpr int kTagEnemyFlash = 300;
constexpr int kTagEnemyTimer = 36;
constexpr int kTagTopPanel = 37;
constexpr int kTagWalk = 38;
constexpr int kTagAdOffer = 39;
// The gem offer's video: rewarded-video placement 2.
constexpr int kGemVideoPlacement = 2;
constexpr float kMapScale = 0.8f;

// One dungeon's settings: `steps` is the number of steps to the castle, `unit` the gem amount by
// which entry and revival prices rise, and `base` the scale of its enemies (attack 0.5 x base, HP
// 5 x base). `grade` and `reborn` are copied into each enemy.
struct DungeonRow {
    int steps;
    int unit;
    double base;
    int grade;
    int reborn;
};
// Ordered by dungeon number, 1 first. Dungeon 1 takes 2000 steps, and its enemies have 5 x 700 =
// 3500 HP and an attack of 350 before the race advantage.
constexpr DungeonRow kDungeons[kDungeonCount] = {
    {2000, 5, 700, 7, 1},        {4000, 10, 3000, 2, 2},    {7000, 15, 10000, 5, 2},
    {10000, 25, 50000, 7, 2},    {30000, 35, 100000, 2, 3}, {40000, 40, 1000000, 5, 3},
    {50000, 50, 30000000, 7, 3},
};

// Takes the dungeon number counted from 1 and clamps it, so a wrong number yields the nearest row
// instead of reading outside the table: 0 gives dungeon 1, 9 gives dungeon 7.
const DungeonRow& Row(int n) {
    return kDungeons[std::clamp(n, 1, kDungeonCount) - 1];
}

// Dungeons 1 to 4 have a picture each, 5 to 7 share one.
std::string Background(int n) {
    return n >= 5 ? "castle_bg_5_7.png"
                  : "castle_bg_" + std::to_string(std::clamp(n, 1, 4)) + ".png";
}

// Points into the game data, so a caller can set the flag as well as read it. Outside 1..7 the
// result is null and has to be checked.
bool* ClearFlag(int n) {
    GameLogicData* d = game_scene::Stage();
    bool* flags[] = {&d->Lv1D_Clear, &d->Lv2D_Clear, &d->Lv3D_Clear, &d->Lv4D_Clear,
                     &d->Lv5D_Clear, &d->Lv6D_Clear, &d->Lv7D_Clear};
    return n >= 1 && n <= kDungeonCount ? flags[n - 1] : nullptr;
}

// The paid entries of dungeon `n`, again as a pointer into the game data and null outside 1..7.
// The entry price grows with this number.
int* TryCount(int n) {
    GameLogicData* d = game_scene::Stage();
    int* tries[] = {&d->Lv1_Try, &d->Lv2_Try, &d->Lv3_Try, &d->Lv4_Try,
                    &d->Lv5_Try, &d->Lv6_Try, &d->Lv7_Try};
    return n >= 1 && n <= kDungeonCount ? tries[n - 1] : nullptr;
}

// Indexed by n - 1, in the map's own unscaled coordinates. The popup adds (30, 22) to each, so the
// button of dungeon 1 is placed at (54, 76).
constexpr engine::Vec2 kDungeonButtons[kDungeonCount] = {
    {24, 54}, {1, 140}, {77, 90}, {127, 37.5f}, {129, 127}, {189, 27}, {208, 159},
};

// "hh:mm" until local midnight.
std::string UntilMidnight() {
    const std::tm now = engine::WallClock::LocalNow();
    char text[32];  // room for any int, so the text is never cut (-Wformat-truncation)
    // The full hour needs its own case, because the other formula would write 60 minutes. At 21:00
    // the text is "03:00"; at 21:15 it is 23 - 21 and 60 - 15, so "02:45"; at midnight itself it
    // is "24:00".
    if (now.tm_min == 0) {
        std::snprintf(text, sizeof(text), "%02d:00", 24 - now.tm_hour);
    } else {
        std::snprintf(text, sizeof(text), "%02d:%02d", 23 - now.tm_hour, 60 - now.tm_min);
    }
    return text;
}

}  // namespace

// Asks the play scene each time instead of keeping a pointer, since the stage can be replaced or
// removed. Inside this class the name hides game_scene::Stage(), the game data, which is why that
// one is written out in full.
BattleStage* Dungeon::Stage() const {
    return game_.BattleStageShown();
}

bool Dungeon::Active() const {
    return Logic()->dungeonActive;
}

// The selection, leave and clear popups are all opened under this tag, so this tells that one is
// up but not which.
bool Dungeon::PopupShown() const {
    return game_.GetChildByTag(kTagBackdrop) != nullptr;
}

// ------------------------------------------------------------------------------------ selection

int Dungeon::Like_Select_Dungeon() const {
    // The lowest dungeon not yet cleared. When all seven are cleared it falls back to 1, which the
    // popup recognises as cleared and then offers no way in.
    for (int n = 1; n <= kDungeonCount; ++n) {
        if (!IsDungeonCelar(n)) {
            return n;
        }
    }
    return 1;
}

// A number outside 1..7 counts as not cleared, so callers that act on the answer must check the
// range themselves.
bool Dungeon::IsDungeonCelar(int n) const {
    const bool* flag = ClearFlag(n);
    return flag != nullptr && *flag;
}

// The price rises by one unit with each paid entry: dungeon 3 after two of them costs (2 + 1) x 15
// = 45 gems. A negative count is read as 0, and the product is formed in 64 bits and capped at
// INT_MAX so that it cannot overflow.
int Dungeon::GetPriceEnterDungeon(int n) const {
    const int* tries = TryCount(n);
    const int count = tries != nullptr ? std::max(0, *tries) : 0;
    return static_cast<int>(std::min<long long>(INT_MAX, (count + 1LL) * Row(n).unit));
}

// Same scheme as the entry price, but counted within the run, since MakeDungeon sets reviveCount
// back to 0. In dungeon 2 the revivals cost 10, 20, 30 gems and so on.
int Dungeon::GetRebornPrice(int n) const {
    return static_cast<int>(std::min<long long>(INT_MAX, (reviveCount + 1LL) * Row(n).unit));
}

void Dungeon::EnterDungeon() {
    GameHelper* helper = Helper();
    // Without this a second tap could open the selection over another popup or during a running
    // battle.
    if (Logic()->battleMode || helper->bPopupOpen) {
        return;
    }
    if (game_scene::Stage()->nNowStage < kDungeonsOpenAtStage) {
        game_.ShowDungeonPopup(Text("limit100", "limit100"));
        return;
    }
    selectedDungeon = Like_Select_Dungeon();
    MakeEnterDungeonPopup(true);
    helper->bPopupOpen = true;
    engine::Director::getInstance()->Pause();
}

// Builds the popup from scratch, also when only the selection changed. `first` merely picks the
// sound. It reads selectedDungeon, so that has to be set before the call.
void Dungeon::MakeEnterDungeonPopup(bool first) {
    Helper()->ToastClose();
    Effect(first ? "popup.mp3" : "BtnTouch.mp3");
    game_.RemoveChildrenByTag(POPUP_TAG_POPUP);
    BattlePanel panel = OpenBattlePanel(
        game_, "popup_2.png", Text("select_dungeon", "select_dungeon"),
        [this] { CloseBattlePopup(); }, kTagBackdrop);
    selectionOpen_ = true;
    const float w = panel.width, h = panel.height;
    // The map at 0.8 leaves room for the title above it and the texts below; its dungeon buttons
    // stand on it in its own coordinates.
    engine::Ref<engine::Sprite> map = QuillCommon::GetSprite("castle_map.png");
    map->SetScale(kMapScale);
    map->SetPosition(w / 2, h / 2 + 45);
    panel.board->AddChild(map);
    const engine::Size mapSize = map->ContentSize();
    // Fallback measures for a picture that reports no size; the label below is placed from them.
    const float mapW = mapSize.width > 0 ? mapSize.width : 300;
    const float mapH = mapSize.height > 0 ? mapSize.height : 220;
    // 13 on the map, which is drawn smaller: at least 10 points on the screen.
    engine::Ref<engine::Label> rate = TextLabel(Text("dungeon_f_rate", "dungeon_f_rate"), 13);
    // A deep red: against its white outline the brighter red reads at 4:1 only.
    rate->SetTextColor({190, 0, 0});
    rate->EnableOutline(engine::kWhite, 1);
    rate->SetPosition(mapW / 2, mapH - 10);
    map->AddChild(rate, 3);
    // The menu sits at the map's origin, so the button positions below are plain map coordinates
    // and shrink along with the map.
    engine::Ref<engine::Menu> castles = engine::Menu::Create();
    castles->SetPosition(0, 0);
    map->AddChild(castles, 5);
    for (int n = 1; n <= kDungeonCount; ++n) {
        // A cleared dungeon gets no button, so SelectDungeon is not reached for it from here.
        if (IsDungeonCelar(n)) {
            continue;
        }
        const engine::Vec2 at{kDungeonButtons[n - 1].x + 30, kDungeonButtons[n - 1].y + 22};
        engine::Ref<engine::MenuItemImage> button = MakeBattleButton(
            "Catsle_Blank.png", "Catsle_Blank.png", "", 13, at, [this, n] { SelectDungeon(n); }, n);
        engine::Ref<engine::Label> label = TextLabel("Lv." + std::to_string(n), 13);
        // The chosen dungeon is marked twice, by a blue outline here and by the player's race icon
        // below.
        label->EnableOutline(n == selectedDungeon ? engine::Color3{0, 60, 255} : engine::kBlack, 2);
        // On the castle's lower edge, inside its picture.
        label->SetPosition(button->ContentSize().width / 2, 8);
        button->AddChild(label, 2);
        if (n == selectedDungeon) {
            engine::Ref<engine::Sprite> icon = QuillCommon::GetSprite(RaceIcon(PlayerRace()));
            icon->SetScale(0.7f);
            icon->SetPosition(button->ContentSize().width / 2,
                              button->ContentSize().height / 2 + 12);
            button->AddChild(icon, 1);
        }
        castles->AddItem(button);
    }
    // True when Like_Select_Dungeon found nothing left to clear. The popup then has a single
    // centred close button and no entry.
    const bool cleared = IsDungeonCelar(selectedDungeon);
    if (cleared) {
        engine::Ref<engine::MenuItemImage> close =
            MakeBattleButton("button3_off.png", "button3_off_t.png", Text("close", "Close"), 16,
                             {w / 2, 30}, [this] { CloseBattlePopup(); });
        panel.menu->AddItem(close);
    } else {
        panel.menu->AddItem(MakeBattleButton("button3_off.png", "button3_off_t.png",
                                             Text("close", "Close"), 16, {w / 2 - 65, 30},
                                             [this] { CloseBattlePopup(); }));
        // A copy for the callback, so that the button enters the dungeon whose price is written on
        // it.
        const int n = selectedDungeon;
        engine::Ref<engine::MenuItemImage> enter = MakeBattleButton(
            "button3_on.png", "button3_off.png", "", 11, {w / 2 + 65, 30},
            [this, n] { EnterDungeonReal(n); }, n);
        const float bw = enter->ContentSize().width, bh = enter->ContentSize().height;
        engine::Ref<engine::Label> caption = TextLabel(Text("enter", "enter"), 11);
        caption->SetPosition(bw / 2, bh * 0.7f);
        enter->AddChild(caption);
        // DungeonF is one flag for all seven dungeons: while it is unset the next entry is free,
        // whichever dungeon is chosen, and afterwards each entry shows its gem price.
        if (game_scene::Stage()->DungeonF) {
            engine::Ref<engine::Sprite> gem = QuillCommon::GetSprite("gem.png");
            gem->SetPosition(bw / 2 - 12, bh * 0.3f);
            enter->AddChild(gem);
            engine::Ref<engine::Label> price =
                NumberLabel(std::to_string(GetPriceEnterDungeon(n)), 12);
            price->SetPosition(bw / 2 + 10, bh * 0.3f);
            enter->AddChild(price);
        } else {
            engine::Ref<engine::Label> free = TextLabel(Text("free", "FREE"), 16);
            free->SetPosition(bw / 2, bh * 0.3f);
            enter->AddChild(free);
        }
        panel.menu->AddItem(enter);
    }
    engine::Ref<engine::Label> selected =
        TextLabel(Text("select_d", "select_d") + "Lv." + std::to_string(selectedDungeon), 15);
    selected->SetTextColor(engine::kBlack);
    selected->SetPosition(w / 2, 112);
    panel.board->AddChild(selected);
    engine::Ref<engine::Label> desc = TextLabel(Text("dungeon_desc", "dungeon_desc"), 13);
    desc->SetTextColor({234, 250, 7});
    desc->EnableOutline(engine::kBlack, 1);
    desc->SetPosition(w / 2, 92);
    panel.board->AddChild(desc);
    // The remaining time is worked out once while the popup is built; it does not count down on
    // display, but choosing a dungeon rebuilds it.
    engine::Ref<engine::Label> reset = TextLabel(
        QuillCommon::FormatOne(Text("init_dungeon", "init_dungeon"), UntilMidnight()), 12);
    reset->SetTextColor(engine::kBlack);
    reset->SetPosition(w / 2, 72);
    panel.board->AddChild(reset);
    engine::Director::getInstance()->Pause();
}

// The rebuild at the end pauses the engine again, so it is resumed here first to keep the two
// calls paired.
void Dungeon::SelectDungeon(int n) {
    selectedDungeon = n;
    engine::Director::getInstance()->Resume();
    MakeEnterDungeonPopup(false);
}

// The way back from the notice about missing gems: it closes the notice and shows the selection
// again with the same dungeon still chosen.
void Dungeon::ReOpenDungeonPopup() {
    engine::Director::getInstance()->Resume();
    Helper()->ClosePopup();
    MakeEnterDungeonPopup(false);
}

void Dungeon::CloseBattlePopup() {
    Effect("BtnTouch.mp3");
    CloseBattlePanel(game_);
    // BackKey uses this flag to recognise the selection popup, so it must be cleared wherever that
    // popup is closed.
    selectionOpen_ = false;
}

// Closes the selection first, then checks and charges. A refusal therefore leaves no selection on
// screen; with too few gems the notice's button brings it back.
void Dungeon::EnterDungeonReal(int n) {
    CloseBattlePanel(game_);
    selectionOpen_ = false;
    // Row() would silently clamp a wrong number, and TryCount() would return null for it, so the
    // range is settled here before either is used.
    if (n < 1 || n > kDungeonCount || IsDungeonCelar(n)) {
        return;
    }
    GameLogicData* d = game_scene::Stage();
    GameLogicManager* logic = Logic();
    if (!d->DungeonF) {
        // The free entry uses up the flag but is not counted as a try, so the first paid entry
        // still costs a single unit.
        d->DungeonF = true;
    } else {
        // Taken before the try is counted, so the amount charged is the one the button showed.
        const int price = GetPriceEnterDungeon(n);
        if (Player()->nGem < price) {
            Effect("popup.mp3");
            Helper()->NotifyPopup(&game_, Text("need_gem", "error"), true,
                                  PopupButton{[this] { ReOpenDungeonPopup(); }, Text("ok", "OK")});
            return;
        }
        Purse::Subtract(MONEY_GEM, price);
        game_.UpdateGem();
        int* tries = TryCount(n);
        *tries = SaturatingAdd(std::max(0, *tries), 1);
    }
    game_.HideDeck();
    // Keeps EnterDungeon shut for the whole run, until CloseDungeon clears it.
    logic->battleMode = true;
    MakeDungeon(n);
}

// ------------------------------------------------------------------------------------ a run

void Dungeon::MakeDungeon(int n) {
    Helper()->ToastClose();
    GameLogicManager* logic = Logic();
    dungeonLevel = n;
    adOfferShown = false;
    dungeonHalted = false;
    logic->friendMode = false;
    QuillCommon::getInstance()->SoundPause();
    // A run begins at full HP, and the maximum is fixed here; RebornDungeon reads it anew.
    logic->myHPMax = logic->myHP = Player()->nHPMax;
    distanceLeft = Row(n).steps;
    reviveCount = orbPot = gemPot = 0;
    captured.clear();
    encounter = foePresent = foeReady = false;
    logic->foeDown = false;

    game_.SetBuffDeckZorder(8000);
    engine::Ref<BattleStage> stage = BattleStage::Create(game_);
    const engine::Size screen = engine::Director::getInstance()->VisibleSize();
    // At rest the front copy is opaque and the back copy invisible. SetDungeonBackGround restores
    // exactly this state after a walk.
    for (int tag : {kTagBackCopy, kTagFrontCopy}) {
        engine::Ref<engine::Sprite> bg = QuillCommon::GetSprite(Background(n));
        bg->SetPosition(screen.width / 2, screen.height / 2);
        if (tag == kTagBackCopy) {
            bg->SetOpacity(0);
        }
        stage->AddChild(bg, tag == kTagBackCopy ? 0 : 1, tag);
    }
    engine::Ref<engine::Sprite> top = QuillCommon::GetSprite("TOP_tap.png");
    top->SetPosition(screen.width / 2, screen.height - 50);
    stage->AddChild(top, 30, kTagTopPanel);
    // The distance left beside the castle it leads to, on one line at the top.
    engine::Ref<engine::Sprite> castle = QuillCommon::GetSprite("castle_icon.png");
    castle->SetPosition(screen.width / 2 - 48, screen.height - 24);
    stage->AddChild(castle, 31);
    kmLabel_ = NumberLabel(std::to_string(distanceLeft) + " KM", 20);
    kmLabel_->EnableOutline(engine::kBlack, 2);
    kmLabel_->SetAnchorPoint({0, 0.5f});
    kmLabel_->SetPosition(screen.width / 2 - 28, screen.height - 24);
    stage->AddChild(kmLabel_, 32);
    kmGauge_ = stage->AddGauge(stage.get(), {110, screen.height - 48}, "TOP_tap_stage_gage.png",
                               "TOP_tap_stage_gage_mask.png", 1, 33);
    // The label beside the castle already gives the distance, so the gauge shows only its bar.
    kmGauge_.text->SetVisible(false);
    engine::Ref<engine::Sprite> icon = QuillCommon::GetSprite(RaceIcon(PlayerRace()));
    icon->SetPosition(20, screen.height - 70);
    stage->AddChild(icon, 31);
    engine::Ref<engine::Label> name = engine::Label::Create(
        "Lv." + std::to_string(Player()->nLevel) + "\n" + Settings()->strUserName,
        QuillCommon::getInstance()->GetSystemFont(), QuillCommon::getInstance()->GetFontSize(12));
    name->SetAnchorPoint({0, 0.5f});
    name->SetPosition(36, screen.height - 70);
    stage->AddChild(name, 31);
    stage->myGauge = stage->AddGauge(stage.get(), {10, screen.height - 95}, "TOP_tap_HP_gage.png",
                                     "TOP_tap_HP_mask.png", 12, 33);
    engine::Ref<engine::Sprite> gemIcon = QuillCommon::GetSprite("shop_reward_gem.png");
    gemIcon->SetPosition(20, screen.height - 120);
    stage->AddChild(gemIcon, 31);
    gemLabel_ = NumberLabel("0", 14);
    gemLabel_->SetTextColor({242, 255, 3});
    gemLabel_->EnableOutline(engine::kBlack, 2);
    gemLabel_->SetAnchorPoint({0, 0.5f});
    gemLabel_->SetPosition(36, screen.height - 120);
    stage->AddChild(gemLabel_, 31);
    engine::Ref<engine::Sprite> orbIcon = QuillCommon::GetSprite("shop_reward_gold.png");
    orbIcon->SetPosition(90, screen.height - 120);
    stage->AddChild(orbIcon, 31);
    orbLabel_ = NumberLabel("0", 14);
    orbLabel_->SetTextColor({242, 255, 3});
    orbLabel_->EnableOutline(engine::kBlack, 2);
    orbLabel_->SetAnchorPoint({0, 0.5f});
    orbLabel_->SetPosition(106, screen.height - 120);
    stage->AddChild(orbLabel_, 31);

    engine::Ref<engine::Node> portrait = CharacterImages::MakeChrImageSmall(
        CharacterImages::GetRaceItem(PlayerRace(), Player()->nImgId));
    portrait->SetScale(0.7f);
    portrait->SetAnchorPoint({0, 0});
    portrait->SetPosition(4, 386 - 150);
    // Shown only in fights: MakeDungeonEnemy fades it in, and the enemy's fall fades it out and
    // hides it.
    portrait->SetVisible(false);
    stage->AddChild(portrait, 20, BattleStage::kTagPortrait);

    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    menu->SetPosition(0, 0);
    stage->AddChild(menu, 40);
    menu->AddItem(MakeBattleButton(
        "castle_button.png", "castle_button_t.png", Text("out_d", "out_d"), 14,
        {screen.width - 30, screen.height - 150}, [this] { OutDungeonNoReward(); }));
    // Entering the scene installs the stage's BattleScreen port, through which the HP boost
    // offered below can redraw the gauge.
    game_.ReplaceBattleStage(stage);
    stage->UpdateMyHP();
    UpdateKm();

    walkBusy = findOrbs = findGems = false;
    logic->dungeonActive = true;
    stepsSinceWalk = 0;
    // The HP boost is set up afresh for each run before its button appears; CloseDungeon takes the
    // button away again.
    GameLogicData* d = game_scene::Stage();
    d->nDungeonHpCoolTime = 180;
    d->bEnableDungeonHP = true;
    logic->ShowDungeonHPBtn(game_.BoostHolder());
}

// Returns false only when no run is active, so the caller can treat the tap as an ordinary one.
// During a run it returns true even for ignored taps, which keeps them from the play scene.
bool Dungeon::TouchDungeon() {
    GameLogicManager* logic = Logic();
    if (!logic->dungeonActive) {
        return false;
    }
    if (adOfferShown || dungeonHalted || Helper()->bVideoShowing || Helper()->bPopupOpen) {
        return true;
    }
    BattleStage* stage = Stage();
    if (stage == nullptr) {
        return true;
    }
    // A. A strike at the enemy on screen.
    if (encounter && foePresent && foeReady) {
        // Covers the two waits in which a strike must not count: the player's fade after death and
        // the enemy's fade after its fall.
        if (logic->myHP <= 0 || logic->foeDown) {
            return true;
        }
        GameLogicData* d = game_scene::Stage();
        // Strikes count toward the touch achievement; steps do not.
        d->nTouch = SaturatingAdd(d->nTouch, 1);
        QuestManager::getInstance()->ClearAchieve(QUEST_TOUCH, d->nTouch);
        float damage = static_cast<float>(StatManager::getInstance()->GetAttack());
        // A critical chance of 5 hits on rolls up to 50 + 50 = 100, one in ten. Critical hit and
        // buff multiply each other, so an attack of 100 becomes 225 with both, and the race
        // advantage is applied to that.
        const bool critical = IsCritical(TreasureValue("MY_CRITICAL"), Roll());
        if (critical) {
            game_.ShowCriticalEffect();
            damage *= 1.5f;
        }
        if (d->bGameBuff) {
            damage *= 1.5f;
        }
        const double dealt = ApplyRaceAdvantage(PlayerRace(), dungeonEnemy.nRaceType, damage);
        dungeonEnemy.battleHP -= dealt;
        logic->DamageSound(dungeonEnemy.nRaceType, dungeonEnemy.nRaceId);
        game_.ShowEffect(PlayerRace(), false, 8000);
        game_.DamageEnemyNum(dealt, 8000, critical);
        UpdateDungeonEnemyHP();
        engine::Node* enemy = stage->GetChildByTag(kTagEnemy);
        if (enemy != nullptr) {
            // Squeezes the enemy to roughly 0.99 of its width and back; the random part makes
            // repeated hits look a little different.
            const float f = 0.985f + 0.001f * static_cast<float>(QuillCommon::GetRandom(0, 5));
            enemy->RunAction(engine::Sequence::Create(
                {engine::ScaleTo::Create(T(0.1), f, 1.0f), engine::ScaleTo::Create(T(0.1), 1.0f)}));
        }
        stage->MyImgAttackAni();
        // foeDown goes first, because it stops both further strikes and DungeonEnemyAttack. The
        // enemy's other actions are stopped so that none of them works against the fade, and a
        // flash under way is hidden. The encounter itself ends only in DungeonEnemyKillAfterDo,
        // after the fade, and taps are swallowed until then.
        if (dungeonEnemy.battleHP <= 0) {
            logic->foeDown = true;
            stage->RemoveChildrenByTag(kTagShadow);
            if (engine::Node* timer = stage->GetChildByTag(kTagEnemyTimer)) {
                timer->StopAllActions();
            }
            if (engine::Node* flash = stage->GetChildByTag(kTagEnemyFlash)) {
                flash->StopAllActions();
                flash->SetVisible(false);
            }
            if (enemy != nullptr) {
                enemy->StopAllActions();
                enemy->RunAction(engine::Sequence::Create(
                    {engine::FadeOut::Create(T(0.25)),
                     engine::CallFunc::Create([this] { DungeonEnemyKillAfterDo(); })}));
            } else {
                // With no picture to fade there is no callback, so the encounter has to be ended
                // directly or it would stay set.
                DungeonEnemyKillAfterDo();
            }
            if (engine::Node* portrait = stage->GetChildByTag(BattleStage::kTagPortrait)) {
                portrait->RunAction(engine::Sequence::Create(
                    {engine::FadeOut::Create(T(0.3)), engine::Hide::Create()}));
            }
        }
        return true;
    }
    if (encounter && foePresent) {
        // The enemy is still coming on screen (or fading out after its fall).
        return true;
    }
    // B. A step toward the castle.
    distanceLeft = std::max(0, distanceLeft - 1);
    UpdateKm();
    stepsSinceWalk += 1;
    // Checked before the rolls, so the last step cannot start a fight or a find.
    if (distanceLeft <= 0) {
        ShowClearDungeonPopup();
        return true;
    }
    // Forty rolls in 1000 bring an event, 4% of the steps. Of these 70% are enemies; the rest
    // split 40/20/40 into gold, a video offer and gems, and with no video ready a further draw
    // picks gold or gems. The result is only noted in a flag, so an event rolled during a walk
    // waits for the next one.
    if (const int r1 = Roll(); r1 >= 301 && r1 <= 340) {
        if (Roll() <= 700) {
            encounter = true;
        } else if (const int r3 = Roll(); r3 <= 400) {
            findOrbs = true;
        } else if (r3 <= 600) {
            if (Ports::Ads().Get().HasVideoAd()) {
                // Holds the walk while the offer is open; CloseAdGemPopup releases it.
                walkBusy = true;
                ShowAdGemPopup();
            } else if (QuillCommon::GetRandom(1, 10) > 5) {
                findOrbs = true;
            } else {
                findGems = true;
            }
        } else {
            findGems = true;
        }
    }
    if (walkBusy) {
        return true;
    }
    // Faster tapping gives a faster walk: each step since the last walk adds 0.05, up to 2. Eight
    // steps give 1.0 + 0.4 = 1.4; with bGameDouble ten steps already reach the limit, 1.5 + 0.5.
    double speed = (game_scene::Stage()->bGameDouble ? 1.5 : 1.0) + 0.05 * stepsSinceWalk;
    speed = std::min(speed, 2.0);
    stepsSinceWalk = 0;
    walkBusy = true;
    // An enemy goes before a find. Should both be waiting, the find keeps its flag and is picked
    // up on the first walk after the fight. walkBusy stays set until DungeonEnemyKillAfterDo.
    if (encounter) {
        SetDungeonBackGround();
        MakeDungeonEnemy();
        return true;
    }
    Walk(speed);
    return true;
}

// Plays one walk at speed `a`, by which every duration is divided. The back copy's sequence
// decides when it ends: 0.5 + 0.9 = 1.4 s at speed 1, or 2.1 + 0.9 = 3.0 s with a find. Its last
// action calls WalkBusyRelease, which lets the next walk start.
void Dungeon::Walk(double a) {
    BattleStage* stage = Stage();
    engine::Node* front = stage->GetChildByTag(kTagFrontCopy);
    engine::Node* back = stage->GetChildByTag(kTagBackCopy);
    engine::Node* portrait = stage->GetChildByTag(BattleStage::kTagPortrait);
    const bool find = findOrbs || findGems;
    std::vector<engine::Ref<engine::Action>> bobs;
    auto bob = [&bobs](float height, double seconds) {
        bobs.push_back(engine::MoveBy::Create(seconds, {0, height}));
        bobs.push_back(engine::MoveBy::Create(seconds, {0, -height}));
    };
    bobs.push_back(engine::CallFunc::Create([] { Effect("move_walk01.mp3"); }));
    bob(30, 0.25 / a);
    bob(20, 0.25 / a);
    if (find) {
        // Runs 1.0 s into the walk at speed 1, well before the release removes the walker node and
        // its actions. It reads the flags at that moment and takes one find; if both are set, the
        // gems wait for the next walk.
        bobs.push_back(engine::CallFunc::Create([this] {
            if (findOrbs) {
                findOrbs = false;
                GetBonusGold();
            } else if (findGems) {
                findGems = false;
                GetBonusGem();
            }
        }));
        bob(20, 0.2 / a);
    }
    bob(10, 0.2 / a);
    const double grow = find ? 2.3 : 0.7;
    const double backWait = find ? 2.1 : 0.5;
    // The sequence gets a node of its own, which SetDungeonBackGround can drop by its tag to end
    // it.
    engine::Ref<engine::Node> walker = engine::Node::Create();
    stage->AddChild(walker, 0, kTagWalk);
    walker->RunAction(engine::Sequence::Create(std::move(bobs)));
    if (front != nullptr) {
        front->RunAction(engine::Sequence::Create(
            {engine::ScaleTo::Create(grow / a, 1.2f), engine::FadeOut::Create(0.8 / a)}));
    }
    if (back != nullptr) {
        back->RunAction(engine::Sequence::Create({
            engine::DelayTime::Create(backWait / a),
            engine::FadeIn::Create(0.9 / a),
            engine::CallFunc::Create([this] { WalkBusyRelease(); }),
        }));
    } else {
        // Without a back copy nothing would clear walkBusy and the run would stand still, so a
        // stage timer of the same length does it.
        stage->After((backWait + 0.9) / a, [this] { WalkBusyRelease(); });
    }
    (void)portrait;
}

// The bar shows the distance covered, not the distance left: with 1500 of 2000 steps to go it
// stands at a quarter. It needs dungeonLevel to be set.
void Dungeon::UpdateKm() {
    const int steps = Row(dungeonLevel).steps;
    if (kmLabel_) {
        kmLabel_->SetString(std::to_string(distanceLeft) + " KM");
    }
    kmGauge_.Show(steps - distanceLeft, steps, 0);
}

void Dungeon::RedrawPots() {
    if (orbLabel_) {
        orbLabel_->SetString(std::to_string(orbPot));
    }
    if (gemLabel_) {
        gemLabel_->SetString(std::to_string(gemPot));
    }
}

// Adds 1 to 5 to orbPot, which ClearDungeon later pays as MONEY_GOLD. The purse is untouched here,
// so leaving the run early forfeits the find.
void Dungeon::GetBonusGold() {
    const int amount = QuillCommon::GetRandom(1, 5);
    orbPot = SaturatingAdd(orbPot, amount);
    RedrawPots();
    Effect("getCoin.mp3");
    game_.ToastReward(Text("hide_gold", "hide_gold"), MONEY_GOLD, amount);
}

// As with the gold, the 1 or 2 gems go into the pot only. Both finds share one text, and the
// currency passed along tells them apart.
void Dungeon::GetBonusGem() {
    const int amount = QuillCommon::GetRandom(1, 2);
    gemPot = SaturatingAdd(gemPot, amount);
    RedrawPots();
    Effect("getCoin.mp3");
    game_.ToastReward(Text("hide_gold", "hide_gold"), MONEY_GEM, amount);
}

// Called as the last action of the back copy's sequence, so stopping that node's actions from here
// cuts nothing off.
void Dungeon::WalkBusyRelease() {
    SetDungeonBackGround();
    walkBusy = false;
}

// Puts both copies back to rest. At the end of a walk the back copy already shows the same picture
// at normal size, so bringing back the front one over it is not noticed. It is also used before
// and after a fight.
void Dungeon::SetDungeonBackGround() {
    BattleStage* stage = Stage();
    if (stage == nullptr) {
        return;
    }
    const engine::Size screen = engine::Director::getInstance()->VisibleSize();
    for (int tag : {kTagBackCopy, kTagFrontCopy}) {
        if (engine::Node* bg = stage->GetChildByTag(tag)) {
            bg->StopAllActions();
            bg->SetPosition(screen.width / 2, screen.height / 2);
            bg->SetScale(1);
            bg->SetOpacity(tag == kTagBackCopy ? 0 : 255);
        }
    }
    stage->RemoveChildrenByTag(kTagWalk);
}

// ------------------------------------------------------------------------------------ the gem
// video

void Dungeon::ShowAdGemPopup() {
    adOfferShown = true;
    GameHelper* helper = Helper();
    helper->ToastClose();
    const std::string text =
        Text("dungeon_ad" + std::to_string(QuillCommon::GetRandom(1, 2)), "Ad Gem");
    helper->SelectPopup(&game_, text, false,
                        PopupButton{[this] { GetGemFromVideoDungeon(); }, Text("show", "Show")},
                        PopupButton{[this] { CloseAdGemPopup(); }, Text("close", "Close")});
    // The timeout below is an action on a stage child and would stand still while the engine is
    // paused.
    engine::Director::getInstance()->Resume();
    if (BattleStage* stage = Stage()) {
        // A node of its own lets CloseAdGemPopup cancel the timeout by tag; otherwise an old timer
        // could close a later offer.
        engine::Ref<engine::Node> offer = engine::Node::Create();
        stage->AddChild(offer, 0, kTagAdOffer);
        offer->RunAction(
            engine::Sequence::Create({engine::DelayTime::Create(10.0),
                                      engine::CallFunc::Create([this] { CloseAdPopupAuto(); })}));
    }
}

// The common end of the offer, whether by button, by timeout or on the way to the video. It
// releases the walk and drops the timeout.
void Dungeon::CloseAdGemPopup() {
    walkBusy = false;
    adOfferShown = false;
    if (BattleStage* stage = Stage()) {
        stage->RemoveChildrenByTag(kTagAdOffer);
    }
    Helper()->ClosePopup();
}

void Dungeon::CloseAdPopupAuto() {
    if (adOfferShown) {
        CloseAdGemPopup();
    }
}

// The offer is closed first, so the run can go on whether or not a video plays. Availability is
// asked again because up to ten seconds may have passed since the offer appeared. No gems are
// added here.
void Dungeon::GetGemFromVideoDungeon() {
    CloseAdGemPopup();
    GameHelper* helper = Helper();
    if (helper->bVideoShowing) {
        return;
    }
    AdDisplay& ads = Ports::Ads().Get();
    if (ads.HasVideoAd()) {
        Effect("BtnTouch.mp3");
        QuillCommon::getInstance()->PauseBackGround();
        ads.ShowVideoAd(kGemVideoPlacement, VIDEO_GRANT_DUNGEON_GEM);
    } else {
        Effect("popup.mp3");
        helper->NotifyPopup(&game_, Text("ad_error", "error"), true);
    }
}

// A reward that arrives after the run has ended is dropped, since there is no pot for it.
// Otherwise 10 to 20 gems join the pot and, like other finds, are paid only when the dungeon is
// cleared.
void Dungeon::IncreaseDungeonGem() {
    if (!Logic()->dungeonActive) {
        return;
    }
    const int amount = QuillCommon::GetRandom(10, 20);
    gemPot = SaturatingAdd(gemPot, amount);
    RedrawPots();
    Effect("getCoin.mp3");
    game_.ToastReward(Text("get_gem_video", "get_gem_video"), MONEY_GEM, amount);
}

// ------------------------------------------------------------------------------------ enemies

void Dungeon::MakeDungeonEnemy() {
    BattleStage* stage = Stage();
    if (stage == nullptr) {
        return;
    }
    // Taps are swallowed while the enemy comes in; StartDungeonBattle opens the fight after
    // T(0.5).
    foeReady = false;
    const DungeonRow& row = Row(dungeonLevel);
    FriendItem enemy;
    enemy.nItemId = 0;
    enemy.nRaceType = QuillCommon::GetRandom(1, 3);
    enemy.nRaceId = QuillCommon::GetRandom(0, 10);
    enemy.nChrLevel = QuillCommon::GetRandom(1, 10);
    enemy.nGrade = row.grade;
    enemy.nReborn = row.reborn;
    // Each reborn level spans the eleven figures 0 to 10. Figure 4 gives 4 + 11 = 15 in dungeon 1
    // and 4 + 33 = 37 in dungeon 5, where reborn is 3.
    enemy.nStep = enemy.nRaceId + 11 * enemy.nReborn;
    enemy.nName = StatManager::getInstance()->GetChrName(enemy.nRaceType, enemy.nRaceId);
    enemy.nAttack = 0.5 * row.base;
    enemy.bBuy = true;
    enemy.bAttackMode = false;
    enemy.nCooltime = 2.0;
    enemy.battleHPMax = enemy.battleHP = 5 * row.base;
    // The fight works on this member copy; the local one only serves to lay out the pictures
    // below.
    dungeonEnemy = enemy;

    const engine::Size screen = engine::Director::getInstance()->VisibleSize();
    // GetChildByTag could otherwise return a leftover of the previous enemy.
    for (int tag : {kTagEnemyIcon, kTagEnemyText, kTagEnemy, kTagEnemyFlash, kTagShadow}) {
        stage->RemoveChildrenByTag(tag);
    }
    engine::Ref<engine::Sprite> icon = QuillCommon::GetSprite(RaceIcon(enemy.nRaceType));
    icon->SetPosition(screen.width - 20, screen.height - 70);
    stage->AddChild(icon, 31, kTagEnemyIcon);
    engine::Ref<engine::Label> text = TextLabel("Lv.???\n" + enemy.nName, 12);
    text->SetAnchorPoint({1, 0.5f});
    text->SetPosition(screen.width - 36, screen.height - 70);
    stage->AddChild(text, 31, kTagEnemyText);
    enemyGauge_ = stage->AddGauge(stage, {screen.width / 2 + 20, screen.height - 95},
                                  "TOP_tap_HP_gage_Eenemy.png", "TOP_tap_HP_mask.png", 12, 33);
    UpdateDungeonEnemyHP();

    // Picture names join race word and figure, so race 1 with figure 4 gives "human-4.png".
    const std::string image =
        RaceWord(enemy.nRaceType) + "-" + std::to_string(enemy.nRaceId) + ".png";
    const engine::Vec2 place = stage->BringOnFoe(image, kTagEnemy, kTagEnemyFlash, 25);
    engine::Ref<engine::Sprite> shadow = QuillCommon::GetSprite("shadow.png");
    shadow->SetPosition(place.x, place.y - 60);
    stage->AddChild(shadow, 10, kTagShadow);
    // The cool time is 2 seconds, or 1 second between attacks under the speed boost.
    stage->RepeatOn(kTagEnemyTimer, enemy.nCooltime / SpeedFactor(),
                    [this] { DungeonEnemyAttack(); });
    stage->After(T(0.5), [this] { StartDungeonBattle(); });
    // Still set from the previous kill, and while set it would block strikes as well as enemy
    // attacks.
    Logic()->foeDown = false;
    foePresent = true;
    if (engine::Node* portrait = stage->GetChildByTag(BattleStage::kTagPortrait)) {
        portrait->SetVisible(true);
        // The last fight left it hidden and transparent; it is made visible at zero opacity so
        // that the fade starts from nothing.
        portrait->SetOpacity(0);
        portrait->RunAction(engine::FadeIn::Create(T(0.2)));
    }
}

void Dungeon::StartDungeonBattle() {
    foeReady = true;
}

void Dungeon::UpdateDungeonEnemyHP() {
    enemyGauge_.Show(dungeonEnemy.battleHP, dungeonEnemy.battleHPMax, T(0.2));
}

// One beat of the enemy's timer. The timer goes on running after a death or behind a video, so the
// guards here keep those beats without effect.
void Dungeon::DungeonEnemyAttack() {
    GameLogicManager* logic = Logic();
    BattleStage* stage = Stage();
    if (dungeonHalted || logic->foeDown || Helper()->bVideoShowing || stage == nullptr) {
        return;
    }
    Effect("Atk0.mp3");
    // An avoided attack costs no HP but still plays its sound, flash and jolt. An avoid chance of
    // 5 works on rolls up to 50, one in twenty; the extra 50 of the critical roll does not apply.
    if (!IsAvoided(TreasureValue("MY_AVOID"), Roll())) {
        // The attacker's race comes first, so the order is the reverse of the one used for the
        // player's strike.
        const double damage =
            ApplyRaceAdvantage(dungeonEnemy.nRaceType, PlayerRace(), dungeonEnemy.nAttack);
        logic->myHP -= damage;
        BattleStage::RedTint(stage->GetChildByTag(kTagTopPanel));
        stage->DamageMeNum(damage, false);
    }
    stage->UpdateMyHP();
    stage->FlashFoe(kTagEnemyFlash);
    stage->DamageMyAttackImg(dungeonEnemy.nRaceType);
    if (logic->myHP <= 0) {
        Helper()->ToastClose();
        Helper()->ToastPopup(&game_, Text("die_msg", "die_msg"), 2.0f, {255, 40, 40});
        // Set before the fade, so that neither taps nor further attacks act while the portrait
        // fades. The popup opens when the fade ends, or at once if there is no portrait.
        dungeonHalted = true;
        if (engine::Node* portrait = stage->GetChildByTag(BattleStage::kTagPortrait)) {
            portrait->RunAction(engine::Sequence::Create(
                {engine::FadeOut::Create(T(2.5)),
                 engine::CallFunc::Create([this] { LoseDungeonPopup(); })}));
        } else {
            LoseDungeonPopup();
        }
    }
}

// Ends the encounter after the enemy's fade: it decides on a capture, clears the enemy's pictures
// and frees the walk.
void Dungeon::DungeonEnemyKillAfterDo() {
    if (static_cast<int>(captured.size()) < kMaxCaptured) {
        const int r = Roll();
        // Thirty rolls in 1000, so 3% of the kills while there is still room in this run.
        if (r >= 501 && r <= 530) {
            int owned = 0;
            // Counts entries that exist and are bought. With nine owned, the first capture fits (9
            // + 0 < 10) and a second does not (9 + 1 = 10).
            for (const auto& item : SkillManager::getInstance()->GetData()->arFriendList) {
                owned += item && item->bBuy ? 1 : 0;
            }
            Helper()->ToastClose();
            if (owned + static_cast<int>(captured.size()) < kMaxCompanions) {
                captured.push_back(dungeonEnemy);
                MakeGetEnemyDungeon();
                Helper()->ToastPopup(&game_, Text("get_friend_d", "get_friend_d"), 2.0f);
            } else {
                Helper()->ToastPopup(&game_, Text("full_friend_d", "full_friend_d"), 2.0f);
            }
        }
    }
    encounter = false;
    foePresent = false;
    if (BattleStage* stage = Stage()) {
        for (int tag : {kTagEnemyIcon, kTagEnemyText, kTagEnemy, kTagEnemyFlash, kTagShadow}) {
            stage->RemoveChildrenByTag(tag);
        }
        if (enemyGauge_.bar) {
            // The bar sits inside the node that clips it, so its parent has to go for the whole
            // bar to disappear. The text is a separate node and is removed below.
            enemyGauge_.bar->Parent()->RemoveFromParent();
        }
        if (enemyGauge_.text) {
            enemyGauge_.text->RemoveFromParent();
        }
        enemyGauge_ = {};
    }
    SetDungeonBackGround();
    // Set by TouchDungeon when the encounter began; without this release no step would start
    // another walk.
    walkBusy = false;
}

// Shared by the leave and clear popups; it only displays the pots and changes nothing.
void Dungeon::AddPots(engine::Node* parent, engine::Vec2 centre) const {
    const struct {
        const char* icon;
        int amount;
        float x;
    } pots[] = {{"gold.png", orbPot, -70}, {"gem.png", gemPot, 15}};
    for (const auto& pot : pots) {
        engine::Ref<engine::Sprite> icon = QuillCommon::GetSprite(pot.icon);
        icon->SetPosition(centre.x + pot.x, centre.y);
        parent->AddChild(icon);
        engine::Ref<engine::Label> amount = NumberLabel(std::to_string(pot.amount), 14);
        amount->SetTextColor(engine::kBlack);
        amount->SetAnchorPoint({0, 0.5f});
        amount->SetPosition(centre.x + pot.x + 16, centre.y);
        parent->AddChild(amount);
    }
}

void Dungeon::AddCapturedImages(engine::Node* parent, engine::Vec2 start) {
    float x = start.x;
    for (const FriendItem& item : captured) {
        engine::Ref<engine::Node> face = CharacterImages::MakeChrImage(
            CharacterImages::GetRaceItem(item.nRaceType, item.nRaceId), item.nGrade, item.nStep);
        face->SetScale(0.57f);
        face->SetAnchorPoint({0, 0.5f});
        face->SetPosition(x, start.y);
        parent->AddChild(face);
        // The next face starts 0.57 x 121 + 1 = 69.97 points further right.
        x += 1 + 0.57f * 121;
    }
}

// Rebuilds the whole row after a capture, so it always mirrors the `captured` list.
void Dungeon::MakeGetEnemyDungeon() {
    BattleStage* stage = Stage();
    if (stage == nullptr) {
        return;
    }
    stage->RemoveChildrenByTag(kTagCapturedRow);
    engine::Ref<engine::Sprite> row = QuillCommon::GetSprite("blank.png");
    row->SetAnchorPoint({0, 0});
    row->SetPosition(0, 563 - 450);
    AddCapturedImages(row.get(), {4, 20});
    stage->AddChild(row, 35, kTagCapturedRow);
}

// ------------------------------------------------------------------------------------ leaving

void Dungeon::OutDungeonNoReward() {
    // Ignored once the run is halted or the castle reached, because the popup for that state is
    // then shown or about to be.
    if (!dungeonHalted && distanceLeft > 0 && !Helper()->bPopupOpen) {
        ShowDungeonOutPopup(false);
    }
}

void Dungeon::LoseDungeonPopup() {
    ShowDungeonOutPopup(true);
}

// Serves both leaving by choice and death. By choice the player may go on at no cost; after death
// going on means buying a revival. In both cases the pots are shown, but leaving pays nothing.
void Dungeon::ShowDungeonOutPopup(bool lost) {
    Helper()->ToastClose();
    AdManager::getInstance()->SetFullAdForGame(true);
    AdManager::getInstance()->RefreshFullAd();
    Effect(lost ? "battle_Lose.mp3" : "popup.mp3");
    dungeonHalted = true;
    std::string title = Text("out_dungeon", "out_dungeon");
    if (lost) {
        title += '\n';
        title += Text("reborn_dungeon", "reborn_dungeon");
    }
    BattlePanel panel = OpenBattlePanel(
        game_, "popup_2.png", title,
        [this, lost] {
            // Closing the popup follows the same split: after death it ends the run, otherwise it
            // returns to it.
            if (lost) {
                CloseDungeon();
            } else {
                CloseDungeonOutPopup();
            }
        },
        kTagBackdrop);
    const float w = panel.width, h = panel.height;
    engine::Ref<engine::Label> got = TextLabel(Text("now_get", "now_get"), 14);
    got->SetTextColor(engine::kBlack);
    got->SetPosition(w / 2, h - 80);
    panel.board->AddChild(got);
    AddPots(panel.board.get(), {w / 2, h - 110});
    // Centres the row by starting half its width left of the middle: two faces take 137.94 points,
    // so they start 68.97 to the left.
    AddCapturedImages(panel.board.get(), {w / 2 - 0.57f * 121 * captured.size() / 2, h - 150});
    std::string note = Text("out_no", "out_no");
    engine::Ref<engine::Label> out = TextLabel(note, 13);
    out->SetTextColor(engine::kBlack);
    out->SetDimensions({w - 40, 40});
    out->SetPosition(w / 2, 110);
    panel.board->AddChild(out);
    if (lost) {
        engine::Ref<engine::Label> notReborn = TextLabel(Text("not_reborn", "not_reborn"), 13);
        notReborn->SetTextColor({234, 250, 7});
        notReborn->EnableOutline(engine::kBlack, 1);
        notReborn->SetPosition(w / 2, 82);
        panel.board->AddChild(notReborn);
    }
    panel.menu->AddItem(MakeBattleButton("button3_off.png", "button3_off_t.png",
                                         Text("dungeon_out", "dungeon_out"), 14, {w / 2 - 65, 30},
                                         [this] { CloseDungeon(); }));
    if (lost) {
        engine::Ref<engine::MenuItemImage> reborn =
            MakeBattleButton("button3_off.png", "button3_off_t.png", "", 14, {w / 2 + 65, 30},
                             [this] { RebornDungeon(); });
        const float bw = reborn->ContentSize().width, bh = reborn->ContentSize().height;
        engine::Ref<engine::Label> caption = TextLabel(Text("reborn", "reborn"), 12);
        caption->SetPosition(bw / 2, bh * 0.7f);
        reborn->AddChild(caption);
        engine::Ref<engine::Sprite> priceGem = QuillCommon::GetSprite("gem.png");
        priceGem->SetPosition(bw / 2 - 12, bh * 0.3f);
        reborn->AddChild(priceGem);
        engine::Ref<engine::Label> price =
            NumberLabel(std::to_string(GetRebornPrice(dungeonLevel)), 12);
        price->SetPosition(bw / 2 + 10, bh * 0.3f);
        reborn->AddChild(price);
        panel.menu->AddItem(reborn);
    } else {
        panel.menu->AddItem(MakeBattleButton("button3_off.png", "button3_off_t.png",
                                             Text("continue_d", "continue_d"), 14, {w / 2 + 65, 30},
                                             [this] { CloseDungeonOutPopup(); }));
    }
    engine::Director::getInstance()->Pause();
}

// The halt has to be lifted as well as the panel closed, or taps and enemy attacks would remain
// ignored.
void Dungeon::CloseDungeonOutPopup() {
    dungeonHalted = false;
    CloseBattlePanel(game_);
}

// Pays for a revival and resumes the same fight: the player's HP is full again, while the enemy
// keeps the HP it had. With too few gems the run ends here and its pots are lost.
void Dungeon::RebornDungeon() {
    Effect("BtnTouch.mp3");
    const int price = GetRebornPrice(dungeonLevel);
    if (Player()->nGem >= price) {
        Purse::Subtract(MONEY_GEM, price);
        game_.UpdateGem();
        GameLogicManager* logic = Logic();
        logic->myHPMax = logic->myHP = Player()->nHPMax;
        dungeonHalted = false;
        // Raised after the price was taken, so this revival costs what the button showed and the
        // next one a unit more.
        reviveCount = SaturatingAdd(reviveCount, 1);
        CloseBattlePanel(game_);
        if (BattleStage* stage = Stage()) {
            stage->UpdateMyHP();
            if (engine::Node* portrait = stage->GetChildByTag(BattleStage::kTagPortrait)) {
                // The fade after death left the portrait transparent, so it is faded in again.
                portrait->StopAllActions();
                portrait->SetVisible(true);
                portrait->RunAction(engine::FadeIn::Create(T(1)));
            }
        }
        Helper()->ToastPopup(&game_, Text("reborn_desc", "reborn_desc"), 1.2f);
        return;
    }
    Helper()->ToastPopup(&game_, Text("need_gem", "need_gem"), 1.5f);
    CloseDungeon();
}

// Halts the run at the castle. The close button and the reward button both lead to ClearDungeon,
// so the reward is paid either way.
void Dungeon::ShowClearDungeonPopup() {
    dungeonHalted = true;
    Effect("battle_Win.mp3");
    BattlePanel panel = OpenBattlePanel(
        game_, "popup_2.png", Text("clear_dungeon", "clear_dungeon"), [this] { ClearDungeon(); },
        kTagBackdrop);
    const float w = panel.width, h = panel.height;
    engine::Ref<engine::Label> mine = TextLabel(Text("my_reward", "my_reward"), 14);
    mine->SetTextColor(engine::kBlack);
    mine->SetPosition(w / 2, h - 80);
    panel.board->AddChild(mine);
    AddPots(panel.board.get(), {w / 2, h - 110});
    AddCapturedImages(panel.board.get(), {w / 2 - 0.57f * 121 * captured.size() / 2, h - 160});
    panel.menu->AddItem(MakeBattleButton("button3_off.png", "button3_off_t.png",
                                         Text("reward_dungeon", "reward_dungeon"), 14, {w / 2, 30},
                                         [this] { ClearDungeon(); }));
    engine::Director::getInstance()->Pause();
}

void Dungeon::ClearDungeon() {
    // Paid once: the clear flag is set before anything else can run, and a cleared dungeon is not
    // entered again that day.
    if (!Logic()->dungeonActive || distanceLeft > 0) {
        return;
    }
    const int level = dungeonLevel;
    bool* flag = ClearFlag(level);
    if (flag == nullptr || *flag) {
        CloseDungeon();
        return;
    }
    *flag = true;
    Purse::Add(MONEY_GOLD, orbPot);
    Purse::Add(MONEY_GEM, gemPot);
    // Has to come before CloseDungeon, which empties the list.
    for (const FriendItem& item : captured) {
        SkillManager::getInstance()->InsertFriendGet(item);
    }
    CloseDungeon();
    game_.UpdateGem();
    game_.UpdateOrb();
    Helper()->ToastClose();
    Helper()->ToastPopup(&game_, Text("reward_d_success", "reward_d_success"), 2.5f);
    // Saved once the flag, the purse and the companions have all changed, so a single save holds
    // the whole reward.
    Ports::App().Get().SaveDataAll();
    Ports::Server().Get().SetDataToLumen(false);
}

// Ends a run, won or not, and pays nothing itself. Clearing dungeonActive early makes a repeated
// call harmless and turns TouchDungeon off before the stage goes.
void Dungeon::CloseDungeon() {
    GameLogicManager* logic = Logic();
    if (!logic->dungeonActive) {
        return;
    }
    logic->boostBtnExists[BOOST_DUNGEON_HP] = false;
    game_.RemoveDungeonHPButton();
    dungeonHalted = walkBusy = findOrbs = findGems = encounter = foePresent = false;
    adOfferShown = false;
    logic->dungeonActive = false;
    captured.clear();
    // The popups that lead here paused the engine.
    engine::Director::getInstance()->Resume();
    Effect("BtnTouch.mp3");
    QuillCommon::getInstance()->SoundResume();
    logic->battleMode = false;
    engine::Log("SET FALSE!!");
    // The popups are removed by tag below rather than through their own close functions, so the
    // flags that mark them as open are reset by hand.
    Helper()->bPopupOpen = false;
    Helper()->bGamePopupOpen = false;
    game_.SetBuffDeckZorder(Game::kZBoostColumn);
    game_.RemoveChildrenByTag(kTagBackdrop);
    game_.RemoveChildrenByTag(POPUP_TAG_POPUP);
    // Takes every timer of the run with it, since they are all actions on the stage or its
    // children.
    game_.RemoveBattleStage();
    game_.BackToInfoAreaFromBattleScene();
    // Shown before the flag is switched off in the next line.
    AdManager::getInstance()->ShowFullAdForAfterGame();
    AdManager::getInstance()->SetFullAdForGame(false);
}

// Returns true when the key was used up here. With a popup open it does what that popup's close
// button does, and the run's state tells which popup it is.
bool Dungeon::BackKey() {
    GameLogicManager* logic = Logic();
    if (PopupShown()) {
        // Outside a run only the selection popup belongs to this class; the tag alone does not
        // prove that, hence the separate flag.
        if (!logic->dungeonActive) {
            if (selectionOpen_) {
                CloseBattlePopup();
                return true;
            }
            return false;
        }
        // The distance is tested before the HP: at 0 the clear popup is up, so the key must pay
        // the reward and not drop it.
        if (distanceLeft <= 0) {
            ClearDungeon();
        } else if (logic->myHP <= 0) {
            CloseDungeon();
        } else {
            CloseDungeonOutPopup();
        }
        return true;
    }
    if (logic->dungeonActive) {
        // During a run the key opens the leave popup. While the player is fading after death or
        // another popup is open it does nothing, but is still used up.
        if (distanceLeft > 0 && logic->myHP > 0 && !Helper()->bPopupOpen) {
            ShowDungeonOutPopup(false);
        }
        return true;
    }
    return false;
}

}  // namespace battle
