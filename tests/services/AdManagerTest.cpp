/*
 * Runs the quit dialog and the video calls against the real AdManager, with a scripted host
 * underneath that records what would reach the platform. A call goes from the popup or the ad port
 * into AdManager, which consults its AdData record and then calls the host, so the tests check the
 * recorded host calls together with the flags left in the manager and the helper. AdManager is a
 * singleton, which is why its record and transient state are renewed around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "logic/PopupFixture.h"
#include "services/AdManager.h"
#include "store/records/AdData.h"

namespace {

// The dialogs and the rules with the real ad layer behind their port.
class AdLayerTest : public PopupTest {
protected:
    void SetUp() override {
        PopupTest::SetUp();
        adsPort_.Release();  // the recording stand-in goes; AdManager is the ad port again
        ads->ReplaceData(std::make_unique<AdData>());
        ads->ResetTransient();
    }
    // The ad state is cleared before the base class tears down, so the shared manager carries
    // neither this test's record nor its pending grants into the next one.
    void TearDown() override {
        ads->ReplaceData(nullptr);
        ads->ResetTransient();
        PopupTest::TearDown();
    }

    // Keeps the calls whose method name contains "Ad", case-sensitively, and joins on just the
    // first argument, so ShowMiddleAd with 2 becomes "ShowMiddleAd 2". Order is kept, which lets a
    // test compare whole sequences.
    std::vector<std::string> AdCalls() const {
        std::vector<std::string> calls;
        for (const auto& call : host_->Calls()) {
            if (call.method.find("Ad") != std::string::npos) {
                calls.push_back(call.args.empty() ? call.method : call.method + " " + call.args[0]);
            }
        }
        return calls;
    }

    AdManager* ads = AdManager::getInstance();  // installs itself as the ad port on first use
};

TEST_F(AdLayerTest, TheAdManagerIsTheAdPort) {
    EXPECT_EQ(&Ports::Ads().Get(), static_cast<AdDisplay*>(ads));
    host_->Answer("HasVideoAd", "1");
    EXPECT_TRUE(Ports::Ads().Get().HasVideoAd());
    host_->Answer("HasVideoAd", "0");
    EXPECT_FALSE(Ports::Ads().Get().HasVideoAd());
}

TEST_F(AdLayerTest, QuitConfirmationShowsTheMiddleAdWhileAdsAreShown) {
    Helper()->PausePopup(layer_.get(), true);
    EXPECT_EQ(AdCalls(), (std::vector<std::string>{"ShowMiddleAd 2"}));  // no banner is used
    TapOn(Buttons(Board(layer_.get(), POPUP_TAG_QUIT))[1]);
    EXPECT_EQ(AdCalls(), (std::vector<std::string>{"ShowMiddleAd 2", "HideMiddleAd"}));
}

TEST_F(AdLayerTest, QuitConfirmationCancelRemovesItAndResumes) {
    ads->GetData()->Ad_Show_Ok = false;  // an ad-removing package was bought
    Helper()->PausePopup(layer_.get(), true);
    EXPECT_TRUE(AdCalls().empty());

    TapOn(Buttons(Board(layer_.get(), POPUP_TAG_QUIT))[1]);
    EXPECT_FALSE(GameHelper::CheckTagShowing(layer_.get(), POPUP_TAG_QUIT));
    EXPECT_FALSE(Helper()->bPopupOpen);
    EXPECT_FALSE(Director()->IsPaused());
    EXPECT_TRUE(host_->CallsOf("GoFinishClose").empty());
    EXPECT_TRUE(AdCalls().empty());
}

TEST_F(AdLayerTest, AStartedVideoIsCountedMarksPlayingAndLeavesItsGrantPending) {
    struct Case {
        VIDEO_GRANT grant;
        // A pointer to member lets the inner loop read all six flags for each grant, so a grant
        // that set a second flag as well would fail too.
        bool AdManager::*pending;
    };
    const Case cases[] = {
        {VIDEO_GRANT_GAME_DOUBLE, &AdManager::bPendingGameDouble},
        {VIDEO_GRANT_GAME_BUFF, &AdManager::bPendingGameBuff},
        {VIDEO_GRANT_REWARD_VIDEO, &AdManager::bPendingRewardVideo},
        {VIDEO_GRANT_DUNGEON_HP, &AdManager::bPendingDungeonHP},
        {VIDEO_GRANT_BATTLE_RETRY, &AdManager::bPendingBattleRetry},
        {VIDEO_GRANT_DUNGEON_GEM, &AdManager::bPendingDungeonGem},
    };
    for (const Case& c : cases) {
        // Without this reset the flags and the video count of the previous round would remain, and
        // nVideoCnt would not be 1 again.
        ads->ResetTransient();
        Helper()->bVideoShowing = false;
        host_->ClearCalls();
        Ports::Ads().Get().ShowVideoAd(2, c.grant);
        for (const Case& other : cases) {
            EXPECT_EQ(ads->*other.pending, other.grant == c.grant) << c.grant << " " << other.grant;
        }
        EXPECT_TRUE(Helper()->bVideoShowing);
        EXPECT_EQ(ads->nVideoCnt, 1);
        EXPECT_EQ(AdCalls(), (std::vector<std::string>{"ShowVideoAd 2"}));
    }
}

TEST_F(AdLayerTest, PlacementZeroIsSkippedOnceAdsWereRemovedOthersStillPlay) {
    ads->GetData()->Ad_Show_Ok = false;
    ads->ShowVideoAd(0);
    EXPECT_TRUE(AdCalls().empty());
    EXPECT_FALSE(Helper()->bVideoShowing);
    ads->ShowVideoAd(2);
    EXPECT_EQ(AdCalls(), (std::vector<std::string>{"ShowVideoAd 2"}));
    EXPECT_TRUE(Helper()->bVideoShowing);
}

}  // namespace
