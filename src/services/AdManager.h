#pragma once

#include <memory>
#include <string>

class AdData;

// The game's use of the host's advertisement functions: middle and full-screen advertisements,
// rewarded videos and offer-wall credits. Owns the ad record "A_D". For now it holds the record
// and the state the launch resets; the advertisement rules arrive with the ad layer.
class AdManager {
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

    // Rewarded videos. Every caller checks HasVideoAd first and shows "ad_error" without one.
    bool HasVideoAd();  // the host has a video ready ("HasVideoAd" answers "1")
    // Starts a rewarded video at `placement`. Placement 0 is skipped once ads were removed
    // ("Ad_Show_Ok" false); otherwise the finished flag is cleared, the video counted, the
    // video-playing flag of GameHelper set and the host asked to show it.
    void ShowVideoAd(int placement);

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

    std::unique_ptr<AdData> record_;
};
