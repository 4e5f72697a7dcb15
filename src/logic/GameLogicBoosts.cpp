// The timed boosts of GameLogicManager: speed, auto and attack (a run, then a 60 s cool-down)
// and the dungeon HP boost (an instant heal, then a 180 s cool-down). Their clocks count seconds
// of play: the top bar's one-second tick advances them, and only while their button exists.
#include <algorithm>

#include "common/QuillCommon.h"
#include "logic/GameLogicManager.h"
#include "logic/RuleText.h"
#include "logic/SkillManager.h"
#include "logic/TreasureManager.h"
#include "services/AdManager.h"
#include "services/GameHelper.h"
#include "store/records/GameHelperData.h"
#include "store/records/GameLogicData.h"

namespace {

constexpr int kRunSeconds = 300;
constexpr int kCoolSeconds = 60;
constexpr int kDungeonHPCoolSeconds = 180;
// From this stage on the speed and attack boosts are paid with a rewarded video.
constexpr int kVideoFromStage = 30;
constexpr int kDimmed = 127;
constexpr int kFull = 255;
// Placement of every rewarded video.
constexpr int kVideoPlacement = 2;

BoostLabel Red(std::string text) {
    return BoostLabel{std::move(text), 250, 10, 10};
}

// The saved fields of one of the three timed boosts.
struct Boost {
    int& elapsed;
    int& elapsedCool;
    bool& cooling;
    bool& active;
};

Boost Fields(GameLogicData& d, BOOST_TYPE boost) {
    switch (boost) {
        case BOOST_SPEED:
            return {d.nDoubleTime, d.nDoubleCoolTime, d.bEnableGameDouble, d.bGameDouble};
        case BOOST_AUTO:
            return {d.nAutoTime, d.nAutoCoolTime, d.bEnableGameAuto, d.bGameAuto};
        default:
            return {d.nBuffTime, d.nBuffCoolTime, d.bEnableGameBuff, d.bGameBuff};
    }
}

int TreasureSeconds(const char* type) {
    // Treasure durations count in whole seconds.
    return static_cast<int>(TreasureManager::getInstance()->GetTreasureVal(type));
}

void PlayEffect(const char* file) {
    QuillCommon::getInstance()->PlayEffect(file);
}

void Notice(const std::string& key, const std::string& fallback) {
    GameHelper* helper = GameHelper::getInstance();
    helper->NotifyPopup(helper->gameScene, RuleText::Local(key, fallback), true);
}

}  // namespace

// ---- durations and state ----

int GameLogicManager::GetGameDoubleDuration() {
    return kRunSeconds + TreasureSeconds("SPEED_TIME") + record_->Speed48;
}

int GameLogicManager::GetGameAutoDuration() {
    return kRunSeconds + TreasureSeconds("AUTO_TIME");
}

int GameLogicManager::GetGameBuffDuration() {
    return kRunSeconds + TreasureSeconds("ATK_BUFF_TIME") + record_->Buff48;
}

bool GameLogicManager::IsGameDoubleEnable() {
    return !record_->bEnableGameDouble;
}
bool GameLogicManager::IsGameAutoEnable() {
    return !record_->bEnableGameAuto;
}
bool GameLogicManager::IsGameBuffEnable() {
    return !record_->bEnableGameBuff;
}
bool GameLogicManager::IsDungeonHPEnable() {
    return record_->bEnableDungeonHP;
}

// ---- buttons ----

bool GameLogicManager::TouchSpeedOrAttack(BOOST_TYPE boost) {
    GameHelper* helper = GameHelper::getInstance();
    Boost b = Fields(*record_, boost);
    if (helper->bVideoShowing || helper->bPopupOpen || IsFriendBattleRunning() || b.cooling ||
        b.active) {
        return false;
    }
    if (record_->nNowStage >= kVideoFromStage) {
        AdManager* ads = AdManager::getInstance();
        if (!ads->HasVideoAd()) {
            PlayEffect("popup.mp3");
            Notice("ad_error", "error");
            return false;
        }
        PlayEffect("BtnTouch.mp3");
        QuillCommon::getInstance()->PauseBackGround();
        ads->ShowVideoAd(kVideoPlacement);
        (boost == BOOST_SPEED ? ads->bPendingGameDouble : ads->bPendingGameBuff) = true;
        return false;
    }
    PlayEffect("BtnTouch.mp3");
    GameHelperData* settings = helper->GetData();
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
    if (helper->bPopupOpen || IsFriendBattleRunning() || record_->bEnableGameAuto ||
        record_->bGameAuto) {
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
    if (helper->bPopupOpen || helper->bVideoShowing || IsFriendBattleRunning() ||
        !IsDungeonHPEnable()) {
        return;
    }
    AdManager* ads = AdManager::getInstance();
    if (!ads->HasVideoAd()) {
        PlayEffect("popup.mp3");
        Notice("ad_error", "error");
        return;
    }
    QuillCommon::getInstance()->PauseBackGround();
    ads->ShowVideoAd(kVideoPlacement);
    ads->bPendingDungeonHP = true;
}

// ---- starting ----

void GameLogicManager::StartGameDouble() {
    Boost b = Fields(*record_, BOOST_SPEED);
    b.elapsed = 0;
    b.elapsedCool = 0;
    b.cooling = false;
    b.active = true;
    Buttons().SetOpacity(BOOST_SPEED, kDimmed);
    // The companions' strike timers follow the game speed.
    SkillManager::getInstance()->SetFriendBattle();
}

void GameLogicManager::StartGameAuto() {
    Boost b = Fields(*record_, BOOST_AUTO);
    b.elapsed = 0;
    b.elapsedCool = 0;
    b.cooling = false;
    b.active = true;
    Buttons().SetOpacity(BOOST_AUTO, kDimmed);
    if (GameHelper::getInstance()->gameScene != nullptr) {
        Scene().StartAutoTouch();
    }
}

void GameLogicManager::StartGameBuff() {
    Boost b = Fields(*record_, BOOST_ATTACK);
    b.elapsed = 0;
    b.elapsedCool = 0;
    b.cooling = false;
    b.active = true;
    Buttons().SetOpacity(BOOST_ATTACK, kDimmed);
}

void GameLogicManager::StartDungeonHP() {
    record_->nDungeonHpCoolTime = 0;
    record_->bEnableDungeonHP = false;
    myHP = std::min(myHP + myHPMax * 0.1, myHPMax);
    Scene().UpdateMyHP();
    Buttons().SetOpacity(BOOST_DUNGEON_HP, kDimmed);
    GameHelper* helper = GameHelper::getInstance();
    helper->ToastClose();
    helper->ToastPopup(helper->gameScene, RuleText::Local("hp10", "hp10"), 2.0f);
}

// ---- one second ----

void GameLogicManager::CheckGameDoubleTime() {
    Boost b = Fields(*record_, BOOST_SPEED);
    if (!doubleBtnExists || !b.active) {
        return;
    }
    b.elapsed += 1;
    if (b.elapsed >= GetGameDoubleDuration()) {
        b.active = false;
        b.cooling = true;
        record_->Speed48 = 0;
        SkillManager::getInstance()->SetFriendBattle();
    }
}

void GameLogicManager::CheckGameAutoTime() {
    Boost b = Fields(*record_, BOOST_AUTO);
    if (!autoBtnExists || !b.active) {
        return;
    }
    b.elapsed += 1;
    if (b.elapsed >= GetGameAutoDuration()) {
        b.active = false;
        b.cooling = true;
        Scene().StopAutoTouch();
    }
}

void GameLogicManager::CheckGameBuffTime() {
    Boost b = Fields(*record_, BOOST_ATTACK);
    if (!buffBtnExists || !b.active) {
        return;
    }
    b.elapsed += 1;
    if (b.elapsed >= GetGameBuffDuration()) {
        b.active = false;
        b.cooling = true;
        record_->Buff48 = 0;
    }
}

namespace {
// One second of a cool-down; true when it ended now.
bool CoolOneSecond(Boost b, bool buttonExists) {
    if (!buttonExists || b.active || !b.cooling) {
        return false;
    }
    b.elapsedCool += 1;
    if (b.elapsedCool >= kCoolSeconds) {
        b.cooling = false;
        return true;
    }
    return false;
}
}  // namespace

void GameLogicManager::CheckGameDoubleCoolTime() {
    if (CoolOneSecond(Fields(*record_, BOOST_SPEED), doubleBtnExists)) {
        Buttons().SetOpacity(BOOST_SPEED, kFull);
    }
}

void GameLogicManager::CheckGameAutoCoolTime() {
    if (CoolOneSecond(Fields(*record_, BOOST_AUTO), autoBtnExists)) {
        Buttons().SetOpacity(BOOST_AUTO, kFull);
    }
}

void GameLogicManager::CheckGameBuffCoolTime() {
    if (CoolOneSecond(Fields(*record_, BOOST_ATTACK), buffBtnExists)) {
        Buttons().SetOpacity(BOOST_ATTACK, kFull);
    }
}

void GameLogicManager::CheckDungeonHPCoolTime() {
    if (!dungeonHPBtnExists || record_->bEnableDungeonHP) {
        return;
    }
    record_->nDungeonHpCoolTime += 1;
    if (record_->nDungeonHpCoolTime >= kDungeonHPCoolSeconds) {
        record_->bEnableDungeonHP = true;
        Buttons().SetOpacity(BOOST_DUNGEON_HP, kFull);
    }
}

// ---- texts ----

BoostLabel GameLogicManager::GetBoostLabel(BOOST_TYPE boost) {
    if (boost == BOOST_DUNGEON_HP) {
        if (record_->bEnableDungeonHP) {
            return BoostLabel{"HP 10% UP"};
        }
        const int left = kDungeonHPCoolSeconds - record_->nDungeonHpCoolTime;
        return Red(QuillCommon::GetTimeStr(left <= kDungeonHPCoolSeconds ? left : 0));
    }
    Boost b = Fields(*record_, boost);
    if (b.active) {
        const int duration = boost == BOOST_SPEED  ? GetGameDoubleDuration()
                             : boost == BOOST_AUTO ? GetGameAutoDuration()
                                                   : GetGameBuffDuration();
        return BoostLabel{QuillCommon::GetTimeStr(std::max(0, duration - b.elapsed))};
    }
    if (b.cooling) {
        const int left = kCoolSeconds - b.elapsedCool;
        return Red(QuillCommon::GetTimeStr(left <= kCoolSeconds ? left : 0));
    }
    switch (boost) {
        case BOOST_SPEED:
            return BoostLabel{RuleText::Local("double_buff", "Speed 2x")};
        case BOOST_AUTO:
            return BoostLabel{RuleText::Local("auto", "Auto")};
        default:
            return BoostLabel{RuleText::Local("atk_buff", "Atk 1.5x")};
    }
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
    const std::pair<BOOST_TYPE, bool> buttons[] = {{BOOST_SPEED, doubleBtnExists},
                                                   {BOOST_AUTO, autoBtnExists},
                                                   {BOOST_ATTACK, buffBtnExists},
                                                   {BOOST_DUNGEON_HP, dungeonHPBtnExists}};
    for (const auto& [boost, exists] : buttons) {
        if (exists) {
            Buttons().SetLabel(boost, GetBoostLabel(boost));
        }
    }
}

// ---- building the buttons ----

void GameLogicManager::ShowGameDoubleBtn(engine::Node* holder) {
    Buttons().Build(BOOST_SPEED, holder);
    doubleBtnHolder = holder;
    doubleBtnExists = true;
    if (record_->bGameDouble) {
        Buttons().SetOpacity(BOOST_SPEED, kDimmed);
    }
}

void GameLogicManager::ShowGameAutoBtn(engine::Node* holder) {
    Buttons().Build(BOOST_AUTO, holder);
    autoBtnHolder = holder;
    autoBtnExists = true;
    if (record_->bGameAuto) {
        Buttons().SetOpacity(BOOST_AUTO, kDimmed);
    }
}

void GameLogicManager::ShowGameBuffBtn(engine::Node* holder) {
    Buttons().Build(BOOST_ATTACK, holder);
    buffBtnHolder = holder;
    buffBtnExists = true;
    if (record_->bGameBuff) {
        Buttons().SetOpacity(BOOST_ATTACK, kDimmed);
    }
}

void GameLogicManager::ShowDungeonHPBtn(engine::Node* holder) {
    Buttons().Build(BOOST_DUNGEON_HP, holder);
    dungeonHPBtnHolder = holder;
    dungeonHPBtnExists = true;
    if (!record_->bEnableDungeonHP) {
        Buttons().SetOpacity(BOOST_DUNGEON_HP, kDimmed);
    }
}
