// The shop tab through the play scene: each row's button, the exchange at its limit, the
// simulated purchases of passes and packages (accepted and declined), advertisements stopping for
// good, the video ladder with each video outcome, and the gem-spend confirmation.

#include "PlaySceneFixture.h"
#include "scene/ShopTabView.h"
#include "services/ShopGrants.h"

namespace {

// Opens the tab as a player does, then drives it either by tapping buttons or by calling the view
// and the managers directly. The records are read straight from their managers, so a test can set
// a starting value and check the result.
class ShopTab : public PlaySceneTest {
protected:
    void OpenTab() {
        Start();
        Game()->TouchMainBtn(BTN_SHOP);
        Advance(0.5);
        ASSERT_NE(Tab(), nullptr);
    }
    // Searched by type through the running scene on each call, so no pointer to the view is kept
    // between steps; nullptr when the tab is not open.
    static ShopTabView* Tab() {
        auto found = engine::FindInTree(
            *engine::Director::getInstance()->RunningScene(),
            [](engine::Node& n) { return dynamic_cast<ShopTabView*>(&n) != nullptr; });
        return found.empty() ? nullptr : static_cast<ShopTabView*>(found.front());
    }
    // Menu items with the same tag are skipped, so the result is the row and not a button. Needs
    // the tab open, since Tab() is dereferenced.
    static engine::Node* Row(int tag) {
        auto found = engine::FindInTree(*Tab(), [tag](engine::Node& n) {
            return n.Tag() == tag && dynamic_cast<engine::MenuItem*>(&n) == nullptr;
        });
        return found.empty() ? nullptr : found.front();
    }
    static ShopData* ShopRecord() { return ShopManager::getInstance()->GetData(); }
    static AdData* Ads() { return AdManager::getInstance()->GetData(); }
};

TEST_F(ShopTab, TheExchangeRefusesWith49GemsAndPaysWith50) {
    OpenTab();
    EXPECT_TRUE(Ports::Shop().IsInstalled());
    // The two sides of the price: 49 gems stay 49, give no gold and raise the notice; 50 gems
    // become 0 and give 500 gold. Closing the popup each round keeps the first round's notice from
    // being found in the second.
    for (const auto& [gems, paid] : {std::pair{49.0, false}, std::pair{50.0, true}}) {
        Player()->nGem = gems;
        Player()->nGold = 0;
        ShopManager::getInstance()->BuyGemGold();
        EXPECT_EQ(Player()->nGem, paid ? 0 : 49);
        EXPECT_EQ(Player()->nGold, paid ? 500 : 0);
        EXPECT_EQ(PopupShows("need_gem!"), !paid);
        Helper()->ClosePopup();
    }
}

TEST_F(ShopTab, EveryRowIsListedTopToBottom) {
    OpenTab();
    for (int tag :
         {ShopTabView::kTagVideoRow, ShopTabView::kTagPassRow + 1, ShopTabView::kTagPassRow + 2,
          ShopTabView::kTagPassRow + 3, 1, 2, 3, ShopTabView::kTagExchange}) {
        EXPECT_NE(Row(tag), nullptr) << tag;
    }
    EXPECT_NE(engine::FindText(*Tab(), "social_guide!"), nullptr) << "the first day's share row";
    // The flag is a plain field of the record, so the list has to be redrawn before the share row
    // can go.
    Settings()->bSR = true;
    Tab()->RedrawShopList();
    EXPECT_EQ(engine::FindText(*Tab(), "social_guide!"), nullptr);
}

// A pass bought in the shop: the confirmation says it is simulated; declined nothing happens,
// accepted the grant runs, advertisements stop for good and the pass row loses its button.
TEST_F(ShopTab, ASimulatedPassPurchaseGrantsAfterItsConfirmation) {
    OpenTab();
    Tab()->BuyPass(1);
    ASSERT_TRUE(PopupShows("simulated_buy!"));
    TapOn(ButtonIn(TopPopup(), "cancel!"));
    EXPECT_FALSE(Helper()->bPopupOpen);
    EXPECT_EQ(Stage()->Speed48, 0);
    EXPECT_TRUE(Ads()->Ad_Show_Ok);

    Tab()->BuyPass(1);
    TapOn(ButtonIn(TopPopup(), "buy!"));
    EXPECT_EQ(Stage()->Speed48, 172800);
    EXPECT_TRUE(Stage()->bGameDouble);
    EXPECT_FALSE(Ads()->Ad_Show_Ok);
    EXPECT_TRUE(PopupShows("buy_done!"));
    Helper()->ClosePopup();
    EXPECT_EQ(ButtonIn(Row(ShopTabView::kTagPassRow + 1), "buy!"), nullptr);
    // Forgets the host calls made so far, so the empty lists below speak for these two requests
    // alone.
    host_->ClearCalls();
    AdManager::getInstance()->ShowMiddleAd(2);
    AdManager::getInstance()->ShowFullAd(2);
    EXPECT_TRUE(host_->CallsOf("ShowMiddleAd").empty()) << "advertisements stopped for good";
    EXPECT_TRUE(host_->CallsOf("ShowFullAd").empty());
}

TEST_F(ShopTab, Package3IsGrantedTwiceWithOneMoreRebirthOnItsGod) {
    OpenTab();
    ShopGrants* grants = ShopGrants::getInstance();
    const double gems = Player()->nGem;
    grants->BuyDonePackage(1);
    Helper()->ClosePopup();
    EXPECT_EQ(Row(1), nullptr) << "package 1 is bought once";
    // The same friend, last in the list, is read again after each grant: the first gives rebirth 0
    // and step 10, the second rebirth 1 and step 10 + 11 = 21.
    for (int time = 0; time < 2; ++time) {
        grants->BuyDonePackage(3);
        Helper()->ClosePopup();
        const FriendItem& god = *SkillManager::getInstance()->GetData()->arFriendList.back();
        EXPECT_EQ(god.nRaceId, 10);
        EXPECT_EQ(god.nReborn, time);
        EXPECT_EQ(god.nStep, 10 + 11 * time);
    }
    EXPECT_EQ(ShopRecord()->nP3, 2);
    EXPECT_NE(Row(3), nullptr) << "package 3 stays on offer";
    // Package 1 adds 150 gems and each package 3 adds 2000, so 4150 in all.
    EXPECT_EQ(Player()->nGem, gems + 150 + 2 * 2000);
}

TEST_F(ShopTab, ThePackagePopupShowsItsContentsAndBuys) {
    OpenTab();
    Tab()->ShowPackage(2);
    ASSERT_TRUE(Helper()->bPopupOpen);
    EXPECT_NE(engine::FindText(*TopPopup(), "X 600"), nullptr);
    EXPECT_NE(engine::FindText(*TopPopup(), "X 1000"), nullptr);
    TapOn(ButtonIn(TopPopup(), "buy!"));
    ASSERT_TRUE(PopupShows("simulated_buy!"));
    // The package popup and the confirmation both have a "buy!" button. TopPopup() is asked again,
    // so this tap lands on the confirmation, and that is the one that grants.
    TapOn(ButtonIn(TopPopup(), "buy!"));
    EXPECT_TRUE(ShopRecord()->bP2);
}

// The ladder's first step is ready at once; each video outcome, with the doubled rewards.
TEST_F(ShopTab, TheVideoLadderPaysOnlyAWatchedVideo) {
    OpenTab();
    struct Case {
        FakeHost::VideoOutcome outcome;
        bool paid;
    };
    Ads()->nBuffCnt = 1;
    // The watched video comes last because it moves the ladder to step 2 and uses up the one
    // doubling set above. The failed outcomes before it must leave both alone, or the final 2 x 2
    // = 4 gems would not come out.
    for (const Case& c : {Case{FakeHost::VideoOutcome::NoVideo, false},
                          Case{FakeHost::VideoOutcome::ClosedEarly, false},
                          Case{FakeHost::VideoOutcome::Watched, true}}) {
        host_->ScriptVideo(c.outcome);
        const double gems = Player()->nGem;
        ShopManager::getInstance()->GetReward();
        if (c.outcome == FakeHost::VideoOutcome::NoVideo) {
            EXPECT_TRUE(PopupShows("ad_error!"));
            Helper()->ClosePopup();
            continue;
        }
        // A video that does start is still showing here; the 66 ticks that follow let it end
        // before the reward is checked.
        EXPECT_TRUE(Helper()->bVideoShowing);
        Advance(1.1);
        EXPECT_FALSE(Helper()->bVideoShowing) << "the video ended";
        EXPECT_EQ(Player()->nGem, c.paid ? gems + 4 : gems) << "step 1: 2 gems, doubled";
        EXPECT_EQ(ShopRecord()->nNowVRID, c.paid ? 2 : 1);
    }
    EXPECT_EQ(Ads()->nBuffCnt, 0);
    // Step 2 waits its 20 seconds: claimed early it refuses.
    ShopManager::getInstance()->GetReward();
    EXPECT_TRUE(PopupShows("waiting_more!"));
}

TEST_F(ShopTab, TheGemSpendConfirmationIsAcceptedOrDeclined) {
    Start();
    for (bool accept : {false, true}) {
        bool spent = false;
        // When accepted, this callback closes the confirmation itself; when declined, it must not
        // run and the popup still has to close. It holds a reference to a local of this round, so
        // the popup must be gone before the round ends.
        Game()->CheckUseGem(12, [&spent] {
            spent = true;
            Game()->CloseCheckUseGem();
        });
        ASSERT_TRUE(PopupShows("use_gem!"));
        TapOn(ButtonIn(TopPopup(), accept ? "yes!" : "no!"));
        EXPECT_EQ(spent, accept);
        EXPECT_FALSE(Helper()->bPopupOpen);
    }
}

}  // namespace
