/*
 * Advances the game by one second per call. OneSecond runs each manager and port in a fixed
 * sequence, leaving early when there is no stage record or while a video is showing.
 * RunOfflineSimulation turns a pending request into a result flag on GameHelper, which
 * PlaySceneSecond consumes later in the same beat if the play scene is installed. The singletons
 * and GameHelper's flags carry the state; nothing is kept here.
 */
#include "logic/Heartbeat.h"

#include "common/QuillCommon.h"
#include "logic/CoolTimeManager.h"
#include "logic/GameHelper.h"
#include "logic/GameLogicManager.h"
#include "logic/QuestManager.h"
#include "logic/ScreenPorts.h"
#include "logic/ShopManager.h"
#include "logic/SkillManager.h"
#include "logic/TreasureManager.h"
#include "store/records/GameHelperData.h"
#include "store/records/GameLogicData.h"

namespace {

// The stage at which each side mode opens, with its notice.
constexpr int kRaceWarOpensAtStage = 30;
constexpr int kDungeonOpensAtStage = 60;

// Step 7: what the heartbeat does on the play scene.
void PlaySceneSecond(GameHelper& helper, GameLogicManager& logic, GameLogicData& stage) {
    GameHelperData* settings = helper.GetData();
    PlayScreen& play = Ports::Play().Get();
    logic.CheckHotTimeReward();
    play.CheckInfoAreaForEnable();
    // While a scene reload is pending the flag stays set, so the inbox waits for a later beat, and
    // the notices below may still run.
    if (helper.bOfflineReward && !logic.sceneReloadPending) {
        // Cleared whether or not the inbox could open: a blocked opening is not retried, the
        // entries wait in the inbox.
        play.ShowRewardList(2);
        helper.bOfflineReward = false;
    } else if (!helper.bPopupOpen && settings != nullptr) {
        // At most one notice opens per beat. With both flags clear at stage 75, race war comes
        // first and the dungeon follows on a later beat with no popup open.
        if (!settings->bRG && stage.nNowStage >= kRaceWarOpensAtStage) {
            play.RaceWarFirstOpen();
            settings->bRG = true;
        } else if (!settings->bDG && stage.nNowStage >= kDungeonOpensAtStage) {
            play.DungeonFirstOpen();
            settings->bDG = true;
        }
    }
    if (stage.bGameAuto) {
        play.CheckAutoUpgradeAndUp();
    }
}

}  // namespace

namespace Heartbeat {

bool RunOfflineSimulation() {
    GameHelper* helper = GameHelper::getInstance();
    if (!helper->bOfflineRewardCheck) {
        return false;
    }
    // The answer overwrites bOfflineReward, so a false one also withdraws an earlier result not
    // yet shown.
    helper->bOfflineReward = GameLogicManager::getInstance()->CalReward();
    helper->bOfflineRewardCheck = false;
    return true;
}

void OneSecond() {
    GameHelper* helper = GameHelper::getInstance();
    GameLogicManager* logic = GameLogicManager::getInstance();
    GameLogicData* stage = logic->GetData();
    if (stage == nullptr) {
        return;  // before the first InitSetting there is nothing to advance
    }
    BattleModes& modes = Ports::BattleRules().Get();
    AdDisplay& ads = Ports::Ads().Get();

    // Without the port check, the share result would be fetched and handed to a port that does
    // nothing.
    if (helper->bShareWait && Ports::BattleRules().IsInstalled()) {
        modes.ShareResult(QuillCommon::getInstance()->GetShareResult());
    }
    // Runs before the bVideoShowing return, so this poll still happens while a video is up.
    ads.CheckVideoReward();
    // A fixed step of one second, not measured time: calling OneSecond more often speeds up the
    // cool-times.
    CoolTimeManager::getInstance()->ControllCoolTime(1.0f);
    modes.RaceWarEnterCoolTimeUpdate();
    helper->CheckGoogleLoginDoingStatus();
    if (helper->bVideoShowing) {
        return;
    }

    CoolTimeManager::getInstance()->CountPlaySecond();
    RunOfflineSimulation();
    const bool playSceneUp = Ports::Play().IsInstalled();
    if (playSceneUp) {
        PlaySceneSecond(*helper, *logic, *stage);
    }

    QuestManager::getInstance()->CheckBtnEnable();
    TreasureManager::getInstance()->CheckBtnEnable();
    SkillManager::getInstance()->CheckBtnEnable();
    if (playSceneUp && (!logic->battleMode || logic->dungeonActive)) {
        logic->AdvanceBoosts();
    }

    ShopManager::getInstance()->UpdateTimerForReward();
    ads.CheckOfferWallNative();
    ads.CheckOfferWallNative2();
}

}  // namespace Heartbeat
