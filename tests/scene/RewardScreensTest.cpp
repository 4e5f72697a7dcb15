// The play scene's modal screens through the scene: the achievements (a claim, the next kind's
// tab) and the reward inbox (one entry, all entries, the 20-entry limit, opening by itself after
// time away, the gift guide on closing), and a damaged save's inbox of thousands of entries.

#include "PlaySceneFixture.h"
#include "scene/AchievementsPopup.h"
#include "scene/RewardListPopup.h"

namespace {

// Both screens are looked up afresh through the play layer's child tags, so after a tap, a close
// or a scene reload the helpers see what is there now, or nullptr. Rows carry kRowTagBase plus the
// quest or entry id, so one lookup serves both screens.
class RewardScreens : public PlaySceneTest {
protected:
    static engine::Node* Achievements() { return Game()->GetChildByTag(POPUP_TAG_ACHIEVEMENTS); }
    static RewardListPopup* Inbox() {
        return dynamic_cast<RewardListPopup*>(Game()->GetChildByTag(POPUP_TAG_REWARD_LIST));
    }
    // The first node with the row's tag, or nullptr when the open tab has no such row. The screen
    // is dereferenced, so assert that it is open first.
    static engine::Node* Row(engine::Node* screen, int id) {
        auto found = engine::FindInTree(*screen, [id](engine::Node& n) {
            return n.Tag() == RewardListPopup::kRowTagBase + id;
        });
        return found.empty() ? nullptr : found.front();
    }
    // Counts by tag range and leaves menu items out, so a button with a tag in that range is not
    // taken for another row.
    static int Rows(engine::Node* screen) {
        return static_cast<int>(engine::FindInTree(*screen, [](engine::Node& n) {
                                    return n.Tag() >= RewardListPopup::kRowTagBase &&
                                           dynamic_cast<engine::MenuItem*>(&n) == nullptr;
                                }).size());
    }
    static ShopData* Lists() { return ShopManager::getInstance()->GetData(); }
    // Goes through the manager's insert, so the list limit applies. On a fresh game the ids run 1,
    // 2, 3 in the order given.
    static void Gift(double gems, const std::string& text) {
        ShopManager::getInstance()->InsertRewardList(GIFT_GIFT, MONEY_GEM, gems, text);
    }
};

TEST_F(RewardScreens, AQuestIsClaimedOnceAndTheNextKindIsATabAway) {
    Start();
    Stage()->nTouch = 150;  // past the first touch goal (100)
    Game()->ShowAchievement();
    ASSERT_NE(Achievements(), nullptr);
    EXPECT_TRUE(Ports::Achievements().IsInstalled());
    EXPECT_TRUE(Logic()->StageSuspended());
    EXPECT_EQ(Rows(Achievements()), 11) << "the touch tab shows the eleven touch quests";
    EXPECT_NE(engine::FindText(*Achievements(), "now_touch! : 150"), nullptr);

    const double gold = Player()->nGold;
    engine::MenuItem* claim = ButtonIn(Row(Achievements(), 1), "reward_get!");
    ASSERT_NE(claim, nullptr);
    TapOn(claim);
    EXPECT_EQ(Player()->nGold, gold + QuestManager::getInstance()->GetQuestItem(1)->nReward);
    EXPECT_TRUE(QuestManager::getInstance()->GetQuestItem(1)->bDone);
    EXPECT_NE(engine::FindText(*Row(Achievements(), 1), "get_reward!"), nullptr);
    EXPECT_EQ(ButtonIn(Row(Achievements(), 1), "reward_get!"), nullptr) << "claimed once";
    EXPECT_EQ(ButtonIn(Row(Achievements(), 2), "reward_get!"), nullptr) << "not reached yet";

    // The level tab: the first level quest (level 10) is not reached by a new player.
    TapOn(ButtonIn(Achievements(), "level!"));
    EXPECT_EQ(QuestManager::getInstance()->GetQuestTab(), 2);
    EXPECT_NE(engine::FindText(*Achievements(), "now_level! : 1"), nullptr);

    // Back has to undo what opening did: the port is uninstalled, the popup flag drops, and the
    // quest tab, left on 2 by the tap above, returns to 1.
    Back();
    EXPECT_EQ(Achievements(), nullptr);
    EXPECT_FALSE(Ports::Achievements().IsInstalled());
    EXPECT_FALSE(Helper()->bPopupOpen);
    EXPECT_EQ(QuestManager::getInstance()->GetQuestTab(), 1);
}

TEST_F(RewardScreens, TheInboxCollectsOneEntryAndAllWithItsLimitVisible) {
    Start();
    // Amount, id and text number all equal i. With 22 gifts and room for 20, ids 1 and 2 are gone
    // and 3 is the oldest left, so row 1 is missing below and row 3 pays 3 gems.
    for (int i = 1; i <= 22; ++i) {
        Gift(i, "gift " + std::to_string(i));
    }
    ASSERT_EQ(Lists()->arGiftRewardList.size(), 20u) << "the oldest two pushed out";
    EXPECT_TRUE(ShopManager::getInstance()->HoldsUncollectedRewards());
    Game()->ShowRewardList(3);
    ASSERT_NE(Inbox(), nullptr);
    EXPECT_EQ(Rows(Inbox()), 20);
    EXPECT_EQ(Row(Inbox(), 1), nullptr);
    EXPECT_NE(engine::FindText(*Inbox(), "recent20!"), nullptr);

    const double gems = Player()->nGem;
    TapOn(ButtonIn(Row(Inbox(), 3), "reward_get!"));
    EXPECT_EQ(Player()->nGem, gems + 3);
    EXPECT_NE(engine::FindText(*Row(Inbox(), 3), "get_reward!"), nullptr);
    EXPECT_EQ(ButtonIn(Row(Inbox(), 3), "reward_get!"), nullptr);

    TapOn(ButtonIn(Inbox(), "get_all!"));
    double all = 0;
    // Gift 3 is already collected, so the rest is 4 + 5 + ... + 22 = 247 and the whole gain 250;
    // 253 would mean gift 3 was paid twice.
    for (int i = 4; i <= 22; ++i) {
        all += i;
    }
    EXPECT_EQ(Player()->nGem, gems + 3 + all);
    EXPECT_EQ(ShopManager::getInstance()->UncollectedRewards(true), 0);
    EXPECT_FALSE(ShopManager::getInstance()->HoldsUncollectedRewards());
    // Closing from the gift tab offers nothing more.
    TapOn(ButtonIn(Inbox(), "ok!"));
    EXPECT_EQ(Inbox(), nullptr);
    EXPECT_FALSE(Helper()->bPopupOpen);
    ShopManager::getInstance()->InsertRewardList(GIFT_NOT_GAME, MONEY_GOLD, 7, "treasure9");
    EXPECT_TRUE(ShopManager::getInstance()->HoldsUncollectedRewards()) << "an away entry";
}

TEST_F(RewardScreens, ClosingTheAwayTabWithAGiftWaitingOffersTheGifts) {
    Start();
    Gift(5, "from the team");
    ShopManager::getInstance()->InsertRewardList(GIFT_NOT_GAME, MONEY_GOLD, 7, "treasure9");
    Game()->ShowRewardList(2);
    ASSERT_NE(Inbox(), nullptr);
    // Gifts and away entries are listed separately: tab 2 shows the away entry alone although a
    // gift is waiting too.
    EXPECT_EQ(Rows(Inbox()), 1);
    TapOn(ButtonIn(Inbox(), "ok!"));
    ASSERT_TRUE(PopupShows("gift_guide!"));
    TapOn(ButtonIn(TopPopup(), "ok!"));
    ASSERT_NE(Inbox(), nullptr);
    EXPECT_EQ(Inbox()->Tab(), 3);
}

TEST_F(RewardScreens, TheInboxOpensByItselfAfterTimeAway) {
    Start();
    Advance(1.1);
    ASSERT_EQ(Inbox(), nullptr);
    // The 66 ticks above are the control: without time away nothing opens. The absence is then set
    // by hand, because the scene is already running.
    CoolTimeManager::getInstance()->GetData()->nOutGameTimeR = 3600;
    Helper()->bOfflineRewardCheck = true;
    // The simulation's kills reload the play scene; the inbox opens on the new one.
    Advance(2.5);
    // Inbox() asks for the current layer again, so it finds the screen on the reloaded scene; a
    // pointer kept from before Advance would belong to the old one.
    ASSERT_NE(Inbox(), nullptr) << "the offline simulation posted stage progress";
    EXPECT_FALSE(Logic()->sceneReloadPending);
    EXPECT_EQ(Inbox()->Tab(), 2);
    EXPECT_GT(Rows(Inbox()), 0);
    EXPECT_TRUE(Logic()->StageSuspended());
}

TEST_F(RewardScreens, TheLadderTabShowsEveryStep) {
    Start();
    Game()->ShowRewardList(1);
    ASSERT_NE(Inbox(), nullptr);
    EXPECT_NE(engine::FindText(*Inbox(), "reward_step!"), nullptr);
    EXPECT_EQ(engine::FindInTree(*Inbox(),
                                 [](engine::Node& n) {
                                     auto* label = dynamic_cast<engine::Label*>(&n);
                                     return label != nullptr && label->String() == "reward_step!";
                                 })
                  .size(),
              8u);
}

// A damaged save with thousands of entries in each list, odd currencies and ids at the end of
// the range: the newest 20 show, every one collects, nothing breaks.
TEST_F(RewardScreens, AnInboxOfThousandsShowsTheNewestTwenty) {
    // Pushed straight into the record before Start(), which bypasses InsertRewardList and its
    // limit.
    auto& gifts = Lists()->arGiftRewardList;
    for (int i = 0; i < 5000; ++i) {
        auto entry = std::make_shared<GameRewardItem>();
        // Rows() counts a tag only at or above kRowTagBase, so the 20 rows expected below also
        // require that the entry with the largest int as its id still gets a tag in that range.
        entry->nID = i == 4999 ? std::numeric_limits<int>::max() : i;
        entry->nType = i % 7 == 0 ? 42 : GIFT_GIFT;
        entry->nRewardType = i % 5 == 0 ? 77 : MONEY_GEM;
        entry->nReward = 1;
        entry->msg = std::string(i % 3 == 0 ? 300 : 3, 'x');
        gifts.push_back(entry);
    }
    Start();
    Game()->ShowRewardList(3);
    ASSERT_NE(Inbox(), nullptr);
    EXPECT_EQ(Rows(Inbox()), ShopManager::kRewardListLimit);
    const double silver = Player()->nSilver;
    TapOn(ButtonIn(Inbox(), "get_all!"));
    EXPECT_EQ(ShopManager::getInstance()->UncollectedRewards(true), 0);
    // Collecting reaches beyond the 20 rows shown: currency 77 is on every fifth entry, so 5000 /
    // 5 = 1000 entries pay 1 silver each. The newest 20 alone (i from 4980 to 4999) would pay 4.
    EXPECT_EQ(Player()->nSilver, silver + 1000) << "an unknown currency pays silver";
    Back();
    EXPECT_EQ(Inbox(), nullptr);
}

}  // namespace
