/*
 * Checks the application's life cycle: launch, loading and saving the records, and the moves to
 * the background and back. The fixture's recording frame and callouts write into one shared step
 * log, so a single comparison checks both which steps ran and their order across the two. Audio
 * calls are recorded separately. Each test starts with no records in the managers, so it calls
 * Launch or InitSetting before it touches a manager's data.
 */
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "common/QuillCommon.h"
#include "engine/Director.h"
#include "logic/CoolTimeManager.h"
#include "logic/GameHelper.h"
#include "logic/GameLogicManager.h"
#include "logic/ShopManager.h"
#include "logic/StatManager.h"
#include "services/AdManager.h"
#include "store/records/AdData.h"
#include "store/records/CoolTimeData.h"
#include "store/records/GameHelperData.h"
#include "store/records/GameLogicData.h"
#include "store/records/ShopData.h"
#include "store/records/StatData.h"

namespace {

using Steps = std::vector<std::string>;

TEST_F(AppTest, LaunchShapesTheScreenLoadsEveryRecordThenStartsAdsAndTheIntro) {
    // Replaces the fixture's frame, which reports an existing view, so that Launch has to create
    // one and CreateView shows up in the log.
    app_->SetFrame(std::make_unique<RecordingFrame>(log_, /*hasView=*/false));
    EXPECT_FALSE(app_->IsSettingInitialised());
    EXPECT_TRUE(app_->Launch());

    // The whole list is compared, so an extra, missing or moved step fails. std::to_string writes
    // six decimals, which is why the scale factor 2 reads 2.000000.
    EXPECT_EQ(log_.steps, (Steps{"CreateView My Game", "SetSearchPaths hd",
                                 "SetAnimationInterval " + std::to_string(1.0 / 60.0),
                                 "SetDesignResolution 394x700", "SetContentScaleFactor 2.000000",
                                 "SetAd", "RunIntroScene"}));
    EXPECT_TRUE(app_->IsSettingInitialised());
    // A clean device: every record is stored with its defaults during InitSetting.
    for (const auto& key : GameApplication::RecordKeys()) {
        EXPECT_TRUE(GameData::getInstance()->IsInitData(key)) << key;
    }
    EXPECT_EQ(QuillCommon::getInstance()->GetScreenShotImgPath(), "cp_screenshot_1.jpg");
    EXPECT_EQ(audio_->Calls().front().file, "battle.mp3");  // sounds preloaded
}

TEST_F(AppTest, TheDefaultFrameIsTheEnginesDirector) {
    app_->SetFrame(nullptr);
    engine::Director* director = engine::Director::getInstance();
    // Starts from a different size, so that 394x700 below can only come from the launch.
    director->SetDesignResolution({100, 100}, engine::ResolutionPolicy::ExactFit);
    ASSERT_TRUE(app_->Launch());
    EXPECT_EQ(director->DesignResolution(), engine::Size(394, 700));
    EXPECT_EQ(director->ContentScaleFactor(), 2.0f);
    EXPECT_DOUBLE_EQ(director->AnimationInterval(), 1.0 / 60.0);

    app_->EnterBackground();
    EXPECT_FALSE(director->IsAnimating());
    EXPECT_TRUE(director->IsPaused());
    app_->EnterForeground();
    EXPECT_TRUE(director->IsAnimating());
    EXPECT_FALSE(director->IsPaused());
}

TEST_F(AppTest, InitSettingReplacesRecordsAndResetsRunTimeState) {
    app_->InitSetting();
    StatData* before = StatManager::getInstance()->GetData();
    // The value differs from the default 0, so finding 0 afterwards shows that the record was
    // loaded again and not reused.
    before->nSilver = 123456;  // never saved: dropped by the next InitSetting

    GameHelper* helper = GameHelper::getInstance();
    // Each of these is set to the opposite of its expected start value, which for bOnline is true;
    // a field that InitSetting skipped would keep the value given here.
    helper->bOnline = false;
    helper->bVideoShowing = true;
    helper->bShareWait = true;
    helper->bPopupOpen = true;
    AdManager* ads = AdManager::getInstance();
    ads->bPendingGameDouble = true;
    ads->nVideoCnt = 4;
    ads->strOfferWallResult = "15";
    ads->bOfferWall2 = true;

    app_->InitSetting();
    // The old pointer is only compared, not read, because InitSetting replaces the record. Code
    // that holds a record pointer must fetch it again after the call.
    EXPECT_NE(StatManager::getInstance()->GetData(), before);
    EXPECT_EQ(StatManager::getInstance()->GetData()->nSilver, 0);
    EXPECT_TRUE(helper->bOnline);
    EXPECT_FALSE(helper->bVideoShowing);
    EXPECT_FALSE(helper->bShareWait);
    EXPECT_FALSE(helper->bPopupOpen);
    EXPECT_FALSE(ads->bPendingGameDouble);
    EXPECT_EQ(ads->nVideoCnt, 0);
    EXPECT_EQ(ads->strOfferWallResult, "nothing_data");
    EXPECT_EQ(ads->strOfferWallResult2, "nothing_data");
    EXPECT_FALSE(ads->bOfferWall2);
}

// Each case stores two raw records and loads them. In the first, bP3 true turns into a count of 1
// and the flag is cleared, nPvPCntF -5 becomes 10, and the absent dungeon fields give 0 and true.
// In the second, nP3 -3 becomes 0, the valid 3 stays, and a cool time of 40 without a stored flag
// gives false. In the third, valid zeros and a stored false are kept.
TEST_F(AppTest, InitSettingRepairsOlderSaves) {
    struct Case {
        const char* shop;
        const char* logic;
        bool bP3;
        int nP3;
        int nPvPCntF;
        int nDungeonHpCoolTime;
        bool bEnableDungeonHP;
    } cases[] = {
        {R"({"bP3":true,"nP3":0})", R"({"nPvPCntF":-5})", false, 1, 10, 0, true},
        {R"({"bP3":false,"nP3":-3})", R"({"nPvPCntF":3,"nDungeonHpCoolTime":40})", false, 0, 3, 40,
         false},
        {R"({"bP3":false,"nP3":3})",
         R"({"nPvPCntF":0,"nDungeonHpCoolTime":0,"bEnableDungeonHP":false})", false, 3, 0, 0,
         false},
    };
    for (const auto& c : cases) {
        // Both records are overwritten on each pass, so no case sees what the one before left
        // behind.
        StoreRaw("SH_D", c.shop);
        StoreRaw("G_D", c.logic);
        app_->InitSetting();
        ShopData* shop = ShopManager::getInstance()->GetData();
        GameLogicData* logic = GameLogicManager::getInstance()->GetData();
        EXPECT_EQ(shop->bP3, c.bP3) << c.shop;
        EXPECT_EQ(shop->nP3, c.nP3) << c.shop;
        EXPECT_EQ(logic->nPvPCntF, c.nPvPCntF) << c.logic;
        EXPECT_EQ(logic->nDungeonHpCoolTime, c.nDungeonHpCoolTime) << c.logic;
        EXPECT_EQ(logic->bEnableDungeonHP, c.bEnableDungeonHP) << c.logic;
    }
}

TEST_F(AppTest, SaveDataAllStoresTheInMemoryStateOfEveryRecord) {
    app_->InitSetting();
    StatManager::getInstance()->GetData()->nSilver = 2.5e12;
    GameHelper::getInstance()->GetData()->strUserName = "Quill";
    // Moves the clock on, so the stamps checked below must come from SaveDataAll and not from the
    // first store during InitSetting.
    engine::WallClock::Set(kStart + 60);
    app_->SaveDataAll();
    for (const auto& key : GameApplication::RecordKeys()) {
        EXPECT_EQ(RecordingCallouts::StoredTimeFlag(key), kStart + 60) << key;
    }
    store_.Reopen();  // what the next launch reads from disk
    app_->InitSetting();
    // 2.5e12 is far beyond a 32-bit integer, so this also shows that large balances survive the
    // trip to disk without loss.
    EXPECT_EQ(StatManager::getInstance()->GetData()->nSilver, 2.5e12);
    EXPECT_EQ(GameHelper::getInstance()->GetData()->strUserName, "Quill");
}

TEST_F(AppTest, BackgroundStampsSavesUploadsThenPausesEverything) {
    app_->InitSetting();
    // Drops what InitSetting recorded, so only the background steps are compared.
    log_.steps.clear();
    audio_->Clear();
    engine::WallClock::Set(kStart + 100);
    app_->EnterBackground();

    // The recorded upload step contains the time flag read from the store at that moment. Seeing
    // the new time there proves that the records were saved before the upload began.
    EXPECT_EQ(log_.steps,
              (Steps{"SaveLastPrevTime", "InsertUserData TIME_FLAG=" + std::to_string(kStart + 100),
                     "StopAnimation", "HotTimePush", "PauseScheduler"}));
    EXPECT_EQ(AudioOps(), (Steps{"PauseAllEffects", "PauseMusic"}));
    // The moment of leaving was stamped before the records were saved.
    auto coolTime = GameData::getInstance()->LoadData("C_D");
    EXPECT_EQ(GetIntFromDictionary("nLastPrevTime", coolTime.get()), kStart + 100);
}

TEST_F(AppTest, ForegroundAsksServerTimeOnlyOnceInitialisedAndResumesSoundAsSet) {
    app_->ApplicationWillEnterForeground();  // before InitSetting: no server-time request
    EXPECT_EQ(log_.steps, (Steps{"StartAnimation", "ResumeScheduler"}));

    app_->InitSetting();
    GameHelperData* settings = GameHelper::getInstance()->GetData();
    // The sound setting governs music and the effect setting governs effects, each on its own.
    // With both on, music resumes first; with both off, nothing reaches the audio.
    struct Case {
        bool sound, effect;
        Steps audio;
    } cases[] = {
        {false, true, {"ResumeAllEffects"}},
        {true, false, {"ResumeMusic"}},
        {true, true, {"ResumeMusic", "ResumeAllEffects"}},
        {false, false, {}},
    };
    // The settings pointer stays usable for the whole loop because no InitSetting runs inside it.
    for (const auto& c : cases) {
        settings->bSound = c.sound;
        settings->bEffect = c.effect;
        log_.steps.clear();
        audio_->Clear();
        app_->ApplicationWillEnterForeground();
        EXPECT_EQ(log_.steps, (Steps{"StartAnimation", "GetCurrentServerTime", "ResumeScheduler"}));
        EXPECT_EQ(AudioOps(), c.audio) << c.sound << c.effect;
    }
}

TEST_F(AppTest, SoundFollowsThePlayersSettingsRecord) {
    app_->InitSetting();
    GameHelperData* settings = GameHelper::getInstance()->GetData();
    QuillCommon* common = QuillCommon::getInstance();
    settings->bEffect = false;
    settings->bSound = false;
    audio_->Clear();
    // With effects off the call returns -1 and nothing is passed on to the audio, as the empty
    // call list confirms.
    EXPECT_EQ(common->PlayEffect("popup.mp3"), -1);
    common->PlayBackGround("BGM.mp3", true);
    EXPECT_TRUE(audio_->Calls().empty());
    // The setting is read at each call: changing the record in memory is enough, with no save or
    // reload.
    settings->bEffect = true;
    EXPECT_GT(common->PlayEffect("popup.mp3"), 0);
    EXPECT_EQ(audio_->EffectsPlayed(), (Steps{"popup.mp3"}));
}

}  // namespace
