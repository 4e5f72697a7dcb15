/*
 * Follows a rewarded video from the player's touch to the payment, with the real AdManager between
 * the game and a scripted host. Starting a video leaves a pending grant and sets bVideoShowing; a
 * later heartbeat reads from the host whether the video ended and whether it was rewarded, and the
 * grant is paid only in the second case. The tests also cover the reward ladder with its doubled
 * steps and the offer walls, whose credits arrive through the same heartbeat. Managers, records
 * and message boxes are shared between tests, so the fixture and the loops reset them before
 * relying on exact values.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/MessageBox.h"
#include "logic/Heartbeat.h"
#include "logic/PopupFixture.h"
#include "services/AdManager.h"
#include "store/records/AdData.h"

namespace {

// The side modes' two video grants, recorded.
struct RecordingModes : BattleModes {
    int retries = 0;
    int gems = 0;
    void ReturnToBattleAfterVideo() override { ++retries; }
    void IncreaseDungeonGem() override { ++gems; }
};

// Rewarded videos through the real ad layer, the host scripted as an ad network: a video is
// either watched to the end (rewarded), closed early (ended, no reward) or never ready.
class RewardedVideoTest : public PopupTest {
protected:
    void SetUp() override {
        PopupTest::SetUp();
        adsPort_.Release();
        ads->ReplaceData(std::make_unique<AdData>());
        ads->ResetTransient();
        // The port refers to a member of this fixture, so TearDown releases the guard while modes_
        // still exists.
        modesPort_ = Ports::BattleRules().Install(modes_);
        Stage()->nNowStage = 100;  // boosts play a video from here on
    }
    void TearDown() override {
        modesPort_.Release();
        ads->ReplaceData(nullptr);
        ads->ResetTransient();
        engine::ClearMessageBoxesShown();
        PopupTest::TearDown();
    }

    enum class Outcome { Finished, ClosedEarly };
    // The host ends the playing video with `outcome`, and one heartbeat second goes by.
    void EndVideo(Outcome outcome) {
        host_->Answer("FinishRewardVideo", "1");
        host_->Answer("GetVideoRewardStatus", outcome == Outcome::Finished ? "1" : "0");
        Heartbeat::OneSecond();
        host_->Answer("FinishRewardVideo", "0");
        host_->Answer("GetVideoRewardStatus", "0");
    }

    // A popup on the play layer shows `text`.
    bool PopupShows(const std::string& text) const {
        for (const std::string& shown : VisibleTexts(layer_.get())) {
            if (shown == text) {
                return true;
            }
        }
        return false;
    }

    AdManager* ads = AdManager::getInstance();
    RecordingModes modes_;
    PortGuard<BattleModes> modesPort_;
};

// Pairs a way to start a video with a check of its effect, so one loop can put every kind of grant
// through the same steps.
struct Purpose {
    const char* name;
    std::function<void()> start;    // what the player touches
    std::function<bool()> granted;  // what the grant leaves behind
};

// The last two entries keep a reference to modes, so the list must not outlive it. The checks look
// for absolute states: the ladder counts as paid when it has moved from step 1 to step 2, and the
// dungeon HP entry works the other way round, raising bEnableDungeonHP itself and counting as paid
// once the flag is down.
std::vector<Purpose> Purposes(RecordingModes& modes) {
    GameLogicManager* rules = GameLogicManager::getInstance();
    return {
        {"speed boost", [rules] { rules->TouchGameDouble(); },
         [] { return GameLogicManager::getInstance()->GetData()->bGameDouble; }},
        {"attack buff", [rules] { rules->TouchGameBuff(); },
         [] { return GameLogicManager::getInstance()->GetData()->bGameBuff; }},
        {"ladder reward", [] { ShopManager::getInstance()->GetReward(); },
         [] { return ShopManager::getInstance()->GetData()->nNowVRID == 2; }},
        {"dungeon HP",
         [rules] {
             rules->GetData()->bEnableDungeonHP = true;
             rules->TouchDungeonHP();
         },
         [] { return !GameLogicManager::getInstance()->GetData()->bEnableDungeonHP; }},
        {"battle retry", [] { Ports::Ads().Get().ShowVideoAd(2, VIDEO_GRANT_BATTLE_RETRY); },
         [&modes] { return modes.retries == 1; }},
        {"dungeon gems", [] { Ports::Ads().Get().ShowVideoAd(2, VIDEO_GRANT_DUNGEON_GEM); },
         [&modes] { return modes.gems == 1; }},
    };
}

TEST_F(RewardedVideoTest, EachPurposeIsPaidOnlyByAVideoWatchedToTheEnd) {
    for (const Outcome outcome : {Outcome::Finished, Outcome::ClosedEarly}) {
        for (const Purpose& purpose : Purposes(modes_)) {
            SCOPED_TRACE(std::string(purpose.name) +
                         (outcome == Outcome::Finished ? " finished" : " closed early"));
            // Each round needs fresh state, because a check such as retries == 1 or nNowVRID == 2
            // would be wrong after an earlier payment.
            LoadAllRecords();
            Stage()->nNowStage = 100;
            ads->ResetTransient();
            // Assigning keeps the object at its address, so the installed port and the references
            // held by the purposes stay valid while the counters return to 0.
            modes_ = {};
            host_->Answer("HasVideoAd", "1");
            host_->ClearCalls();

            purpose.start();
            // This is an ASSERT because the next line indexes the first call.
            ASSERT_EQ(host_->CallsOf("ShowVideoAd").size(), 1u);
            EXPECT_EQ(host_->CallsOf("ShowVideoAd")[0].args, std::vector<std::string>{"2"});
            EXPECT_TRUE(Helper()->bVideoShowing);
            // While it plays, seconds go by without an end: nothing is paid yet.
            Heartbeat::OneSecond();
            EXPECT_TRUE(Helper()->bVideoShowing);
            EXPECT_FALSE(purpose.granted());

            EndVideo(outcome);
            EXPECT_FALSE(Helper()->bVideoShowing);
            EXPECT_EQ(purpose.granted(), outcome == Outcome::Finished);
        }
    }
}

TEST_F(RewardedVideoTest, WithoutAVideoEachButtonSaysSoAndNothingPlays) {
    host_->Answer("HasVideoAd", "0");
    for (const Purpose& purpose : Purposes(modes_)) {
        if (std::string(purpose.name).starts_with("battle") ||
            std::string(purpose.name).starts_with("dungeon gems")) {
            continue;  // the side modes check HasVideoAd themselves (their own tests)
        }
        SCOPED_TRACE(purpose.name);
        // Drops the sounds of the round before, so the list checked below holds what this button
        // played.
        ClearEffects();
        purpose.start();
        EXPECT_TRUE(host_->CallsOf("ShowVideoAd").empty());
        EXPECT_FALSE(Helper()->bVideoShowing);
        EXPECT_EQ(Effects(), std::vector<std::string>{"popup.mp3"});
        EXPECT_TRUE(PopupShows("ad_error!"));
        EXPECT_FALSE(purpose.granted());
        // The popup has to go before the next round, or its text could satisfy PopupShows for a
        // button that showed nothing.
        Helper()->ClosePopup();
    }
}

TEST_F(RewardedVideoTest, AGrantLeftByAnEarlyCloseIsPaidWithTheNextRewardedVideo) {
    host_->Answer("HasVideoAd", "1");
    GameLogicManager::getInstance()->TouchGameDouble();
    // The early close ends the video but leaves the speed boost pending. The ladder video that
    // follows is rewarded and settles both grants: the boost starts, step 1 pays its 2 gems and
    // the ladder moves to step 2.
    EndVideo(Outcome::ClosedEarly);
    EXPECT_FALSE(Stage()->bGameDouble);

    const double gems = Player()->nGem;
    ShopManager::getInstance()->GetReward();
    EndVideo(Outcome::Finished);
    EXPECT_TRUE(Stage()->bGameDouble);
    EXPECT_EQ(Player()->nGem - gems, 2);
    EXPECT_EQ(Shop()->nNowVRID, 2);
}

TEST_F(RewardedVideoTest, TheLadderClimbsStepByStepDoubledWhileDoubledRewardsLast) {
    host_->Answer("HasVideoAd", "1");
    struct Step {
        // The doubled rewards left before this step is claimed. Step 1 is claimed with 3 left and
        // pays 4 gems; when the ladder returns to it with 0 left, it pays 2.
        int doubledLeft;
        const char* paysIn;
        double pays;
    };
    // The eight steps of a fresh ladder, the first three doubled, then step 1 again.
    const Step steps[] = {{3, "gem", 4},   {2, "gold", 60}, {1, "gem", 6},
                          {0, "gold", 50}, {0, "gem", 5},   {0, "gold", 100},
                          {0, "gem", 7},   {0, "gold", 50}, {0, "gem", 2}};
    ads->GetData()->nBuffCnt = 3;
    int id = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(id));
        VideoRewardItem* item = ShopManager::getInstance()->GetNowRewardVideoItem(id);
        ASSERT_NE(item, nullptr);
        // Claimed before its time: "waiting_more", no video.
        if (item->nPastTime < item->nNeedTime) {
            // Earlier steps have already recorded ShowVideoAd calls, so they are cleared before
            // checking that this claim makes none.
            host_->ClearCalls();
            ShopManager::getInstance()->GetReward();
            EXPECT_TRUE(host_->CallsOf("ShowVideoAd").empty());
            EXPECT_TRUE(PopupShows("waiting_more!"));
            Helper()->ClosePopup();
            while (item->nPastTime < item->nNeedTime) {
                ShopManager::getInstance()->UpdateTimerForReward();
            }
        }
        // Both balances are read just before the claim, so the currency this step does not pay in
        // can be checked for a change of 0.
        const double gems = Player()->nGem;
        const double gold = Player()->nGold;
        ShopManager::getInstance()->GetReward();
        EndVideo(Outcome::Finished);
        EXPECT_EQ(Player()->nGem - gems, std::string(step.paysIn) == "gem" ? step.pays : 0);
        EXPECT_EQ(Player()->nGold - gold, std::string(step.paysIn) == "gold" ? step.pays : 0);
        // The count falls by one for each paid step and stops at 0: 3, 2, 1, 0, 0.
        EXPECT_EQ(ads->GetData()->nBuffCnt, std::max(0, step.doubledLeft - 1));
        // Wraps the ladder after its eighth step: 7 gives 8, and 8 gives 1.
        id = id % 8 + 1;
        EXPECT_EQ(Shop()->nNowVRID, id);
        EXPECT_TRUE(Shop()->bRewardStart);
        // Counted once when it was reached, and once more by the second that paid.
        EXPECT_EQ(ShopManager::getInstance()->GetNowRewardVideoItem(id)->nPastTime, 2);
    }
}

TEST_F(RewardedVideoTest, WithOneHundredDoubledRewardsStepSixPaysTwoHundredGold) {
    ads->GetData()->nBuffCnt = 100;
    Shop()->nNowVRID = 6;
    const double gold = Player()->nGold;
    // Pays the current step directly, with no video or waiting time. Step 6 is worth 100 gold, so
    // doubling makes it 200 and uses up one of the 100 doubled rewards.
    ShopManager::getInstance()->RefreshRewardVideo(ads->GetData());
    EXPECT_EQ(Player()->nGold - gold, 200);
    EXPECT_EQ(ads->GetData()->nBuffCnt, 99);
}

TEST_F(RewardedVideoTest, OfferWallsCreditOnlyAPositiveWholeNumberOfGems) {
    struct Case {
        const char* text;
        double gems;
    };
    // Only "25" is credited. Trailing letters and a fraction refuse the whole text instead of
    // being cut to 12 or 3, and 99999999999 is larger than a 32-bit integer can hold.
    const Case cases[] = {{"25", 25}, {"0", 0},           {"-5", 0}, {"12abc", 0},
                          {"", 0},    {"99999999999", 0}, {"3.5", 0}};
    for (const bool second : {false, true}) {
        const char* method = second ? "GetOfferWallResult2" : "GetOfferWallResult";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(method) + " \"" + c.text + "\"");
            // Starting from 0 lets the balance be compared with the credit itself.
            Player()->nGem = 0;
            ads->ResetTransient();
            engine::ClearMessageBoxesShown();
            host_->Answer(method, c.text);
            Heartbeat::OneSecond();  // the credit is read
            // A credit takes two heartbeats, one to read it and one to pay it. The host goes back
            // to "nothing_data" in between, so the same amount is not offered a second time.
            host_->Answer(method, "nothing_data");
            Heartbeat::OneSecond();  // and paid
            EXPECT_EQ(Player()->nGem, c.gems);
            EXPECT_EQ(engine::MessageBoxesShown().size(), c.gems > 0 ? 1u : 0u);
            if (c.gems > 0) {
                EXPECT_EQ(engine::MessageBoxesShown()[0].text, "get_gem_video!");
            }
            Heartbeat::OneSecond();  // nothing more arrives
            EXPECT_EQ(Player()->nGem, c.gems);
            // The flag of the wall under test must be down again by now, for refused texts as well
            // as for the paid one.
            EXPECT_FALSE(second ? ads->bOfferWall2 : ads->bOfferWall);
        }
    }
}

}  // namespace
