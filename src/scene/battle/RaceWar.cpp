/*
 * Runs the race war from entry to exit. EnterRaceWar asks the server for the war's state, and the
 * reply text goes through SetRaceWarTimeNDestroy into a map of the three races. StartRaceWar takes
 * the entry price and opens a timed fight with one race's god, which MakeRaceWar builds again,
 * stronger, after each kill. When the time or the player's HP runs out, the kills are reported and
 * MakeReMapForRaceWar brings the map back. `open_`, `warMapShown` and `warBattleActive` say which
 * of these steps may act, while the gods' numbers stay in GameLogicData and the player's HP in
 * GameLogicManager.
 */
#include "scene/battle/RaceWar.h"

#include <algorithm>

#include "common/Saturating.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "logic/CoolTimeManager.h"
#include "logic/GameCounters.h"
#include "logic/QuestManager.h"
#include "net/ServerHelper.h"
#include "scene/Game.h"
#include "scene/GameSupport.h"
#include "scene/battle/BattleMenus.h"

using namespace game_scene;

namespace battle {

namespace {

constexpr int kWarOpensAtStage = 30;
constexpr int kBattleSeconds = 30;
constexpr int kTagMap = 24;
constexpr int kTagGod = 4;
constexpr int kTagGodFlash = 300;
constexpr int kTagGodTimer = 33;
constexpr int kTagClock = 34;
constexpr int kTagTop = 35;
// Kill reports a failed send is repeated, before the map comes back without the reply.
constexpr int kMaxReportRetries = 5;

// Each race's panel on the map picture (its own coordinates, from its bottom left); the race's
// attack button stands just below it, on the map (the lowest panel's stands 25 above its foot).
engine::Vec2 PanelAt(int race) {
    return race == RACE_HUMAN   ? engine::Vec2{54, 319}
           : race == RACE_DEMON ? engine::Vec2{297, 228}
                                : engine::Vec2{102, 134};
}
constexpr float kButtonDrop = 52;

}  // namespace

BattleStage* RaceWar::Stage() const {
    return game_.BattleStageShown();
}

// The result holds pointers into the stage data, so writing through it changes the stored god and
// no copy has to be put back. The lists are positional: the three must keep the same order as the
// fields of God. Every race other than human and demon gets the elf's god.
RaceWar::God RaceWar::GodOf(int race) const {
    GameLogicData* d = game_scene::Stage();
    if (race == RACE_HUMAN) {
        return {&d->nHGodLevel,    &d->nHGodHPMax, &d->nHGodHP,  &d->nHGodAttack, &d->nHGodTimeGap,
                &d->nHGodChrLevel, &d->nHGodGrade, &d->nHRaceId, &d->nHReborn,    &d->nH,
                &d->nH_A,          "CT_H"};
    }
    if (race == RACE_DEMON) {
        return {&d->nDGodLevel,    &d->nDGodHPMax, &d->nDGodHP,  &d->nDGodAttack, &d->nDGodTimeGap,
                &d->nDGodChrLevel, &d->nDGodGrade, &d->nDRaceId, &d->nDReborn,    &d->nD,
                &d->nD_A,          "CT_D"};
    }
    return {&d->nEGodLevel,    &d->nEGodHPMax, &d->nEGodHP,  &d->nEGodAttack, &d->nEGodTimeGap,
            &d->nEGodChrLevel, &d->nEGodGrade, &d->nERaceId, &d->nEReborn,    &d->nE,
            &d->nE_A,          "CT_E"};
}

// ------------------------------------------------------------------------------------ entering

void RaceWar::EnterRaceWar() {
    GameHelper* helper = Helper();
    GameLogicManager* logic = Logic();
    // A dungeon, an open popup or a battle of another kind refuses the entry silently; the stage
    // and online checks below tell the player why.
    if (logic->dungeonActive || helper->bPopupOpen || warBattleActive || logic->battleMode) {
        return;
    }
    if (game_scene::Stage()->nNowStage < kWarOpensAtStage) {
        game_.ShowRaceWarPopup(Text("limit30", "limit30"));
        return;
    }
    if (!helper->bOnline) {
        game_.BattleNotice("server_err");
        return;
    }
    Effect("BtnTouch.mp3");
    game_.HideDeck();
    // Both flags are set before the request goes out, because SetRaceWarTimeNDestroy drops a reply
    // that comes while `open_` is false.
    logic->battleMode = true;
    open_ = true;
    ShowRaceWar();
}

// Only asks for the war's state; the map is drawn by SetRaceWarTimeNDestroy once the reply is
// there.
void RaceWar::ShowRaceWar() {
    Helper()->ToastClose();
    QuillCommon::getInstance()->PlayBackGround("battle.mp3", true);
    warBattleActive = false;
    ServerHelper::getInstance()->GetRaceWarTimeAndDestroy();
}

void RaceWar::SetRaceWarTimeNDestroy(const std::string& text, bool fromStatus) {
    engine::Log("SetRaceWarTimeNDestroy: %s", text.c_str());
    (void)fromStatus;
    // The player may have left before the reply came; drawing the map then would put a battle
    // stage over normal play.
    if (!open_) {
        return;
    }
    const std::optional<battle_texts::WarStatus> status = battle_texts::ReadWarStatus(text);
    // An unreadable reply ends the war. The notice comes after EndWar, which removes the popups
    // tagged POPUP_TAG_POPUP.
    if (!status) {
        EndWar();
        game_.BattleNotice("server_err");
        return;
    }
    // Each part of the reply is optional, and one that is missing leaves the last known value in
    // place.
    if (status->secondsLeft) {
        warTimeLeft = *status->secondsLeft;
    }
    if (status->destroyed) {
        raceDestroyed = *status->destroyed;
    }
    if (status->leadingRace) {
        leadingRace = *status->leadingRace;
    }
    // The id goes in before the map is built, since a new war resets the entry counts from which
    // the map takes its prices.
    if (status->warId) {
        SetWarId(*status->warId);
    }
    MakeRaceWarMap();
}

// A changed id means a new war: the gods, the kills and the entry counts start over. With no id
// stored yet (0) nothing is reset, and the id is only taken over. Going from 7 to 8 after
// reporting kills in 7 asks for the reward of war 7 and the result of war 7.
void RaceWar::SetWarId(int id) {
    GameLogicData* d = game_scene::Stage();
    if (d->nWarId > 0 && d->nWarId != id) {
        InitGod();
        d->nH = d->nD = d->nE = 0;
        d->nH_A = d->nD_A = d->nE_A = 0;
        ServerHelper* server = ServerHelper::getInstance();
        // The reward is asked for the war the player last reported kills in, which can be older
        // than the one before `id` when wars were skipped.
        if (d->nInLastWarId > 0) {
            server->GetRewardFromRaceWar(d->nInLastWarId);
        }
        if (id > 1) {
            server->GetResultFromRaceWar(id - 1);
        }
    }
    d->nWarId = id;
}

void RaceWar::SetInLastWarId(int id) {
    game_scene::Stage()->nInLastWarId = id;
}

// Puts all three gods at their starting strength, leaving kills and entry counts alone. HP is 25
// and attack 0.5 times the same power, so a god starts with 50 times its attack as HP.
void RaceWar::InitGod() {
    for (int race : {RACE_HUMAN, RACE_DEMON, RACE_ELF}) {
        God god = GodOf(race);
        *god.level = 1;
        *god.timeGap = 2.0;
        *god.chrLevel = 1;
        *god.grade = 7;
        *god.raceId = 10;
        *god.reborn = 0;
        const double power = StatManager::GetStPower(7, 0, 1, 10);
        *god.hpMax = *god.hp = 25 * power;
        *god.attack = 0.5 * power;
    }
}

// One step up after a kill: `chrLevel` goes from 1 to 10, then `grade` moves on, and after grade 7
// it wraps to 1 and `reborn` rises. From InitGod's grade 7, `chrLevel` 1, nine kills reach
// `chrLevel` 10 and the tenth gives grade 1, `chrLevel` 1, `reborn` 1. The god's HP is refilled to
// the new maximum.
void RaceWar::IncreaseRaceWarGodLevel(int race) {
    God god = GodOf(race);
    *god.level = SaturatingAdd(*god.level, 1);
    bool gradeWrapped = false;
    // Tested before `chrLevel` is raised below, so the grade moves on exactly when the tenth level
    // is left.
    if (*god.chrLevel == 10) {
        const bool wasTop = *god.grade == 7;
        *god.grade += 1;
        if (*god.grade > 7) {
            *god.grade = 1;
            // Only a step from exactly 7 counts as a wrap; a stored grade already above 7 is
            // brought back to 1 without raising `reborn`.
            gradeWrapped = wasTop;
        }
    }
    *god.chrLevel += 1;
    if (*god.chrLevel > 10) {
        *god.chrLevel = 1;
    }
    if (gradeWrapped && *god.raceId == 10) {
        *god.reborn = SaturatingAdd(*god.reborn, 1);
    }
    // Computed last, from the grade, `reborn` and `chrLevel` as they stand after the steps above.
    const double power =
        StatManager::GetStPower(*god.grade, *god.reborn, *god.chrLevel, *god.raceId);
    *god.hpMax = *god.hp = 25 * power;
    *god.attack = 0.5 * power;
}

// ------------------------------------------------------------------------------------ the map

void RaceWar::MakeRaceWarMap() {
    if (!open_) {
        return;
    }
    // Until the new stage is in place this keeps RaceWarEnterCoolTimeUpdate away from the labels
    // and flags being refilled.
    warMapBuilding = true;
    // The old labels belong to the stage about to be replaced, so they are let go here. Both
    // arrays are indexed by race - 1.
    entryWaiting.fill(false);
    waitingLabels_ = {};
    engine::Ref<BattleStage> stage = BattleStage::Create(game_);
    const engine::Size screen = engine::Director::getInstance()->VisibleSize();
    engine::Ref<engine::Label> title = TextLabel(Text("race_war_guide", "race_war_guide"), 16);
    title->SetPosition(screen.width / 2, screen.height - 20);
    stage->AddChild(title, 6);
    engine::Ref<engine::Sprite> top = QuillCommon::GetSprite("battle_top_ui.png");
    top->SetPosition(screen.width / 2, screen.height - 60);
    stage->AddChild(top, 5);
    // Kept in a member so that RaceWarTimeCounter can rewrite it each second without a rebuild.
    clockLabel_ = NumberLabel(QuillCommon::GetTimeStr(warTimeLeft), 20);
    clockLabel_->SetPosition(screen.width / 2, screen.height - 60);
    stage->AddChild(clockLabel_, 6, kTagClock);
    engine::Ref<engine::Sprite> bottom = QuillCommon::GetSprite("battle_bottom_ui.png");
    bottom->SetPosition(screen.width / 2, 40);
    stage->AddChild(bottom, 5);
    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    menu->SetPosition(0, 0);
    stage->AddChild(menu, 10);
    menu->AddItem(MakeBattleButton("button3_off.png", "button3_off_t.png", Text("close", "Close"),
                                   20, {100, 40}, [this] { CloseRaceWar(); }));
    menu->AddItem(MakeBattleButton("button3_off.png", "button3_off_t.png",
                                   Text("last_war", "last_war"), 20, {294, 40},
                                   [this] { ShowLastResult(); }));
    engine::Ref<engine::Sprite> map = QuillCommon::GetSprite("war_map.png");
    map->SetPosition(screen.width / 2, screen.height / 2 - 10);
    stage->AddChild(map, 1, kTagMap);
    engine::Ref<engine::Label> leading =
        TextLabel(QuillCommon::FormatOne(Text("top_race", "top_race"), RaceName(leadingRace)), 14);
    leading->SetTextColor({43, 255, 15});
    leading->EnableOutline(engine::kBlack, 1);
    leading->SetPosition(screen.width / 2, screen.height - 110);
    stage->AddChild(leading, 6);

    CoolTimeManager* cool = CoolTimeManager::getInstance();
    const int myRace = PlayerRace();
    engine::Ref<engine::Menu> mapMenu = engine::Menu::Create();
    mapMenu->SetPosition(0, 0);
    map->AddChild(mapMenu, 10);
    for (int race : {RACE_HUMAN, RACE_DEMON, RACE_ELF}) {
        const engine::Vec2 at = PanelAt(race);
        engine::Ref<engine::Sprite> panel = QuillCommon::GetSprite("war_text_ui.png");
        panel->SetPosition(at);
        map->AddChild(panel, 3);
        engine::Ref<engine::Label> text =
            TextLabel(Text("destroy_num", "destroy_num") + "\n" +
                          Notation(raceDestroyed[race - 1]) + "\n" + RaceName(race),
                      11);
        text->EnableOutline(engine::kBlack, 1);
        text->SetPosition(at);
        text->SetDimensions({92, 56});
        text->SetHorizontalAlignment(engine::TextHAlign::Center);
        text->SetVerticalAlignment(engine::TextVAlign::Center);
        map->AddChild(text, 4);
        // The player's own race gets its panel but no button, as its god cannot be attacked.
        if (race == myRace) {
            continue;
        }
        God god = GodOf(race);
        // For the human panel at y 319 the button lands at 319 - 52 = 267.
        const engine::Vec2 buttonAt{at.x, at.y - kButtonDrop};
        if (cool->CheckCoolTimeDone(god.coolTime)) {
            // The price in gems is the number of entries already made against this race in this
            // war: the first is free, then 1, 2 and so on. StartRaceWar works out the same price
            // when it charges.
            const int price = std::max(0, *god.entries);
            engine::Ref<engine::MenuItemImage> button = MakeBattleButton(
                "button3_on.png", "button3_on_t.png", price > 0 ? "" : Text("attack_r", "attack_r"),
                16, buttonAt, [this, race] { StartRaceWar(race); }, race);
            if (price > 0) {
                // The caption above the price, as on the dungeon's revival button.
                engine::Ref<engine::Label> caption = TextLabel(Text("attack_r", "attack_r"), 11);
                caption->SetTextColor({252, 245, 167});
                caption->EnableOutline(engine::kBlack, 1);
                caption->SetPosition(button->ContentSize().width / 2,
                                     button->ContentSize().height * 0.7f);
                button->AddChild(caption);
                engine::Ref<engine::Sprite> gem = QuillCommon::GetSprite("gem.png");
                gem->SetPosition(button->ContentSize().width / 2 - 10, 6);
                button->AddChild(gem);
                engine::Ref<engine::Label> cost = NumberLabel(std::to_string(price), 11);
                cost->SetPosition(button->ContentSize().width / 2 + 10, 6);
                button->AddChild(cost);
            }
            mapMenu->AddItem(button);
        } else {
            // While the race cools down its button still answers, but with the kill count instead
            // of a fight.
            engine::Ref<engine::MenuItemImage> button = MakeBattleButton(
                "button3_off.png", "button3_off_t.png", Text("waiting", "Waiting"), 12, buttonAt,
                [this, race] { NotStartRaceWar(race); }, race);
            engine::Ref<engine::Label> left =
                TextLabel(cool->GetRemainCoolTimeStr(god.coolTime), 11);
            // A deep red: it reads on the map's cream.
            left->SetTextColor({170, 0, 0});
            left->SetPosition(button->ContentSize().width / 2, -6);
            button->AddChild(left);
            // RaceWarEnterCoolTimeUpdate writes the remaining time into this label.
            waitingLabels_[race - 1] = left;
            mapMenu->AddItem(button);
            entryWaiting[race - 1] = true;
        }
    }
    game_.ReplaceBattleStage(stage);
    // The timer is the stage's own, so a rebuilt map starts a fresh one and does not count twice
    // as fast.
    stage->Every(1.0, [this] { RaceWarTimeCounter(); });
    warMapBuilding = false;
    // Set once the map is in place; the map's buttons do nothing while it is false, apart from the
    // one for a waiting race.
    warMapShown = true;
}

void RaceWar::RaceWarTimeCounter() {
    // Past 0 the clock stays at 0 until a status reply brings the next war.
    warTimeLeft = std::max(0, warTimeLeft - 1);
    if (clockLabel_) {
        clockLabel_->SetString(QuillCommon::GetTimeStr(warTimeLeft));
    }
}

// Refreshes the remaining times on the map, and rebuilds it when a cooldown has ended, since the
// waiting button must become an attack button with its price.
void RaceWar::RaceWarEnterCoolTimeUpdate() {
    if (!open_ || !warMapShown || warMapBuilding) {
        return;
    }
    CoolTimeManager* cool = CoolTimeManager::getInstance();
    bool rebuild = false;
    for (int race : {RACE_HUMAN, RACE_DEMON, RACE_ELF}) {
        if (!entryWaiting[race - 1]) {
            continue;
        }
        const char* id = GodOf(race).coolTime;
        if (cool->CheckCoolTimeDone(id)) {
            rebuild = true;
        } else if (waitingLabels_[race - 1]) {
            waitingLabels_[race - 1]->SetString(cool->GetRemainCoolTimeStr(id));
        }
    }
    // Done after the loop because MakeRaceWarMap refills the very flags and labels the loop walks
    // over.
    if (rebuild) {
        MakeRaceWarMap();
    }
}

void RaceWar::NotStartRaceWar(int race) {
    game_.ShowRaceWarPopup(
        QuillCommon::FormatOne(Text("destroy_god", "destroy_god"), RaceName(race)) + "\n" +
        QuillCommon::FormatOne(Text("my_destroy", "my_destroy"),
                               std::to_string(*GodOf(race).kills)));
}

void RaceWar::ShowLastResult() {
    if (!warMapShown || Helper()->bPopupOpen) {
        return;
    }
    Effect("BtnTouch.mp3");
    const int last = game_scene::Stage()->nWarId - 1;
    // The war before the current one is wanted, so with id 1 (1 - 1 = 0) or no id yet there is
    // nothing to ask for.
    if (last < 1) {
        game_.ShowRaceWarPopup(Text("no_last_war", "no_last_war"));
        return;
    }
    ServerHelper::getInstance()->GetResultFromRaceWar2(last);
}

void RaceWar::CloseRaceWar() {
    // Works from the map only, so a running fight cannot be left this way.
    if (!warMapShown || Helper()->bPopupOpen) {
        return;
    }
    Effect("BtnTouch.mp3");
    EndWar();
}

void RaceWar::EndWar() {
    if (!open_) {
        return;
    }
    // Cleared first: a second call returns at once, and a reply still on its way finds the war
    // closed.
    open_ = false;
    warBattleActive = false;
    warMapShown = false;
    game_.RemoveChildrenByTag(POPUP_TAG_POPUP);
    GameLogicManager* logic = Logic();
    logic->battleMode = false;
    QuillCommon::getInstance()->PlayBackGround("BGM.mp3", true);
    game_.RemoveBattleStage();
    game_.BackToInfoAreaFromBattleScene();
    // A scene reload put off until now is carried out here. It comes last, after the battle stage
    // is gone and normal play is restored, and the flag is cleared first so that the reload
    // happens once.
    if (logic->sceneReloadPending) {
        logic->sceneReloadPending = false;
        game_.Restart();
    }
}

// ------------------------------------------------------------------------------------ a battle

void RaceWar::StartRaceWar(int race) {
    if (!warMapShown || Helper()->bPopupOpen || race == -1) {
        return;
    }
    Effect("BtnTouch.mp3");
    God god = GodOf(race);
    const int price = std::max(0, *god.entries);
    if (Player()->nGem < price) {
        game_.BattleNotice("need_gem");
        return;
    }
    // The gems are taken before the fight is built; a first entry subtracts 0.
    Purse::Subtract(MONEY_GEM, price);
    game_.UpdateGem();
    // From here a second tap on a map button returns at the check above, so one entry is not paid
    // twice.
    warMapShown = false;
    GameLogicManager* logic = Logic();
    // The player's HP is filled once per entry, not per god: MakeRaceWar leaves it alone, so
    // damage taken adds up over the kills.
    logic->myHPMax = logic->myHP = Player()->nHPMax;
    countdown = kBattleSeconds;
    // The start of the first second; MakeRaceWar measures from it when the first tick is due.
    countedAt_ = engine::Director::getInstance()->TotalTime();
    godKills = 0;
    reportRetries = 0;
    logic->friendMode = false;
    warRace = race;
    GameLogicData* d = game_scene::Stage();
    // Must come before MakeRaceWar, which reads the god's level, HP and time gap. The test looks
    // at the elf and demon gods, but the reset covers all three.
    if (d->nEGodHPMax == 4980 && d->nDGodHPMax == 4980 && d->nDReborn == 0) {
        InitGod();
    }
    // IncreaseRaceWarGodLevel raises `reborn` only for a god whose race id is 10.
    d->nHRaceId = d->nDRaceId = d->nERaceId = 10;
    // The entry is counted after its price was taken, so the next one against this race costs one
    // gem more.
    MakeRaceWar();
    *god.entries = SaturatingAdd(*god.entries, 1);
}

// Builds the fight's stage from the current state, both at the start and after each kill. The
// countdown, the player's HP and `godKills` are not touched here, so they run on from god to god.
void RaceWar::MakeRaceWar() {
    engine::Ref<BattleStage> stage = BattleStage::Create(game_);
    const engine::Size screen = engine::Director::getInstance()->VisibleSize();
    engine::Ref<engine::Sprite> top = QuillCommon::GetSprite("battle_top_ui.png");
    top->SetPosition(screen.width / 2, screen.height - 45);
    stage->AddChild(top, 5, kTagTop);
    countdownLabel_ = NumberLabel(std::to_string(countdown), 29);
    countdownLabel_->EnableOutline(engine::kBlack, 2);
    countdownLabel_->SetPosition(screen.width / 2, screen.height - 59 - 20);
    stage->AddChild(countdownLabel_, 7);
    engine::Ref<engine::Sprite> bottom = QuillCommon::GetSprite("battle_bottom_ui.png");
    bottom->SetPosition(screen.width / 2, 40);
    stage->AddChild(bottom, 5);
    engine::Ref<engine::Sprite> background = QuillCommon::GetSprite(RaceBackground(warRace));
    background->SetPosition(screen.width / 2, screen.height / 2);
    stage->AddChild(background, 0, BattleStage::kTagBackground);

    const int myRace = PlayerRace();
    engine::Ref<engine::Sprite> myIcon = QuillCommon::GetSprite(RaceIcon(myRace));
    myIcon->SetPosition(20, screen.height - 25);
    stage->AddChild(myIcon, 6);
    engine::Ref<engine::Label> me = engine::Label::Create(
        "Lv. " + std::to_string(Player()->nLevel) + " " + Settings()->strUserName,
        QuillCommon::getInstance()->GetSystemFont(), QuillCommon::getInstance()->GetFontSize(12));
    me->SetAnchorPoint({0, 0.5f});
    me->SetPosition(36, screen.height - 25);
    stage->AddChild(me, 6);
    stage->myGauge = stage->AddGauge(stage.get(), {10, screen.height - 55},
                                     "battle_tap_HP_gage.png", "battle_tap_HP_gage_mask.png");
    God god = GodOf(warRace);
    engine::Ref<engine::Sprite> godIcon = QuillCommon::GetSprite(RaceIcon(warRace));
    godIcon->SetPosition(214, screen.height - 25);
    stage->AddChild(godIcon, 6);
    engine::Ref<engine::Label> godName =
        TextLabel(Text("god", "god") + " Lv. " + std::to_string(*god.level), 12);
    godName->SetAnchorPoint({0, 0.5f});
    godName->SetPosition(230, screen.height - 25);
    stage->AddChild(godName, 6);
    godGauge_ = stage->AddGauge(stage.get(), {204, screen.height - 55},
                                "battle_tap_Enemy_HP_gage.png", "battle_tap_HP_gage_mask.png");

    engine::Ref<engine::Node> portrait =
        CharacterImages::MakeChrImageSmall(CharacterImages::GetRaceItem(myRace, Player()->nImgId));
    portrait->SetScale(0.7f);
    portrait->SetAnchorPoint({0, 0});
    portrait->SetPosition(4, 534 - 300);
    stage->AddChild(portrait, 20, BattleStage::kTagPortrait);

    const std::string image = RaceWord(warRace) + "-10.png";
    stage->BringOnFoe(image, kTagGod, kTagGodFlash, 10);
    // The god's attacks run on a node of their own beside the image, so the image's own
    // animations never stop them.
    stage->RepeatOn(kTagGodTimer, std::max(0.1, *god.timeGap) / SpeedFactor(),
                    [this] { GotAttack(); });

    game_.ReplaceBattleStage(stage);
    stage->UpdateMyHP();
    UpdateRaceWarGodHP();
    // The countdown goes on from where it stood: a rebuild after a kill keeps the part of the
    // second already run, so kills faster than one a second cannot hold the clock.
    const double sinceCount = engine::Director::getInstance()->TotalTime() - countedAt_;
    // If the last tick was 0.4 seconds ago, the first one here comes after 0.6 seconds and the
    // rest follow at one-second steps.
    stage->After(std::clamp(1.0 - sinceCount, 0.0, 1.0), [this] {
        RaceWarBattleCounter();
        // The tick just made may have ended the fight and put the map in place, so the stage is
        // looked up again and no timer is started at 0. Otherwise the timer is given the seconds
        // left: after a first tick from 30 to 29, that is 29.
        if (BattleStage* current = Stage(); current != nullptr && countdown > 0) {
            current->Every(
                1.0, [this] { RaceWarBattleCounter(); }, static_cast<unsigned>(countdown));
        }
    });
    GameHelperData* settings = Settings();
    // The notice about the god is shown once; the flag in the settings remembers it.
    if (!settings->bGG) {
        settings->bGG = true;
        Helper()->NotifyPopup(&game_, Text("god_g", "god_g"), true);
    }
    // Released only now that the new god stands: since the kill it has kept taps and the god's
    // attacks from acting.
    Logic()->foeDown = false;
    warBattleActive = true;
}

// Handles a tap during the fight. False means no war fight is running and the tap was not used;
// true means it was taken, even when it did no damage because the god is down or a popup is open.
bool RaceWar::TouchGod() {
    GameLogicManager* logic = Logic();
    if (!open_ || !warBattleActive) {
        return false;
    }
    if (logic->foeDown || Helper()->bPopupOpen) {
        return true;
    }
    BattleStage* stage = Stage();
    if (stage == nullptr) {
        return true;
    }
    GameLogicData* d = game_scene::Stage();
    // Each tap that reaches the god counts towards the touch quest, whatever damage it does.
    d->nTouch = SaturatingAdd(d->nTouch, 1);
    QuestManager::getInstance()->ClearAchieve(QUEST_TOUCH, d->nTouch);
    float damage = static_cast<float>(StatManager::getInstance()->GetAttack());
    Effect("Atk0.mp3");
    const bool critical = IsCritical(TreasureValue("MY_CRITICAL"), Roll());
    if (critical) {
        game_.ShowCriticalEffect();
        // The critical factor comes before the race advantage: an attack of 100 goes into
        // ApplyRaceAdvantage as 150.
        damage *= 1.5f;
    }
    const double dealt = ApplyRaceAdvantage(PlayerRace(), warRace, damage);
    // The damage is written to the stored god. StartRaceWar does not refill its HP, so what was
    // dealt in one entry remains for the next one unless InitGod runs.
    God god = GodOf(warRace);
    *god.hp -= dealt;
    logic->DamageSound(warRace, 10);
    game_.ShowEffect(PlayerRace(), false, 8000);
    game_.DamageEnemyNum(dealt, 8000, critical);
    UpdateRaceWarGodHP();
    engine::Node* godImage = stage->GetChildByTag(kTagGod);
    if (godImage != nullptr) {
        // The image shrinks by 1 to 1.5 percent and springs back, along x or y by chance.
        const float f = 0.985f + 0.001f * static_cast<float>(QuillCommon::GetRandom(0, 5));
        auto squashX = engine::Sequence::Create(
            {engine::ScaleTo::Create(0.1, f, 1.0f), engine::ScaleTo::Create(0.1, 1.0f, 1.0f)});
        auto squashY = engine::Sequence::Create(
            {engine::ScaleTo::Create(0.1, 1.0f, f), engine::ScaleTo::Create(0.1, 1.0f, 1.0f)});
        godImage->RunAction(QuillCommon::GetRandom(0, 100) > 49 ? squashY : squashX);
    }
    if (*god.hp <= 0) {
        // Taps are swallowed and the god no longer strikes during the half-second fade, so one god
        // cannot be killed twice.
        logic->foeDown = true;
        if (engine::Node* timer = stage->GetChildByTag(kTagGodTimer)) {
            timer->StopAllActions();
        }
        if (engine::Node* flash = stage->GetChildByTag(kTagGodFlash)) {
            flash->StopAllActions();
            flash->SetVisible(false);
        }
        if (godImage != nullptr) {
            // A squash still running from this or an earlier tap is dropped before the fade
            // begins.
            godImage->StopAllActions();
            godImage->RunAction(
                engine::Sequence::Create({engine::FadeOut::Create(0.5),
                                          engine::CallFunc::Create([this] { GodKillAfterDo(); })}));
        } else {
            // Without an image there is no fade to wait for, and the fight must still go on to the
            // next god.
            GodKillAfterDo();
        }
    } else {
        stage->MyImgAttackAni();
    }
    return true;
}

void RaceWar::GodKillAfterDo() {
    // The countdown goes on during the fade; if it ended the fight meanwhile, the next god is not
    // built.
    if (!warBattleActive) {
        return;
    }
    // `godKills` is this entry's count, sent to the server at the end, while the stored `kills` is
    // the total for the war that the popups show.
    godKills += 1;
    God god = GodOf(warRace);
    *god.kills = SaturatingAdd(*god.kills, 1);
    // The god is raised before the stage is built, because MakeRaceWar reads the new level and HP
    // from it.
    IncreaseRaceWarGodLevel(warRace);
    MakeRaceWar();
}

// One strike of the god, repeated every max(0.1, `timeGap`) / SpeedFactor() seconds by the timer
// MakeRaceWar sets. An avoided strike costs no HP but still shows its flash and attack image.
void RaceWar::GotAttack() {
    GameLogicManager* logic = Logic();
    BattleStage* stage = Stage();
    if (logic->foeDown || !warBattleActive || stage == nullptr) {
        return;
    }
    Effect("Atk0.mp3");
    if (!IsAvoided(TreasureValue("MY_AVOID"), Roll())) {
        const float attack = static_cast<float>(*GodOf(warRace).attack);
        // The god's race is the attacker here, the reverse of the order in TouchGod.
        const double damage = ApplyRaceAdvantage(warRace, PlayerRace(), attack);
        logic->myHP -= damage;
        BattleStage::RedTint(stage->GetChildByTag(BattleStage::kTagBackground));
        BattleStage::RedTint(stage->GetChildByTag(kTagTop));
        stage->DamageMeNum(damage, false);
    }
    stage->UpdateMyHP();
    stage->FlashFoe(kTagGodFlash);
    stage->DamageMyAttackImg(warRace);
    if (logic->myHP <= 0) {
        ShowRaceWarResult();
    }
}

void RaceWar::UpdateRaceWarGodHP() {
    God god = GodOf(warRace);
    godGauge_.Show(*god.hp, *god.hpMax, T(0.2));
}

// One second of the fight. Each tick also notes its time, from which MakeRaceWar works out how
// much of the current second has passed when it rebuilds the stage.
void RaceWar::RaceWarBattleCounter() {
    if (!warBattleActive) {
        return;
    }
    countdown -= 1;
    countedAt_ = engine::Director::getInstance()->TotalTime();
    if (countdownLabel_) {
        countdownLabel_->SetString(std::to_string(std::max(countdown, 0)));
    }
    if (countdown <= 0) {
        ShowRaceWarResult();
    }
}

void RaceWar::ShowRaceWarResult() {
    // Both the countdown and the player's last HP lead here; the first to arrive clears the flag,
    // so a result is reported and shown once.
    if (!warBattleActive) {
        return;
    }
    warBattleActive = false;
    if (BattleStage* stage = Stage()) {
        // Stops the countdown on the stage; the god's attacks run on a node of their own and are
        // stopped separately.
        stage->StopAllActions();
        if (engine::Node* timer = stage->GetChildByTag(kTagGodTimer)) {
            timer->StopAllActions();
        }
    }
    InsertResultRaceWar();
    game_.ShowRaceWarPopup(
        QuillCommon::FormatOne(Text("destroy_god", "destroy_god"), RaceName(warRace)) + "\n" +
        QuillCommon::FormatOne(Text("my_destroy", "my_destroy"),
                               std::to_string(*GodOf(warRace).kills)));
    // Without kills no report is sent and so no reply will come; the map has to be brought back
    // from here.
    if (godKills <= 0) {
        MakeReMapForRaceWar();
    }
}

// Sends this entry's kills; with none, or once the war is closed, it does nothing.
void RaceWar::InsertResultRaceWar() {
    if (!open_ || godKills < 1) {
        return;
    }
    // The counter starts at 0, so a report goes out at most six times, the first send and five
    // repeats, and the seventh call gives up.
    if (reportRetries > kMaxReportRetries) {
        // The server keeps failing: the kills stay counted here and the map comes back.
        reportRetries = 0;
        MakeReMapForRaceWar();
        return;
    }
    reportRetries += 1;
    GameLogicData* d = game_scene::Stage();
    // Noted before the send, so SetWarId asks for this war's reward later even if no reply
    // arrives.
    SetInLastWarId(d->nWarId);
    ServerHelper::getInstance()->InsertRaceWarResult(warRace, godKills);
}

void RaceWar::MakeReMapForRaceWar() {
    // A late reply must not put the map over a fight that is running.
    if (!open_ || warBattleActive) {
        return;
    }
    // The count is cleared so that another InsertResultRaceWar call cannot send the same kills
    // again.
    godKills = 0;
    reportRetries = 0;
    // The cooldown runs from the end of the fight, not from the entry. It starts before the map is
    // built, so that the map already shows this race as waiting.
    CoolTimeManager::getInstance()->StartCoolTime(GodOf(warRace).coolTime);
    MakeRaceWarMap();
}

}  // namespace battle
