#pragma once

#include <memory>
#include <string>

#include "logic/ScreenPorts.h"

class AdData;

// The game's use of the host's advertisement functions: middle and full-screen advertisements,
// rewarded videos and offer-wall credits. Owns the ad record "A_D". For now it holds the record,
// the state the launch resets, the starting of ads and videos, the paying of finished videos and
// the offer-wall credits.
//
// The rules and dialogs reach it only through the AdDisplay port, which it installs itself when it
// is first used (the application's launch) and keeps for the life of the process. It pays through
// the rules, so it sits above them.
class AdManager : public AdDisplay {
public:
    static AdManager* getInstance();

    AdData* GetData();
    void ReplaceData(std::unique_ptr<AdData> record);
    // Counters and flags cleared, every pending video grant dropped, both offer-wall results back
    // to "nothing_data". Whether the host's initialisation was requested is kept: that happens
    // once per process.
    void ResetTransient();

    // Starts the ad layer at launch: requests the host's initialisation (InitAd).
    void SetAd();
    // Host "InitAd", once per process.
    void InitAd();

    // Banner advertisements are not used: both do nothing.
    void HideBannerAd() override {}
    void ShowBannerAd() override {}
    // Host "ShowMiddleAd" with the placement / "HideMiddleAd", only while ads are shown
    // ("Ad_Show_Ok").
    void ShowMiddleAd(int placement) override;
    void HideMiddleAd() override;

    // The full-screen advertisement a screen may arm when it opens and shows when it closes
    // (the options, the achievements, a dungeon, some battle endings).
    void SetFullAdForGame(bool armed) { bFullAdForGame = armed; }
    bool IsShowFullAdForGame() const { return bFullAdForGame; }
    // While armed, lets the host prepare it (RefreshAd 1).
    void RefreshFullAd();
    // Host "RefreshAd" / "ShowFullAd" with the placement, only while ads are shown.
    void RefreshAd(int placement);
    void ShowFullAd(int placement);
    // While armed: ShowFullAd 2, then disarmed.
    void ShowFullAdForAfterGame();

    // Rewarded videos. Every caller checks HasVideoAd first and shows "ad_error" without one.
    bool HasVideoAd() override;  // the host has a video ready ("HasVideoAd" answers "1")
    // Starts a rewarded video at `placement`. Placement 0 is skipped once ads were removed
    // ("Ad_Show_Ok" false); otherwise the finished flag is cleared, the video counted, the
    // video-playing flag of GameHelper set and the host asked to show it.
    void ShowVideoAd(int placement);
    // ShowVideoAd, then `grant` is pending until a rewarded video finishes.
    void ShowVideoAd(int placement, VIDEO_GRANT grant) override;
    // Once a second while a video plays: when the host says it has ended, a rewarded video pays
    // every pending grant (speed boost, attack buff, ladder, dungeon HP, battle retry, dungeon
    // gems, in that order); one closed early pays nothing and leaves its grant pending for the
    // next rewarded one. Either way the video-playing flag goes and the music resumes (not in a
    // dungeon, which plays its own).
    void CheckVideoReward() override;
    // Host "GetVideoRewardStatus" / "FinishRewardVideo" answer "1".
    bool GetVideoRewardStatus();
    bool FinishRewardVideo();

    // Offer walls, once a second: without a credit marked, ask the host for one; with one, a
    // positive whole number of gems is paid ("gotchar.wav" and a message box while the play scene
    // is up) and the wall is initialised again, which clears the mark.
    void CheckOfferWallNative() override;
    void CheckOfferWallNative2() override;
    void InitOfferWalls();
    void InitOfferWalls2();
    void GetOfferWallResult();
    void GetOfferWallResult2();

    // --- state not saved ---
    bool bInitAd = false;         // the host's initialisation was requested
    bool bFullAdForGame = false;  // a full-screen advertisement is armed
    bool bVideoReward = false;    // the last rewarded video paid out
    bool bVideoFinish = false;    // the last rewarded video ended
    int nVideoCnt = 0;            // rewarded videos started
    // Pending grants, one per rewarded-video purpose.
    bool bPendingGameDouble = false;   // speed boost
    bool bPendingGameBuff = false;     // attack buff
    bool bPendingRewardVideo = false;  // ladder reward
    bool bPendingDungeonHP = false;    // dungeon HP
    bool bPendingBattleRetry = false;  // battle retry
    bool bPendingDungeonGem = false;   // dungeon gems
    // The two offer walls: a credit was received, and its text.
    bool bOfferWall = false;
    std::string strOfferWallResult = "nothing_data";
    bool bOfferWall2 = false;
    std::string strOfferWallResult2 = "nothing_data";

private:
    AdManager();
    ~AdManager();
    AdManager(const AdManager&) = delete;
    AdManager& operator=(const AdManager&) = delete;

    bool AdsShown() const;
    void PayPendingGrants();
    // One wall's step; `second` picks the second wall's state and host methods.
    void CheckOfferWall(bool second);
    void InitOfferWall(bool second);
    void ReadOfferWallResult(bool second);

    std::unique_ptr<AdData> record_;
    PortGuard<AdDisplay> port_;
};
