#include "services/AdManager.h"

#include <string>

#include "host/Host.h"
#include "logic/GameHelper.h"
#include "store/records/AdData.h"

AdManager* AdManager::getInstance() {
    static AdManager* instance = new AdManager();
    return instance;
}

AdManager::AdManager() : port_(Ports::Ads().Install(*this)) {}
AdManager::~AdManager() = default;

AdData* AdManager::GetData() {
    return record_.get();
}

void AdManager::ReplaceData(std::unique_ptr<AdData> record) {
    record_ = std::move(record);
}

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

bool AdManager::HasVideoAd() {
    return HostCall("HasVideoAd", {}, "0") == "1";
}

void AdManager::ShowVideoAd(int placement) {
    if (placement == 0 && record_ && !record_->Ad_Show_Ok) {
        return;
    }
    bVideoFinish = false;
    ++nVideoCnt;
    GameHelper::getInstance()->bVideoShowing = true;
    HostCall("ShowVideoAd", {std::to_string(placement)}, "");
}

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

void AdManager::ShowFullAdForAfterGame() {
    if (bFullAdForGame) {
        ShowFullAd(2);
        bFullAdForGame = false;
    }
}
