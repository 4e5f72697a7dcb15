// The timed boosts of GameLogicManager: speed, auto and attack (a run, then a 60 s cool-down)
// and the dungeon HP boost (an instant heal, then a 180 s cool-down). Their clocks count seconds
// of play: the top bar's one-second tick advances them, and only while their button exists.
//
// The three timed boosts have one shape, described by one row each of kBoosts; the named
// operations (StartGameDouble, CheckGameAutoTime, ...) are thin entry points for their callers.
#include <algorithm>

#include "common/QuillCommon.h"
#include "common/Saturating.h"
#include "logic/GameHelper.h"
#include "logic/GameLogicManager.h"
#include "logic/RuleText.h"
#include "logic/ScreenPorts.h"
#include "logic/SkillManager.h"
#include "logic/TreasureManager.h"
#include "store/records/GameHelperData.h"
#include "store/records/GameLogicData.h"

namespace {

// The base length of a run. GetBoostDuration adds the treasure seconds and, for speed and attack,
// the stored extension.
constexpr int kRunSeconds = 300;
constexpr int kCoolSeconds = 60;
constexpr int kDungeonHPCoolSeconds = 180;
// From this stage on the speed and attack boosts are paid with a rewarded video.
constexpr int kVideoFromStage = 30;
constexpr int kDimmed = 127;
constexpr int kFull = 255;
// Placement of every rewarded video.
constexpr int kVideoPlacement = 2;

// Only cool-down countdowns use this colour. A running boost also shows a bare time, so the colour
// is what tells the two apart.
BoostLabel Red(std::string text) {
    return BoostLabel{std::move(text), 250, 10, 10};
}

// One timed boost: its saved fields, what lengthens its run, its idle button text.
struct TimedBoost {
    // The members here are pointers to fields of GameLogicData, not values. d.*t.elapsed reads or
    // writes the field this row names in the record d, which lets one function serve all three
    // boosts.
    int GameLogicData::*elapsed;      // seconds of the run
    int GameLogicData::*elapsedCool;  // seconds of the cool-down
    // True means the boost is not available, despite the field's name. bEnableDungeonHP has the
    // opposite sense: there true means ready.
    bool GameLogicData::*cooling;     // cooling down ("bEnableGame...")
    bool GameLogicData::*active;      // running ("bGame...")
    const char* durationTreasure;     // whole seconds added to the run
    // Null for auto, so it has to be tested before it is followed.
    int GameLogicData::*extension;    // the shop's extension, spent when the run ends; or none
    const char* nameKey;
    const char* nameFallback;
};

// Indexed by BOOST_TYPE; the dungeon HP boost has no run and keeps its own code.
constexpr TimedBoost kBoosts[] = {
    {&GameLogicData::nDoubleTime, &GameLogicData::nDoubleCoolTime,
     &GameLogicData::bEnableGameDouble, &GameLogicData::bGameDouble, "SPEED_TIME",
     &GameLogicData::Speed48, "double_buff", "Speed 2x"},
    {&GameLogicData::nAutoTime, &GameLogicData::nAutoCoolTime, &GameLogicData::bEnableGameAuto,
     &GameLogicData::bGameAuto, "AUTO_TIME", nullptr, "auto", "Auto"},
    {&GameLogicData::nBuffTime, &GameLogicData::nBuffCoolTime, &GameLogicData::bEnableGameBuff,
     &GameLogicData::bGameBuff, "ATK_BUFF_TIME", &GameLogicData::Buff48, "atk_buff", "Atk 1.5x"},
};
// This checks the number of rows, not their order. Two swapped rows would still compile and make
// one boost drive the other's fields.
static_assert(std::size(kBoosts) == BOOST_DUNGEON_HP,
              "one row per timed boost, in BOOST_TYPE order");

// Guards every index into kBoosts that comes from an arbitrary boost value. Where it returns
// false, the callers either take the dungeon HP path or do nothing.
bool IsTimed(BOOST_TYPE boost) {
    return boost >= BOOST_SPEED && boost < BOOST_DUNGEON_HP;
}

int TreasureSeconds(const char* type) {
    // Treasure durations count in whole seconds.
    return static_cast<int>(TreasureManager::getInstance()->GetTreasureVal(type));
}

void PlayEffect(const char* file) {
    QuillCommon::getInstance()->PlayEffect(file);
}

void Notice(const std::string& key, const std::string& fallback) {
    GameHelper::getInstance()->NotifyPopup(Ports::PlayLayer(), RuleText::Local(key, fallback),
                                           true);
}

BoostColumn& Buttons() {
    return Ports::Boosts().Get();
}

}  // namespace

// ---- durations and state ----

int GameLogicManager::GetBoostDuration(BOOST_TYPE boost) {
    if (!IsTimed(boost)) {
        return 0;
    }
    // Worked out afresh on each call, so a treasure gained during a run lengthens that run. With
    // 20 treasure seconds and an extension of 3600, the run is 300 + 20 + 3600 = 3920 seconds.
    const TimedBoost& t = kBoosts[boost];
    // The extension is a stored number: at the 32-bit limit the run is as long as it can be.
    return SaturatingAdd(kRunSeconds + TreasureSeconds(t.durationTreasure),
                         t.extension != nullptr ? record_.get()->*t.extension : 0);
}
int GameLogicManager::GetGameDoubleDuration() {
    return GetBoostDuration(BOOST_SPEED);
}
int GameLogicManager::GetGameAutoDuration() {
    return GetBoostDuration(BOOST_AUTO);
}
int GameLogicManager::GetGameBuffDuration() {
    return GetBoostDuration(BOOST_ATTACK);
}

// Only the cool-down counts here: a timed boost that is running still reports as enabled. Code
// that must not restart a run has to test the active flag as well.
bool GameLogicManager::IsBoostEnable(BOOST_TYPE boost) {
    if (!IsTimed(boost)) {
        return record_->bEnableDungeonHP;
    }
    return !(record_.get()->*kBoosts[boost].cooling);
}
bool GameLogicManager::IsGameDoubleEnable() {
    return IsBoostEnable(BOOST_SPEED);
}
bool GameLogicManager::IsGameAutoEnable() {
    return IsBoostEnable(BOOST_AUTO);
}
bool GameLogicManager::IsGameBuffEnable() {
    return IsBoostEnable(BOOST_ATTACK);
}
bool GameLogicManager::IsDungeonHPEnable() {
    return IsBoostEnable(BOOST_DUNGEON_HP);
}

// ---- buttons ----

bool GameLogicManager::TouchSpeedOrAttack(BOOST_TYPE boost) {
    // Returns true only when the caller should start the boost at once. On the video path it
    // returns false even though the video was requested, because the grant handed to ShowVideoAd
    // stands for the boost instead. Pass only speed or attack: the row is indexed without a range
    // check, and any value but speed would ask for the attack grant.
    GameHelper* helper = GameHelper::getInstance();
    const TimedBoost& t = kBoosts[boost];
    // With no popup open at this point, the notices further down are not refused for that reason.
    if (helper->bVideoShowing || helper->bPopupOpen || BoostsSuspended() ||
        record_.get()->*t.cooling || record_.get()->*t.active) {
        return false;
    }
    // Stage 29 still starts the boost directly; stage 30 is the first to ask for a video.
    if (record_->nNowStage >= kVideoFromStage) {
        AdDisplay& ads = Ports::Ads().Get();
        // Tested before PauseBackGround, so the background is not paused when there is no video to
        // show.
        if (!ads.HasVideoAd()) {
            PlayEffect("popup.mp3");
            Notice("ad_error", "error");
            return false;
        }
        PlayEffect("BtnTouch.mp3");
        QuillCommon::getInstance()->PauseBackGround();
        ads.ShowVideoAd(kVideoPlacement,
                        boost == BOOST_SPEED ? VIDEO_GRANT_GAME_DOUBLE : VIDEO_GRANT_GAME_BUFF);
        return false;
    }
    PlayEffect("BtnTouch.mp3");
    GameHelperData* settings = helper->GetData();
    // The flag makes this notice appear once. The boost still starts behind it, since the function
    // goes on to return true.
    if (settings != nullptr && !settings->bAF) {
        Notice("ad_free", "ad_free");
        settings->bAF = true;
    }
    return true;
}

void GameLogicManager::TouchGameDouble() {
    if (TouchSpeedOrAttack(BOOST_SPEED)) {
        StartGameDouble();
    }
}

void GameLogicManager::TouchGameBuff() {
    if (TouchSpeedOrAttack(BOOST_ATTACK)) {
        StartGameBuff();
    }
}

void GameLogicManager::TouchGameAuto() {
    GameHelper* helper = GameHelper::getInstance();
    // bEnableGameAuto is set while auto cools down, so it blocks the touch just as a current run
    // does. Auto has no stage test and never asks for a video.
    if (helper->bPopupOpen || BoostsSuspended() || record_->bEnableGameAuto || record_->bGameAuto) {
        return;
    }
    StartGameAuto();
    GameHelperData* settings = helper->GetData();
    if (settings != nullptr && !settings->bAFG) {
        PlayEffect("popup.mp3");
        Notice("auto_guide", "auto_guide");
        settings->bAFG = true;
    } else {
        PlayEffect("BtnTouch.mp3");
    }
}

void GameLogicManager::TouchDungeonHP() {
    GameHelper* helper = GameHelper::getInstance();
    // Starts nothing itself. The heal and its cool-down are in StartDungeonHP, and a video is
    // requested at every stage.
    if (helper->bPopupOpen || helper->bVideoShowing || BoostsSuspended() || !IsDungeonHPEnable()) {
        return;
    }
    AdDisplay& ads = Ports::Ads().Get();
    if (!ads.HasVideoAd()) {
        PlayEffect("popup.mp3");
        Notice("ad_error", "error");
        return;
    }
    QuillCommon::getInstance()->PauseBackGround();
    ads.ShowVideoAd(kVideoPlacement, VIDEO_GRANT_DUNGEON_HP);
}

// ---- starting and ending a run ----

void GameLogicManager::StartBoost(BOOST_TYPE boost) {
    if (!IsTimed(boost)) {
        StartDungeonHP();
        return;
    }
    const TimedBoost& t = kBoosts[boost];
    GameLogicData& d = *record_;
    // Clearing both clocks and the cooling flag means a start replaces whatever state was there,
    // so a boost is never running and cooling at once. Nothing here checks availability; the touch
    // handlers do that beforehand.
    d.*t.elapsed = 0;
    d.*t.elapsedCool = 0;
    d.*t.cooling = false;
    d.*t.active = true;
    // The button stays dimmed through the run and the cool-down after it, until CheckBoostCoolTime
    // restores it.
    Buttons().SetOpacity(boost, kDimmed);
    // Called after the flags are written, so whatever it triggers sees the boost as already
    // running.
    BoostRunChanged(boost, true);
}

void GameLogicManager::BoostRunChanged(BOOST_TYPE boost, bool running) {
    // Runs at both the start and the end of a run. Speed makes the same call for both, auto
    // switches its touching on or off, and attack needs no action.
    switch (boost) {
        case BOOST_SPEED:
            // The companions' strike timers follow the game speed.
            SkillManager::getInstance()->SetFriendBattle();
            break;
        case BOOST_AUTO:
            if (running) {
                Ports::Play().Get().StartAutoTouch();
            } else {
                Ports::Play().Get().StopAutoTouch();
            }
            break;
        default:
            break;
    }
}

void GameLogicManager::StartGameDouble() {
    StartBoost(BOOST_SPEED);
}
void GameLogicManager::StartGameAuto() {
    StartBoost(BOOST_AUTO);
}
void GameLogicManager::StartGameBuff() {
    StartBoost(BOOST_ATTACK);
}

void GameLogicManager::StartDungeonHP() {
    record_->nDungeonHpCoolTime = 0;
    record_->bEnableDungeonHP = false;
    // Heals a tenth of the maximum without passing it. With a maximum of 500, 300 becomes 350,
    // while 480 becomes 500 rather than 530.
    myHP = std::min(myHP + myHPMax * 0.1, myHPMax);
    Ports::Battle().Get().UpdateMyHP();
    Buttons().SetOpacity(BOOST_DUNGEON_HP, kDimmed);
    GameHelper* helper = GameHelper::getInstance();
    helper->ToastClose();
    helper->ToastPopup(Ports::PlayLayer(), RuleText::Local("hp10", "hp10"), 2.0f);
}

// ---- one second ----

void GameLogicManager::CheckBoostTime(BOOST_TYPE boost) {
    if (!IsTimed(boost) || !boostBtnExists[boost]) {
        return;
    }
    const TimedBoost& t = kBoosts[boost];
    GameLogicData& d = *record_;
    if (!(d.*t.active)) {
        return;
    }
    d.*t.elapsed = SaturatingAdd(d.*t.elapsed, 1);
    // Uses >= because the duration is recomputed each second and may fall below the time already
    // elapsed. At a duration of 300, the 300th tick ends the run.
    if (d.*t.elapsed >= GetBoostDuration(boost)) {
        d.*t.active = false;
        // The cool-down clock needs no reset here: StartBoost set it to zero and
        // CheckBoostCoolTime leaves it alone during the run.
        d.*t.cooling = true;
        if (t.extension != nullptr) {
            // Spent only after the comparison above, which includes it. The next run is back to
            // the base plus treasure time.
            d.*t.extension = 0;
        }
        BoostRunChanged(boost, false);
    }
}

void GameLogicManager::CheckBoostCoolTime(BOOST_TYPE boost) {
    if (!boostBtnExists[boost]) {
        return;
    }
    GameLogicData& d = *record_;
    // The dungeon HP boost has no run to wait for, so its single flag decides whether the clock
    // moves. The 180th tick makes it ready again.
    if (!IsTimed(boost)) {
        if (d.bEnableDungeonHP) {
            return;
        }
        d.nDungeonHpCoolTime = SaturatingAdd(d.nDungeonHpCoolTime, 1);
        if (d.nDungeonHpCoolTime >= kDungeonHPCoolSeconds) {
            d.bEnableDungeonHP = true;
            Buttons().SetOpacity(BOOST_DUNGEON_HP, kFull);
        }
        return;
    }
    const TimedBoost& t = kBoosts[boost];
    // Counts only between the end of a run and the moment the boost is ready again.
    if (d.*t.active || !(d.*t.cooling)) {
        return;
    }
    d.*t.elapsedCool = SaturatingAdd(d.*t.elapsedCool, 1);
    if (d.*t.elapsedCool >= kCoolSeconds) {
        d.*t.cooling = false;
        Buttons().SetOpacity(boost, kFull);
    }
}

void GameLogicManager::CheckGameDoubleTime() {
    CheckBoostTime(BOOST_SPEED);
}
void GameLogicManager::CheckGameAutoTime() {
    CheckBoostTime(BOOST_AUTO);
}
void GameLogicManager::CheckGameBuffTime() {
    CheckBoostTime(BOOST_ATTACK);
}
void GameLogicManager::CheckGameDoubleCoolTime() {
    CheckBoostCoolTime(BOOST_SPEED);
}
void GameLogicManager::CheckGameAutoCoolTime() {
    CheckBoostCoolTime(BOOST_AUTO);
}
void GameLogicManager::CheckGameBuffCoolTime() {
    CheckBoostCoolTime(BOOST_ATTACK);
}
void GameLogicManager::CheckDungeonHPCoolTime() {
    CheckBoostCoolTime(BOOST_DUNGEON_HP);
}

void GameLogicManager::AdvanceBoosts() {
    for (BOOST_TYPE boost : {BOOST_SPEED, BOOST_AUTO, BOOST_ATTACK}) {
        // The cool-down is checked before the run. In the other order, the tick that ends a run
        // would also count as the first second of its cool-down, making it one second short.
        CheckBoostCoolTime(boost);
        CheckBoostTime(boost);
    }
    // Outside a dungeon this cool-down stands still and resumes from the same count.
    if (dungeonActive) {
        CheckBoostCoolTime(BOOST_DUNGEON_HP);
    }
    // Last, so the labels show the counts this tick has just produced.
    CheckTimerString();
}

// ---- texts ----

BoostLabel GameLogicManager::GetBoostLabel(BOOST_TYPE boost) {
    return Label(boost, nullptr);
}

// nameRead is an optional cache for the idle name. CheckTimerString passes one per button, so the
// text is not looked up every second; GetBoostLabel passes null and looks it up each time.
BoostLabel GameLogicManager::Label(BOOST_TYPE boost, std::string* nameRead) {
    const GameLogicData& d = *record_;
    if (!IsTimed(boost)) {
        if (d.bEnableDungeonHP) {
            return BoostLabel{"HP 10% UP"};
        }
        const int left = SaturatingSubtract(kDungeonHPCoolSeconds, d.nDungeonHpCoolTime);
        // More than the full cool-down can only be left if the stored count is negative; that is
        // shown as zero. The timed cool-downs below do the same.
        return Red(QuillCommon::GetTimeStr(left <= kDungeonHPCoolSeconds ? left : 0));
    }
    const TimedBoost& t = kBoosts[boost];
    if (d.*t.active) {
        // After 45 seconds of a 300 second run, this shows 255 seconds left. The floor at zero
        // covers a duration that shrank below the elapsed time before the next tick ends the run.
        return BoostLabel{QuillCommon::GetTimeStr(
            std::max(0, SaturatingSubtract(GetBoostDuration(boost), d.*t.elapsed)))};
    }
    if (d.*t.cooling) {
        const int left = SaturatingSubtract(kCoolSeconds, d.*t.elapsedCool);
        return Red(QuillCommon::GetTimeStr(left <= kCoolSeconds ? left : 0));
    }
    if (nameRead == nullptr) {
        return BoostLabel{RuleText::Local(t.nameKey, t.nameFallback)};
    }
    // Empty means not read yet. ShowBoostBtn clears the entry, so a rebuilt button reads its name
    // again.
    if (nameRead->empty()) {
        *nameRead = RuleText::Local(t.nameKey, t.nameFallback);
    }
    return BoostLabel{*nameRead};
}

std::string GameLogicManager::GetGameDoubleString() {
    return GetBoostLabel(BOOST_SPEED).text;
}
std::string GameLogicManager::GetGameAutoString() {
    return GetBoostLabel(BOOST_AUTO).text;
}
std::string GameLogicManager::GetGameBuffString() {
    return GetBoostLabel(BOOST_ATTACK).text;
}
std::string GameLogicManager::GetDungeonHPString() {
    return GetBoostLabel(BOOST_DUNGEON_HP).text;
}

void GameLogicManager::CheckTimerString() {
    for (BOOST_TYPE boost : {BOOST_SPEED, BOOST_AUTO, BOOST_ATTACK, BOOST_DUNGEON_HP}) {
        if (boostBtnExists[boost]) {
            Buttons().SetLabel(boost, Label(boost, &buttonNames_[boost]));
        }
    }
}

// ---- building the buttons ----

void GameLogicManager::ShowBoostBtn(BOOST_TYPE boost, engine::Node* holder) {
    // Built before it is marked as existing, because that mark lets the tick set its label and
    // advance its clocks.
    Buttons().Build(boost, holder);
    boostBtnExists[boost] = true;
    buttonNames_[boost].clear();
    // Rebuilt dimmed while running (or, for the dungeon HP boost, while cooling down).
    const bool dimmed =
        IsTimed(boost) ? record_.get()->*kBoosts[boost].active : !record_->bEnableDungeonHP;
    if (dimmed) {
        Buttons().SetOpacity(boost, kDimmed);
    }
}

void GameLogicManager::ShowGameDoubleBtn(engine::Node* holder) {
    ShowBoostBtn(BOOST_SPEED, holder);
}
void GameLogicManager::ShowGameAutoBtn(engine::Node* holder) {
    ShowBoostBtn(BOOST_AUTO, holder);
}
void GameLogicManager::ShowGameBuffBtn(engine::Node* holder) {
    ShowBoostBtn(BOOST_ATTACK, holder);
}
void GameLogicManager::ShowDungeonHPBtn(engine::Node* holder) {
    ShowBoostBtn(BOOST_DUNGEON_HP, holder);
}
