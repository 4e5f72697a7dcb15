/*
 * Checks the reward inbox and the waiting timer of the reward videos. InsertRewardList files an
 * entry in one of two lists, gifts or away rewards, each with its own id counter, and pushes out
 * the oldest entry once a list holds 20. UpdateTimerForReward is called once per second and adds
 * one to the current step's count while bRewardStart is set. Only a shown shop tab makes it redraw
 * and stop at the end of the wait.
 */
#include <gtest/gtest.h>

#include <limits>

#include "logic/CollectionRulesFixture.h"
#include "logic/ScreenPorts.h"
#include "store/records/ShopData.h"

namespace {

class ShopInboxTest : public CollectionRulesTest {
protected:
    ShopManager* shop = ShopManager::getInstance();

    // Reduces a list to its ids in order, so one comparison covers size, order and numbering.
    static std::vector<int> Ids(const ItemList<GameRewardItem>& list) {
        std::vector<int> ids;
        for (const auto& entry : list) {
            ids.push_back(entry->nID);
        }
        return ids;
    }
};

TEST_F(ShopInboxTest, PostsAnUncollectedEntryWithTheNextId) {
    shop->InsertRewardList(GIFT_GIFT, MONEY_GEM, 20, "hot_reward");
    ASSERT_EQ(Shop()->arGiftRewardList.size(), 1u);
    const GameRewardItem& entry = *Shop()->arGiftRewardList[0];
    EXPECT_EQ(entry.nID, 1);
    EXPECT_EQ(entry.nType, GIFT_GIFT);
    EXPECT_EQ(entry.nRewardType, MONEY_GEM);
    EXPECT_EQ(entry.nReward, 20);
    EXPECT_EQ(entry.msg, "hot_reward");
    EXPECT_FALSE(entry.bDone);
    EXPECT_EQ(Shop()->GiftRewardId, 2);
    EXPECT_TRUE(Shop()->arNotGameRewardList.empty());
}

// A counter read at the end of its range (2^31 and more read as 2,147,483,647) renumbers the list
// instead of overflowing into negative ids.
TEST_F(ShopInboxTest, AnIdCounterAtTheLimitRenumbersTheListInsteadOfOverflowing) {
    // Entry "a" has id 1. With the counter at its limit, posting "b" renumbers the list from 1, so
    // "b" gets 2 and "c" then takes 3, leaving the counter at 4.
    shop->InsertRewardList(GIFT_GIFT, MONEY_GEM, 1, "a");
    Shop()->GiftRewardId = std::numeric_limits<int>::max();
    shop->InsertRewardList(GIFT_GIFT, MONEY_GEM, 2, "b");
    shop->InsertRewardList(GIFT_GIFT, MONEY_GEM, 3, "c");
    EXPECT_EQ(Ids(Shop()->arGiftRewardList), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Shop()->GiftRewardId, 4);
}

// GIFT_AD and GIFT_NOT_GAME go to the same list and draw ids 1 and 2 from one counter; the gift
// starts again at 1 in its own list.
TEST_F(ShopInboxTest, AwayEntriesShareOneListAndCounterApartFromGifts) {
    shop->InsertRewardList(GIFT_AD, MONEY_SILVER, 5000, "stage");
    shop->InsertRewardList(GIFT_NOT_GAME, MONEY_GOLD, 0.4, "treasure9");
    shop->InsertRewardList(GIFT_GIFT, MONEY_GOLD, 0.2, "treasure13");
    EXPECT_EQ(Ids(Shop()->arNotGameRewardList), (std::vector<int>{1, 2}));
    EXPECT_EQ(Shop()->arNotGameRewardList[1]->nType, GIFT_NOT_GAME);
    EXPECT_EQ(Shop()->NotGameRewardId, 3);
    EXPECT_EQ(Ids(Shop()->arGiftRewardList), (std::vector<int>{1}));
    EXPECT_EQ(Shop()->GiftRewardId, 2);
}

TEST_F(ShopInboxTest, TheTwentyFirstEntryPushesOutTheOldestEvenUncollected) {
    for (int i = 0; i < 20; ++i) {
        shop->InsertRewardList(GIFT_GIFT, MONEY_GEM, i, "gift");
    }
    ASSERT_EQ(Shop()->arGiftRewardList.size(), 20u);
    // The second entry is marked so that it can be recognised at the front after the next post,
    // which removes the uncollected entry with id 1.
    Shop()->arGiftRewardList[1]->bDone = true;  // collected entries stay until pushed out

    shop->InsertRewardList(GIFT_GIFT, MONEY_GEM, 99, "gift");
    auto& list = Shop()->arGiftRewardList;
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list.front()->nID, 2);
    EXPECT_TRUE(list.front()->bDone);
    EXPECT_EQ(list.back()->nID, 21);
    EXPECT_EQ(list.back()->nReward, 99);

    shop->InsertRewardList(GIFT_GIFT, MONEY_GEM, 100, "gift");
    EXPECT_EQ(list.front()->nID, 3);
    EXPECT_EQ(list.back()->nID, 22);
    EXPECT_EQ(Shop()->GiftRewardId, 23);  // ids are never reused
    EXPECT_TRUE(Shop()->arNotGameRewardList.empty());
}

// A post removes at most one entry, so 25 stays 25 and the list is not cut down to 20. Only id 1
// is lost, and the new entry takes 26.
TEST_F(ShopInboxTest, AnOversizedListFromASaveLosesOneEntryPerPost) {
    for (int i = 0; i < 25; ++i) {
        auto entry = std::make_shared<GameRewardItem>();
        entry->nID = i + 1;
        Shop()->arNotGameRewardList.push_back(entry);
    }
    // The entries were added directly, past the counter, so it is moved on by hand to keep the ids
    // unique.
    Shop()->NotGameRewardId = 26;
    shop->InsertRewardList(GIFT_NOT_GAME, MONEY_GOLD, 1, "treasure9");
    EXPECT_EQ(Shop()->arNotGameRewardList.size(), 25u);
    EXPECT_EQ(Shop()->arNotGameRewardList.front()->nID, 2);
    EXPECT_EQ(Shop()->arNotGameRewardList.back()->nID, 26);
}

TEST_F(ShopInboxTest, PostedEntriesSurviveASaveAndALaunch) {
    shop->InsertRewardList(GIFT_GIFT, MONEY_GEM, 100, "social_reward");
    shop->InsertRewardList(GIFT_NOT_GAME, MONEY_GOLD, 0.6000000089406967, "treasure9");
    Shop()->SaveData();
    // Reads the saved data back through the manager. The counters must return with the lists, or
    // new entries would repeat ids already in use.
    Load<ShopData>(shop);
    ASSERT_EQ(Shop()->arGiftRewardList.size(), 1u);
    EXPECT_EQ(Shop()->arGiftRewardList[0]->msg, "social_reward");
    ASSERT_EQ(Shop()->arNotGameRewardList.size(), 1u);
    EXPECT_EQ(Shop()->arNotGameRewardList[0]->nRewardType, MONEY_GOLD);
    EXPECT_EQ(Shop()->GiftRewardId, 2);
    EXPECT_EQ(Shop()->NotGameRewardId, 2);
}

// ---- the reward-video ladder's timer ----

struct RecordingShopTab : ShopTab {
    std::vector<std::string> calls;
    void SetRewardTimerLabel(const std::string& text) override { calls.push_back("label " + text); }
    void RedrawRewardRow() override { calls.push_back("row"); }
};

TEST_F(ShopInboxTest, TheLadderCountsWhileStartedAndTheShownTabStopsItAtZero) {
    Shop()->nNowVRID = 2;  // 20 seconds to wait, none counted yet
    VideoRewardItem* step = shop->GetNowRewardVideoItem(2);
    ASSERT_NE(step, nullptr);

    // The tab is not shown: the count goes on past the need and the step keeps counting.
    for (int i = 0; i < 25; ++i) {
        shop->UpdateTimerForReward();
    }
    // Five more than the 20 needed: reaching the need does not stop the count by itself.
    EXPECT_EQ(step->nPastTime, 25);
    EXPECT_TRUE(Shop()->bRewardStart);

    // Shown: the next second finds nothing left and stops the step.
    RecordingShopTab tab;
    PortGuard<ShopTab> shown = Ports::Shop().Install(tab);
    // This call still counts, from 25 to 26, then finds the wait over, shows "Enable", redraws the
    // row and clears bRewardStart.
    shop->UpdateTimerForReward();
    EXPECT_EQ(tab.calls, (std::vector<std::string>{"label Enable", "row"}));
    EXPECT_FALSE(Shop()->bRewardStart);
    shop->UpdateTimerForReward();  // stopped: nothing counts or redraws
    EXPECT_EQ(step->nPastTime, 26);
    EXPECT_EQ(tab.calls.size(), 2u);

    // The next step, shown from its start, shows the time left each second.
    Shop()->nNowVRID = 3;  // 30 seconds
    // The finished step cleared the flag, so it has to be set again before the next step counts.
    Shop()->bRewardStart = true;
    tab.calls.clear();
    shop->UpdateTimerForReward();
    shop->UpdateTimerForReward();
    // The second is counted before the label is written, so a wait of 30 first shows 29.
    EXPECT_EQ(tab.calls, (std::vector<std::string>{"label 00:00:29", "label 00:00:28"}));
}

TEST_F(ShopInboxTest, TheLadderTimerIgnoresAStepThatDoesNotExistAndACountAtItsLimit) {
    Shop()->nNowVRID = 99;
    // Has to return without finding a step; the lookup below answers null for the same id.
    shop->UpdateTimerForReward();
    EXPECT_EQ(shop->GetNowRewardVideoItem(99), nullptr);

    Shop()->nNowVRID = 8;
    VideoRewardItem* last = shop->GetNowRewardVideoItem(8);
    // One more second would overflow the int, so the count must stay where it is.
    last->nPastTime = std::numeric_limits<int>::max();
    shop->UpdateTimerForReward();
    EXPECT_EQ(last->nPastTime, std::numeric_limits<int>::max());
}

}  // namespace
