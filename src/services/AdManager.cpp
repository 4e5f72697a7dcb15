/*
 * Passes the game's advertisement requests to the host as named calls with text arguments and
 * answers, and turns finished videos and offer-wall texts into rewards. Starting a video raises
 * GameHelper's bVideoShowing and marks a grant as pending; CheckVideoReward then polls the host
 * until the video has ended and pays what is pending. Each offer wall runs a cycle of its own:
 * read a credit, pay it, initialise the wall again. Calls for middle and full-screen
 * advertisements pass through AdsShown, which also refuses them while there is no record.
 */
#include "services/AdManager.h"

#include <charconv>
#include <string>

#include "common/QuillCommon.h"
#include "engine/MessageBox.h"
#include "host/Host.h"
#include "logic/GameCounters.h"
#include "logic/GameHelper.h"
#include "logic/GameLogicManager.h"
#include "logic/RuleText.h"
#include "logic/ShopManager.h"
#include "store/records/AdData.h"

// Created on first use and never deleted, so the port installed by the constructor stays in place.
AdManager* AdManager::getInstance() {
    static AdManager* instance = new AdManager();
    return instance;
}

AdManager::AdManager() : port_(Ports::Ads().Install(*this)) {}
AdManager::~AdManager() = default;

// Null until ReplaceData has handed over a record. The manager keeps ownership.
AdData* AdManager::GetData() {
    return record_.get();
}

// The previous record is destroyed here, so a pointer taken from GetData earlier must not be used
// afterwards.
void AdManager::ReplaceData(std::unique_ptr<AdData> record) {
    record_ = std::move(record);
}

// The flag for a playing video belongs to GameHelper and is cleared by its own ResetTransient.
void AdManager::ResetTransient() {
    bFullAdForGame = false;
    bVideoReward = false;
    bVideoFinish = false;
    nVideoCnt = 0;
    bPendingGameDouble = false;
    bPendingGameBuff = false;
    bPendingRewardVideo = false;
    bPendingDungeonHP = false;
    bPendingBattleRetry = false;
    bPendingDungeonGem = false;
    bOfferWall = false;
    strOfferWallResult = "nothing_data";
    bOfferWall2 = false;
    strOfferWallResult2 = "nothing_data";
}

void AdManager::SetAd() {
    InitAd();
}

void AdManager::InitAd() {
    if (bInitAd) {
        return;
    }
    bInitAd = true;
    HostCall("InitAd", {}, "");
}

// Any answer other than "1" counts as no video.
bool AdManager::HasVideoAd() {
    return HostCall("HasVideoAd", {}, "0") == "1";
}

// Without a record, placement 0 still starts the video, unlike AdsShown, which takes a missing
// record as advertisements off.
void AdManager::ShowVideoAd(int placement) {
    if (placement == 0 && record_ && !record_->Ad_Show_Ok) {
        return;
    }
    bVideoFinish = false;
    ++nVideoCnt;
    GameHelper::getInstance()->bVideoShowing = true;
    HostCall("ShowVideoAd", {std::to_string(placement)}, "");
}

// A grant is a flag and not a count: asking for the same one twice before a payment pays it once.
void AdManager::ShowVideoAd(int placement, VIDEO_GRANT grant) {
    ShowVideoAd(placement);
    switch (grant) {
        case VIDEO_GRANT_GAME_DOUBLE:
            bPendingGameDouble = true;
            break;
        case VIDEO_GRANT_GAME_BUFF:
            bPendingGameBuff = true;
            break;
        case VIDEO_GRANT_REWARD_VIDEO:
            bPendingRewardVideo = true;
            break;
        case VIDEO_GRANT_DUNGEON_HP:
            bPendingDungeonHP = true;
            break;
        case VIDEO_GRANT_BATTLE_RETRY:
            bPendingBattleRetry = true;
            break;
        case VIDEO_GRANT_DUNGEON_GEM:
            bPendingDungeonGem = true;
            break;
    }
}

bool AdManager::AdsShown() const {
    return record_ != nullptr && record_->Ad_Show_Ok;
}

void AdManager::ShowMiddleAd(int placement) {
    if (AdsShown()) {
        HostCall("ShowMiddleAd", {std::to_string(placement)}, "");
    }
}

void AdManager::HideMiddleAd() {
    if (AdsShown()) {
        HostCall("HideMiddleAd", {}, "");
    }
}

void AdManager::RefreshFullAd() {
    if (bFullAdForGame) {
        RefreshAd(1);
    }
}

void AdManager::RefreshAd(int placement) {
    if (AdsShown()) {
        HostCall("RefreshAd", {std::to_string(placement)}, "");
    }
}

void AdManager::ShowFullAd(int placement) {
    if (AdsShown()) {
        HostCall("ShowFullAd", {std::to_string(placement)}, "");
    }
}

// Disarms even when ShowFullAd sends nothing because advertisements are off, so one arming is good
// for one attempt.
void AdManager::ShowFullAdForAfterGame() {
    if (bFullAdForGame) {
        ShowFullAd(2);
        bFullAdForGame = false;
    }
}

bool AdManager::GetVideoRewardStatus() {
    return HostCall("GetVideoRewardStatus", {}, "0") == "1";
}

bool AdManager::FinishRewardVideo() {
    return HostCall("FinishRewardVideo", {}, "0") == "1";
}

// While the host has not reported the end, bVideoShowing stays set and the next call asks again.
// The grants are paid before the two result flags are reset.
void AdManager::CheckVideoReward() {
    GameHelper* helper = GameHelper::getInstance();
    if (!helper->bVideoShowing) {
        return;
    }
    bVideoReward = GetVideoRewardStatus();
    bVideoFinish = FinishRewardVideo();
    if (!bVideoFinish) {
        return;
    }
    if (bVideoReward) {
        PayPendingGrants();
    }
    helper->bVideoShowing = false;
    if (!GameLogicManager::getInstance()->dungeonActive) {
        QuillCommon::getInstance()->ResumeBackGround();
    }
    bVideoReward = false;
    bVideoFinish = false;
}

// One rewarded video can pay several grants. If a speed boost video was closed early and a dungeon
// HP video is then watched to its end, both are paid, the speed boost first.
void AdManager::PayPendingGrants() {
    GameLogicManager* rules = GameLogicManager::getInstance();
    // Each flag is cleared before its grant runs, so a grant that starts another video leaves
    // that one's flag standing.
    if (std::exchange(bPendingGameDouble, false)) {
        rules->StartGameDouble();
    }
    if (std::exchange(bPendingGameBuff, false)) {
        rules->StartGameBuff();
    }
    if (std::exchange(bPendingRewardVideo, false)) {
        ShopManager::getInstance()->RefreshRewardVideo(record_.get());
    }
    if (std::exchange(bPendingDungeonHP, false)) {
        rules->StartDungeonHP();
    }
    if (std::exchange(bPendingBattleRetry, false)) {
        Ports::BattleRules().Get().ReturnToBattleAfterVideo();
    }
    if (std::exchange(bPendingDungeonGem, false)) {
        Ports::BattleRules().Get().IncreaseDungeonGem();
    }
}

void AdManager::CheckOfferWallNative() {
    CheckOfferWall(false);
}

void AdManager::CheckOfferWallNative2() {
    CheckOfferWall(true);
}

void AdManager::InitOfferWalls() {
    InitOfferWall(false);
}

void AdManager::InitOfferWalls2() {
    InitOfferWall(true);
}

void AdManager::GetOfferWallResult() {
    ReadOfferWallResult(false);
}

void AdManager::GetOfferWallResult2() {
    ReadOfferWallResult(true);
}

// The mark has to fall together with the text, or the next check would pay the same credit again.
void AdManager::InitOfferWall(bool second) {
    (second ? strOfferWallResult2 : strOfferWallResult) = "nothing_data";
    (second ? bOfferWall2 : bOfferWall) = false;
    HostCall(second ? "InitOfferWall2" : "InitOfferWall", {}, "");
}

// The text and its mark are set together, so a marked wall has a text to pay from. "nothing_data"
// leaves both as they were.
void AdManager::ReadOfferWallResult(bool second) {
    std::string result =
        HostCall(second ? "GetOfferWallResult2" : "GetOfferWallResult", {}, "nothing_data");
    if (result != "nothing_data") {
        (second ? strOfferWallResult2 : strOfferWallResult) = std::move(result);
        (second ? bOfferWall2 : bOfferWall) = true;
    }
}

// Reading and paying take separate calls: the call that receives "25" only stores it, and the
// following one pays 25 gems.
void AdManager::CheckOfferWall(bool second) {
    if (!(second ? bOfferWall2 : bOfferWall)) {
        ReadOfferWallResult(second);
        return;
    }
    // Only a whole positive number of gems is paid: a text with anything else in it (a sign, a
    // fraction, letters, a number past int) credits nothing.
    const std::string& text = second ? strOfferWallResult2 : strOfferWallResult;
    int gems = 0;
    // from_chars must use up the whole text. "25" passes; "25.5" stops at the point, "+25" is not
    // accepted, "-5" fails the test for a positive number, and "99999999999" reports an
    // out-of-range error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), gems);
    if (error == std::errc() && end == text.data() + text.size() && gems > 0) {
        Purse::Add(MONEY_GEM, gems);
        GameCounters::UpdateBalance(MONEY_GEM);
        QuillCommon::getInstance()->PlayEffect("gotchar.wav");
        if (Ports::Play().IsInstalled()) {
            engine::MessageBox(
                RuleText::FormatInt(RuleText::Local("get_gem_video", "Get %d Gem"), gems),
                RuleText::Local("notify", "Notify!"));
        }
    }
    // Runs for a refused text as well, so a text that cannot be paid is dropped instead of being
    // tried again on each check.
    InitOfferWall(second);
}
