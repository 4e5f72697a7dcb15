#include "scene/AdStandInPanel.h"

#include "PlaySceneFixture.h"
#include "host/AdStandIn.h"
#include "services/ShopGrants.h"

namespace {

// The play scene with the desktop host's stand-in ad network behind the ad methods.
class AdStandInPanelTest : public PlaySceneTest {
protected:
    void SetUp() override {
        PlaySceneTest::SetUp();
        AdStandIn::Instance().Reset();
        AdStandIn::Instance().SetViewer(&AdStandInPanel::Show);
        // Each answer captures the literal's pointer by value, which stays valid because string
        // literals live as long as the program. A call that yields no value is answered with an
        // empty string.
        for (const char* method :
             {"HasVideoAd", "ShowVideoAd", "GetVideoRewardStatus", "FinishRewardVideo",
              "ShowMiddleAd", "HideMiddleAd", "ShowFullAd"}) {
            Host().AnswerWith(method, [method](const std::vector<std::string>& args) {
                return AdStandIn::Instance().Call(method, args).value_or("");
            });
        }
        engine::ImageCatalog::Register("popup_2.png", {300, 330});
        Start();
        Stage()->nNowStage = 100;  // the speed boost plays a video from here on
    }
    void TearDown() override {
        AdStandIn::Instance().Reset();
        PlaySceneTest::TearDown();
    }
    // Looks the panel up afresh on each call and gives null when none is open, so a test never
    // holds on to a panel that has since closed.
    static AdStandInPanel* Video() { return AdStandInPanel::Find(AdStandIn::Panel::Video); }
};

TEST_F(AdStandInPanelTest, AVideoWatchedToTheEndCountsDownMarkedAsAStandInAndPays) {
    Logic()->TouchGameDouble();
    ASSERT_NE(Video(), nullptr) << Dump();
    EXPECT_NE(LabelWith("ad_standin!"), nullptr) << Dump();
    EXPECT_NE(LabelWith("ad_standin_video!"), nullptr);
    EXPECT_TRUE(Helper()->bVideoShowing);
    // Taps on the game beneath are taken by the panel.
    Advance(2.5);
    // After 2.5 seconds only two whole seconds have been counted off. The next advance adds the
    // full length, 2.5 seconds more than the video needs.
    EXPECT_EQ(Video()->SecondsLeft(), AdStandIn::kVideoSeconds - 2);
    EXPECT_FALSE(Stage()->bGameDouble);
    Advance(AdStandIn::kVideoSeconds);
    EXPECT_EQ(Video(), nullptr);
    EXPECT_FALSE(Helper()->bVideoShowing);
    EXPECT_TRUE(Stage()->bGameDouble);
}

TEST_F(AdStandInPanelTest, AVideoClosedEarlyPaysNothing) {
    Logic()->TouchGameDouble();
    ASSERT_NE(Video(), nullptr);
    Advance(1.5);
    const engine::Vec2 close = AdStandInPanel::CloseButtonPoint();
    TapAt(close.x, close.y);
    EXPECT_EQ(Video(), nullptr) << Dump();
    // Leaves time for a late reward to arrive before the flags are read.
    Advance(2);
    EXPECT_FALSE(Helper()->bVideoShowing);
    EXPECT_FALSE(Stage()->bGameDouble);
}

TEST_F(AdStandInPanelTest, TheBackKeyClosesTheVideoOrTheFullScreenAdAndNothingBeneath) {
    // The war and dungeon notices of stage 100 stay away: no popup but the panels.
    Settings()->bRG = true;
    Settings()->bDG = true;
    AdManager* ads = AdManager::getInstance();
    struct Case {
        const char* name;
        AdStandIn::Panel panel;
        // A plain function pointer, so the lambdas in the table capture nothing and get the ad
        // manager as an argument.
        void (*show)(AdManager*);
    };
    const Case cases[] = {
        {"video", AdStandIn::Panel::Video, [](AdManager*) { Logic()->TouchGameDouble(); }},
        {"full-screen ad", AdStandIn::Panel::Full,
         [](AdManager* ads) {
             ads->SetFullAdForGame(true);
             ads->ShowFullAdForAfterGame();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show(ads);
        ASSERT_NE(AdStandInPanel::Find(c.panel), nullptr) << Dump();
        Advance(1.5);
        // These two checks fix the state before the key press; with a popup already open or the
        // deck hidden, the checks after it would prove nothing.
        ASSERT_FALSE(Helper()->bPopupOpen) << Dump();
        ASSERT_FALSE(Game()->IsDeckHidden());
        Back();
        EXPECT_EQ(AdStandInPanel::Find(c.panel), nullptr) << Dump();
        // The play scene beneath heard nothing: its deck still shows, no popup opened.
        EXPECT_FALSE(Game()->IsDeckHidden());
        EXPECT_FALSE(Helper()->bPopupOpen);
        // Runs a full video length on, so a video still counting unseen would pay and fail the
        // check after the loop.
        Advance(AdStandIn::kVideoSeconds);
    }
    // A video closed by the back key pays nothing, as one closed by its button.
    EXPECT_FALSE(Helper()->bVideoShowing);
    EXPECT_FALSE(Stage()->bGameDouble);
    // With the panels gone the back key is the play scene's again.
    Back();
    // The same key now hides the deck, which shows that the panels had been taking it earlier.
    EXPECT_TRUE(Game()->IsDeckHidden());
}

TEST_F(AdStandInPanelTest, MiddleAndFullScreenAdvertisementsAreStandInPanelsUntilAdsAreRemoved) {
    AdManager* ads = AdManager::getInstance();
    ads->ShowMiddleAd(2);
    ASSERT_NE(AdStandInPanel::Find(AdStandIn::Panel::Middle), nullptr);
    EXPECT_NE(LabelWith("ad_standin_desc!"), nullptr);
    // The middle panel goes within this call, with no tap and no time passing.
    ads->HideMiddleAd();
    EXPECT_EQ(AdStandInPanel::Find(AdStandIn::Panel::Middle), nullptr);

    ads->SetFullAdForGame(true);
    ads->ShowFullAdForAfterGame();
    ASSERT_NE(AdStandInPanel::Find(AdStandIn::Panel::Full), nullptr);
    const engine::Vec2 close = AdStandInPanel::CloseButtonPoint();
    TapAt(close.x, close.y);
    EXPECT_EQ(AdStandInPanel::Find(AdStandIn::Panel::Full), nullptr);
}

TEST_F(AdStandInPanelTest, AdvertisementsStopForGoodAfterAnyPassOrPackageButVideosPlay) {
    AdManager* ads = AdManager::getInstance();
    struct Case {
        const char* name;
        // Both grants take one int and return nothing, so one member pointer type covers passes
        // and packages.
        void (ShopGrants::*grant)(int);
        int which;
    };
    const Case cases[] = {{"speed pass", &ShopGrants::BuyDoneAdBuff, 1},
                          {"power pass", &ShopGrants::BuyDoneAdBuff, 2},
                          {"ad boost pass", &ShopGrants::BuyDoneAdBuff, 3},
                          {"package 1", &ShopGrants::BuyDonePackage, 1},
                          {"package 2", &ShopGrants::BuyDonePackage, 2},
                          {"package 3", &ShopGrants::BuyDonePackage, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again each round because the previous grant cleared it; otherwise the cases after
        // the first would pass without their grant doing anything.
        ads->GetData()->Ad_Show_Ok = true;
        (ShopGrants::getInstance()->*c.grant)(c.which);
        EXPECT_FALSE(ads->GetData()->Ad_Show_Ok);
        EXPECT_TRUE(PopupShows("buy_done!"));
        // Closed here so that the next round's popup check cannot be met by this notice.
        Helper()->ClosePopup();
        ads->ShowMiddleAd(2);
        ads->SetFullAdForGame(true);
        ads->RefreshFullAd();
        ads->ShowFullAdForAfterGame();
        EXPECT_EQ(AdStandInPanel::Find(AdStandIn::Panel::Middle), nullptr);
        EXPECT_EQ(AdStandInPanel::Find(AdStandIn::Panel::Full), nullptr);
    }
    // Clears the running and cooling flags, so that neither state can keep the touch from asking
    // for a video.
    Stage()->bGameDouble = false;
    Stage()->bEnableGameDouble = false;
    Logic()->TouchGameDouble();
    EXPECT_NE(Video(), nullptr) << "the videos still play";
}

}  // namespace
