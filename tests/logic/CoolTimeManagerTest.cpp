/*
 * Checks the cool-times kept by CoolTimeManager and its measuring of time spent away from the
 * game. While the game runs, ControllCoolTime adds one second per call to the running items; after
 * a pause, AdjustCoolTime adds what the wall clock says has passed since each item's stamp.
 * GetTimeGap measures the absence as a whole, from nLastPrevTime, and feeds the offline reward and
 * offline gold. ClockCheck runs both, but only when the server's time agrees with the device's.
 * The tests set engine::WallClock around kNow and read the shared record through Cool().
 */
#include <gtest/gtest.h>

#include "logic/CollectionRulesFixture.h"

namespace {

class CoolTimeTest : public CollectionRulesTest {
protected:
    CoolTimeManager* cool = CoolTimeManager::getInstance();

    // Pass only ids that are in the record. EXPECT reports a null but lets the function go on to
    // the dereference, and ASSERT cannot be used in a function that returns a value.
    CoolTimeItem& Item(const std::string& id) {
        CoolTimeItem* item = cool->GetCoolTimeItem(id);
        EXPECT_NE(item, nullptr) << id;
        return *item;
    }
    void Tick(int times) {
        for (int i = 0; i < times; ++i) {
            cool->ControllCoolTime(0.016f);  // any dt counts as one second
        }
    }
    // "NOT_GAME_GOLD" (id 9) owned.
    static void OwnOfflineGold() { TreasureManager::getInstance()->DoPickTreasure(9); }
};

// A fresh item counts as done, so its text shows the length of the next period: 21600 seconds as
// 06:00:00 and 60 as 01:00. The order of the list is checked along with its ids.
TEST_F(CoolTimeTest, FreshRecordHoldsSixRunOutCoolTimes) {
    const char* ids[] = {"FreeGem", "FreeCoin", "CoolTimeFriend", "CT_H", "CT_D", "CT_E"};
    ASSERT_EQ(Cool()->arCoolTimeList.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(Cool()->arCoolTimeList[i]->CoolTime_id, ids[i]);
        EXPECT_TRUE(cool->CheckCoolTimeDone(ids[i])) << ids[i];
    }
    EXPECT_EQ(cool->GetRemainCoolTimeStr("CoolTimeFriend"), "06:00:00");
    EXPECT_EQ(cool->GetRemainCoolTimeStr("CT_H"), "01:00");
}

TEST_F(CoolTimeTest, RemainingTimeText) {
    struct Case {
        int length;
        int elapsed;
        const char* text;
    };
    // The text is length minus elapsed, with hours shown only from 3600 seconds up: 3599 left
    // gives 59:59 and 3725 gives 01:02:05. With nothing or less than nothing left, the full length
    // is shown.
    const Case cases[] = {
        {21600, 21600 - 59, "00:59"},
        {21600, 21600 - 3600, "01:00:00"},
        {21600, 21600 - 3599, "59:59"},
        {21600, 21600 - 3725, "01:02:05"},
        {21600, 21600, "06:00:00"},  // nothing left: the whole next period
        {60, 0, "01:00"},
        {60, 55, "00:05"},
        {21600, 21700, "06:00:00"},  // more elapsed than the period (a damaged save)
    };
    for (const Case& c : cases) {
        CoolTimeItem& item = Item("CoolTimeFriend");
        item.nCoolTime = c.length;
        item.nNowCoolTimeSec = c.elapsed;
        EXPECT_EQ(cool->GetRemainCoolTimeStr("CoolTimeFriend"), c.text)
            << c.length << " " << c.elapsed;
    }
}

// An unknown id reads as not done although its gap is 0, so a gap of 0 alone does not prove that a
// cool-time has run out. Starting one adds no item.
TEST_F(CoolTimeTest, UnknownIdReadsAsNothing) {
    EXPECT_EQ(cool->GetCoolTimeItem("CT_X"), nullptr);
    EXPECT_FALSE(cool->CheckCoolTimeDone("CT_X"));
    EXPECT_EQ(cool->GetRemainCoolTimeGap("CT_X"), 0);
    cool->StartCoolTime("CT_X");
    EXPECT_EQ(Cool()->arCoolTimeList.size(), 6u);
}

TEST_F(CoolTimeTest, StartRestartsFromAnyStateAndKeepsTheAdjustDelay) {
    CoolTimeItem& item = Item("CT_H");
    // Leaves traces of an earlier, adjusted run in every field that StartCoolTime is expected to
    // reset, plus the delay of 17 that it must leave alone.
    item.nNowCoolTimeSec = 40;
    item.nLastPrevCoolTimeSec = 40;
    item.bAdjustCoolTime = true;
    item.nAdjustDelayCoolTime = 17;
    engine::WallClock::Set(kNow + 5);
    cool->StartCoolTime("CT_H");
    EXPECT_TRUE(item.bEnableCoolTime);
    EXPECT_FALSE(item.bCoolTimeDone);
    EXPECT_FALSE(item.bAdjustCoolTime);
    EXPECT_EQ(item.nNowCoolTimeSec, 0);
    EXPECT_EQ(item.nLastPrevCoolTimeSec, 0);
    // The start also stamps the clock, so a later catch-up counts from this moment and not from an
    // older save.
    EXPECT_EQ(item.nLastPrevCoolTime, kNow + 5);
    EXPECT_EQ(item.nAdjustDelayCoolTime, 17);
    EXPECT_EQ(cool->GetRemainCoolTimeGap("CT_H"), 60);
}

TEST_F(CoolTimeTest, TickRunsOutOnTheLastSecondAndTouchesOnlyRunningItems) {
    cool->StartCoolTime("CT_H");
    Tick(59);
    EXPECT_FALSE(cool->CheckCoolTimeDone("CT_H"));
    EXPECT_EQ(cool->GetRemainCoolTimeGap("CT_H"), 1);
    Tick(1);
    EXPECT_TRUE(cool->CheckCoolTimeDone("CT_H"));
    // The gap is 0 once the item is done, while the text already shows the next full period.
    EXPECT_EQ(cool->GetRemainCoolTimeGap("CT_H"), 0);
    EXPECT_EQ(cool->GetRemainCoolTimeStr("CT_H"), "01:00");
    Tick(5);  // a run-out item is no longer counted
    // The count rests at the full length of 60 until the next start; it does not fall back to 0.
    EXPECT_EQ(Item("CT_H").nNowCoolTimeSec, 60);
    EXPECT_EQ(Item("CT_D").nNowCoolTimeSec, 0);  // never started
}

TEST_F(CoolTimeTest, TickOfAnItemPastItsLengthStartsAgainAtOne) {
    cool->StartCoolTime("CT_E");
    // 75 is past the length of 60. The tick does not take that for finished but counts from 1
    // again, so 59 more ticks are needed.
    Item("CT_E").nNowCoolTimeSec = 75;
    Tick(1);
    EXPECT_EQ(Item("CT_E").nNowCoolTimeSec, 1);
    EXPECT_FALSE(cool->CheckCoolTimeDone("CT_E"));
}

TEST_F(CoolTimeTest, TickCompletingAnAdjustedItemRecordsTheFullLength) {
    cool->StartCoolTime("CT_D");
    CoolTimeItem& item = Item("CT_D");
    item.bAdjustCoolTime = true;
    // The delay of 30 is replaced by the item's full length, 60, on the tick that completes it.
    // The adjusted mark is dropped on that tick, not before.
    item.nAdjustDelayCoolTime = 30;
    Tick(59);
    EXPECT_TRUE(item.bAdjustCoolTime);
    Tick(1);
    EXPECT_FALSE(item.bAdjustCoolTime);
    EXPECT_EQ(item.nAdjustDelayCoolTime, 60);
}

TEST_F(CoolTimeTest, SavingStampsEveryItem) {
    cool->StartCoolTime("CoolTimeFriend");
    Tick(100);
    engine::WallClock::Set(kNow + 100);
    Cool()->SaveData();
    const CoolTimeItem& item = Item("CoolTimeFriend");
    // A save stores the moment together with the seconds elapsed by then. The catch-up needs both,
    // since it adds the time since the stamp to that count.
    EXPECT_EQ(item.nLastPrevCoolTime, kNow + 100);
    EXPECT_EQ(item.nLastPrevCoolTimeSec, 100);
}

// A running 21600-second offer cool-time saved with 100 seconds elapsed, the game closed, and
// a new launch whose clock check comes `away` seconds after the save.
TEST_F(CoolTimeTest, CatchUpAfterTimeAwayThroughASaveAndALaunch) {
    struct Case {
        int away;
        bool done;
        int elapsed;
    };
    // The sum of 100 saved seconds and the time away decides. 21500 reaches exactly 21600, done
    // with remainder 0; 21499 stops at 21599; 50000 gives 50100, which is two whole periods and
    // 6900 over. Unlike a tick, a catch-up that completes an item leaves the remainder and not the
    // full length.
    const Case cases[] = {{21500, true, 0},
                          {21499, false, 21599},
                          {0, false, 100},
                          {50000, true, (100 + 50000) % 21600}};
    for (const Case& c : cases) {
        // Sets the clock back before the start, so every case is stamped at kNow whatever the case
        // before it left.
        engine::WallClock::Set(kNow);
        cool->StartCoolTime("CoolTimeFriend");
        Tick(100);
        Cool()->SaveData();

        engine::WallClock::Set(kNow + c.away);
        Load<CoolTimeData>(cool);  // the next launch reads the stored record
        cool->AdjustCoolTime();
        EXPECT_EQ(cool->CheckCoolTimeDone("CoolTimeFriend"), c.done) << c.away;
        EXPECT_EQ(Item("CoolTimeFriend").nNowCoolTimeSec, c.elapsed) << c.away;
        EXPECT_EQ(Item("CoolTimeFriend").nLastPrevCoolTime, kNow) << "only a save moves the stamp";
    }
}

TEST_F(CoolTimeTest, CatchUpWithTheClockBehindTheStampCountsNothing) {
    cool->StartCoolTime("CT_H");
    Tick(10);
    // The start stamped kNow, so the clock is now 45 seconds behind the stamp. Those seconds are
    // kept as the adjust delay, and the 10 already counted neither shrink nor grow.
    engine::WallClock::Set(kNow - 45);
    cool->AdjustCoolTime();
    const CoolTimeItem& item = Item("CT_H");
    EXPECT_TRUE(item.bAdjustCoolTime);
    EXPECT_EQ(item.nAdjustDelayCoolTime, 45);
    EXPECT_EQ(item.nNowCoolTimeSec, 10);
    EXPECT_FALSE(item.bCoolTimeDone);
}

TEST_F(CoolTimeTest, CatchUpLeavesItemsThatAreNotRunning) {
    CoolTimeItem& never = Item("CT_D");
    // 5100 seconds lie between this stamp and the clock, far more than the item's length. The
    // count must stay 0 because the item was never started.
    never.nLastPrevCoolTime = kNow - 5000;
    engine::WallClock::Set(kNow + 100);
    cool->AdjustCoolTime();
    EXPECT_EQ(never.nNowCoolTimeSec, 0);
    EXPECT_TRUE(never.bCoolTimeDone);
}

TEST_F(CoolTimeTest, TimeAwayRaisesTheOfflineRewardFrom600Seconds) {
    struct Case {
        int away;
        int gap;
        bool flag;
    };
    // 600 seconds is the first gap that raises the reward. A clock that went backwards counts as a
    // gap of 0, not as a negative one.
    const Case cases[] = {{599, 599, false}, {600, 600, true}, {-30, 0, false}};
    for (const Case& c : cases) {
        // Cleared for each case, so the flag raised at 600 seconds cannot be mistaken for a result
        // of the -30 case.
        GameHelper::getInstance()->bOfflineRewardCheck = false;
        Cool()->nLastPrevTime = kNow;
        engine::WallClock::Set(kNow + c.away);
        EXPECT_EQ(cool->GetTimeGap(), c.gap) << c.away;
        EXPECT_EQ(GameHelper::getInstance()->bOfflineRewardCheck, c.flag) << c.away;
        EXPECT_EQ(cool->GetOutTimeSec(), c.gap);
        // The stamp moves to the present on every measurement, even when the clock went back, so
        // the same absence is not counted twice.
        EXPECT_EQ(Cool()->nLastPrevTime, kNow + c.away);
    }
}

TEST_F(CoolTimeTest, ADamagedStampFarInThePastSaturatesInsteadOfOverflowing) {
    OwnOfflineGold();
    Cool()->nLastPrevTime = INT32_MIN;
    // Only 5 below the top, so adding the time away would overflow the total as well as the gap.
    // Both must stop at INT32_MAX.
    Cool()->nOutGameTime = INT32_MAX - 5;
    engine::WallClock::Set(kNow);
    EXPECT_EQ(cool->GetTimeGap(), INT32_MAX);
    EXPECT_EQ(Cool()->nOutGameTime, INT32_MAX);
    EXPECT_TRUE(GameHelper::getInstance()->bOfflineRewardCheck);
}

TEST_F(CoolTimeTest, TimeAwayCountsTowardOfflineGoldOnlyWithTheTreasure) {
    Cool()->nLastPrevTime = kNow;
    engine::WallClock::Set(kNow + 1000);
    cool->GetTimeGap();
    // Without the treasure the 1000 seconds do not reach the offline gold total, though
    // GetOutTimeSec still reports them.
    EXPECT_EQ(Cool()->nOutGameTime, 0);
    EXPECT_EQ(cool->GetOutTimeSec(), 1000);

    OwnOfflineGold();
    engine::WallClock::Set(kNow + 1700);
    cool->GetTimeGap();
    // Only 700 are counted: the earlier measurement moved the stamp to kNow + 1000, so time spent
    // before the treasure was owned is not made up for.
    EXPECT_EQ(Cool()->nOutGameTime, 700);
    EXPECT_EQ(cool->GetOutTimeSec(), 700);
}

TEST_F(CoolTimeTest, WholeOfflineHoursCarryThePartialHourOver) {
    Cool()->nOutGameTime = 7300;
    // Reading the hours also takes them out of the total: 7300 is two hours and 100 seconds, and
    // the 100 stay for next time.
    EXPECT_EQ(cool->GetOutTime(), 2);
    EXPECT_EQ(Cool()->nOutGameTime, 100);

    OwnOfflineGold();
    Cool()->nLastPrevTime = kNow;
    engine::WallClock::Set(kNow + 3500);
    cool->GetTimeGap();
    // The 100 seconds kept from above and the 3500 just measured make exactly one hour. A second
    // read gives 0, since the hour has been handed out.
    EXPECT_EQ(cool->GetOutTime(), 1);
    EXPECT_EQ(Cool()->nOutGameTime, 0);
    EXPECT_EQ(cool->GetOutTime(), 0);
}

TEST_F(CoolTimeTest, SaveLastPrevTimeMarksTheMomentOfLeaving) {
    engine::WallClock::Set(kNow + 42);
    cool->SaveLastPrevTime();
    EXPECT_EQ(Cool()->nLastPrevTime, kNow + 42);
}

}  // namespace

namespace {

TEST_F(CoolTimeTest, ClockCheckWithinToleranceCatchesUpAndMeasuresTheGap) {
    struct Case {
        int serverOffset;
        bool passes;
    };
    // The tolerance is under 1200 seconds in either direction, so a difference of exactly 1200
    // already fails.
    const Case cases[] = {{1199, true}, {-1199, true}, {1200, false}, {-1200, false}, {0, true}};
    for (const Case& c : cases) {
        engine::WallClock::Set(kNow);
        // Starting again puts the count back to 0 and the stamp to kNow, so each case begins
        // without the 30 seconds caught up by an earlier one.
        cool->StartCoolTime("CT_H");
        Cool()->nLastPrevTime = kNow;
        engine::WallClock::Set(kNow + 30);
        EXPECT_EQ(cool->ClockCheck(kNow + 30 + c.serverOffset), c.passes) << c.serverOffset;
        // A failed check changes neither the item nor nLastPrevTime, so that time is still there
        // for a later check that passes.
        EXPECT_EQ(Item("CT_H").nNowCoolTimeSec, c.passes ? 30 : 0) << c.serverOffset;
        EXPECT_EQ(Cool()->nLastPrevTime, c.passes ? kNow + 30 : kNow) << c.serverOffset;
    }
}

}  // namespace

namespace {

TEST_F(CoolTimeTest, EachHourOfPlayPaysTheOwnedPlayTreasures) {
    struct Case {
        std::vector<int> owned;
        std::vector<std::pair<int, double>> gifts;  // money, amount
    };
    // Treasure 13 gives gold and 14 gives gems. The last case picks them in reverse, yet the gold
    // gift comes first. The long amount is 0.2 as a float widened to double, written out because
    // the comparison below is exact.
    const Case cases[] = {
        {{}, {}},
        {{13}, {{MONEY_GOLD, 0.20000000298023224}}},
        {{14, 13}, {{MONEY_GOLD, 0.20000000298023224}, {MONEY_GEM, 0.20000000298023224}}},
    };
    for (const Case& c : cases) {
        // Both records are loaded anew for each case, so treasures and gifts of the case before do
        // not add to this one.
        Load<TreasureData>(TreasureManager::getInstance());
        Load<ShopData>(ShopManager::getInstance());
        for (int id : c.owned) {
            TreasureManager::getInstance()->DoPickTreasure(id);
        }
        // Two seconds short of an hour: the first call reaches 3599 and pays nothing, the second
        // reaches 3600, pays and starts the hour again. nPlayTime is not reset with it and goes
        // from 10 to 12.
        Cool()->nInGameTime = 3598;
        Cool()->nPlayTime = 10;
        cool->CountPlaySecond();
        EXPECT_TRUE(Shop()->arGiftRewardList.empty());
        cool->CountPlaySecond();
        EXPECT_EQ(Cool()->nInGameTime, 0);
        EXPECT_EQ(Cool()->nPlayTime, 12);
        const auto& gifts = Shop()->arGiftRewardList;
        ASSERT_EQ(gifts.size(), c.gifts.size());
        for (size_t i = 0; i < gifts.size(); ++i) {
            EXPECT_EQ(gifts[i]->nType, GIFT_GIFT);
            EXPECT_EQ(gifts[i]->nRewardType, c.gifts[i].first);
            EXPECT_EQ(gifts[i]->nReward, c.gifts[i].second);
            EXPECT_EQ(gifts[i]->msg, c.gifts[i].first == MONEY_GOLD ? "treasure13" : "treasure14");
        }
    }
}

}  // namespace
