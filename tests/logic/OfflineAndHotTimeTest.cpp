/*
 * Exercises two groups of game rules: what a player earns while away, and the gifts and
 * notifications tied to fixed hours of the day. For the first group a test sets the player's
 * strength and the seconds of absence, calls CalReward and reads the stage counters, the
 * experience and the inbox. For the second it sets the wall clock and calls the hot-time methods.
 * The fixture records the log lines and supplies the texts, so results can be compared as whole
 * lists.
 */
#include <ctime>
#include <map>

#include "RulesFixture.h"
#include "engine/Log.h"

namespace {

class OfflineRules : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        // The lambda captures nothing and gets the fixture back through self. The line end is cut
        // off so that expected lines can be written without it.
        engine::SetLogSink(
            [](const std::string& line, void* self) {
                std::string text = line;
                if (!text.empty() && text.back() == '\n') {
                    text.pop_back();
                }
                static_cast<OfflineRules*>(self)->log_.push_back(text);
            },
            this);
        host_->AnswerWith("getStringFromKey", [](const std::vector<std::string>& args) {
            // The text of reward_stage keeps its %d here; the logic puts the stage in, which gives
            // "Stage 5 cleared" in the first test.
            static const std::map<std::string, std::string> texts = {
                {"reward_stage", "Stage %d cleared"}, {"treasure9", "Offline gold"},
                {"hot_reward", "Hot time!"},          {"hot_time13", "Hot time at 13:00"},
                {"hot_time19", "Hot time at 19:00"},
            };
            auto it = texts.find(args.at(0));
            return it != texts.end() ? it->second : std::string();
        });
    }
    void TearDown() override {
        // Has to come off before the fixture is destroyed, because the sink holds a pointer to it.
        engine::SetLogSink(nullptr, nullptr);
        RulesTest::TearDown();
    }

    // The two clocks are separate: the first number feeds the simulated fight, the second the
    // offline gold. Both are overwritten on each call, so leaving out the second also clears a
    // remainder from an earlier call.
    static void Away(int seconds, int offlineGoldSeconds = 0) {
        CoolTimeData* clock = CoolTimeManager::getInstance()->GetData();
        clock->nOutGameTimeR = seconds;
        clock->nOutGameTime = offlineGoldSeconds;
    }

    struct Entry {
        int type, money;
        double amount;
        std::string msg;
        bool operator==(const Entry&) const = default;
    };
    // Copies the list into plain values, in its own order, so that a test can compare it with one
    // expected vector.
    static std::vector<Entry> AwayList() {
        std::vector<Entry> out;
        for (const auto& e : Inbox()->arNotGameRewardList) {
            out.push_back({e->nType, e->nRewardType, e->nReward, e->msg});
        }
        return out;
    }

    std::vector<std::string> log_;
};

TEST_F(OfflineRules, ScriptedAbsenceWithStageUpsGemsAndOfflineGold) {
    Player()->nAttack = 1e6;  // every enemy falls to the first blow
    Player()->nTempGold = 0;
    OwnTreasure("NOT_GAME_GOLD", 5);
    Away(1200, 10 * 3600 + 100);  // 20 minutes: 40 exchanges; 10 whole offline hours

    EXPECT_TRUE(Logic()->CalReward());

    EXPECT_EQ(log_, (std::vector<std::string>{"SEC 1200", "nCnt 40"}));
    // Two exchanges per enemy (the blow, then the kill): 20 steps, four stages.
    EXPECT_EQ(Stage()->nNowStage, 5);
    // Five kills clear a stage: 20 kills from stage 1 lead to stage 5, step 1, and raise the total
    // step from 1 to 21.
    EXPECT_EQ(Stage()->nStateStep, 1);
    EXPECT_EQ(Stage()->nTotalStep, 21);
    EXPECT_EQ(Stage()->nStageMaxStepForGem, 21);
    EXPECT_EQ(Player()->nExp, 10);  // + 2 per kill, the excess carried
    // Together with nExp this makes 40, which is 2 for each of the 20 kills.
    EXPECT_EQ(Player()->nAcExp, 30);
    EXPECT_DOUBLE_EQ(Player()->nTempGold, 0);
    // The 10 whole hours are consumed: 36100 - 36000 leaves 100 seconds. At 5 gold an hour they
    // pay the 50 in the list below.
    EXPECT_EQ(CoolTimeManager::getInstance()->GetData()->nOutGameTime, 100);
    // Silver: 5 kills x 30 x stage, paid on each stage up: 150 + 300 + 450 + 600.
    EXPECT_EQ(AwayList(), (std::vector<Entry>{
                              {GIFT_NOT_GAME, MONEY_GOLD, 50, "Offline gold"},
                              {GIFT_AD, MONEY_SILVER, 1500, "Stage 5 cleared"},
                              {GIFT_AD, MONEY_GEM, 28, "Stage 5 cleared"},
                          }));
    EXPECT_TRUE(Inbox()->arGiftRewardList.empty());
}

TEST_F(OfflineRules, DeathsGoBackToStepOneAndLoseThePot) {
    // Attack 5 against 10 HP: three exchanges per kill, two blows taken; 5 HP last two kills.
    Player()->nAttack = 5;
    Player()->nHPMax = 5;
    Player()->nTempGold = 0;
    // 210 seconds make 7 exchanges. Six of them give two kills, with 4 experience and 60 in the
    // pot; the seventh brings the death, which resets the steps and empties the pot but leaves the
    // experience.
    Away(7 * 30);
    ShowPlayScene();

    EXPECT_FALSE(Logic()->CalReward());  // no stage went up

    EXPECT_EQ(Stage()->nNowStage, 1);
    EXPECT_EQ(Stage()->nStateStep, 1);
    EXPECT_EQ(Stage()->nTotalStep, 1);
    EXPECT_EQ(Stage()->nNowEnemyLevel, 1);
    EXPECT_DOUBLE_EQ(Player()->nTempGold, 0);  // 60 collected, lost with the death
    EXPECT_EQ(Player()->nExp, 4);
    EXPECT_TRUE(AwayList().empty());
    // Kills happened while the play scene showed: a new play scene shows them.
    EXPECT_EQ(scene_.calls, std::vector<std::string>{"Restart"});
}

TEST_F(OfflineRules, KillsDuringABattleModeReloadTheSceneLater) {
    Player()->nAttack = 1e6;
    Away(60);
    ShowPlayScene();
    // One minute is two exchanges and thus one kill, which outside a battle mode restarts the
    // scene at once. Here the pending mark is set instead.
    Logic()->battleMode = true;
    Logic()->CalReward();
    EXPECT_TRUE(Logic()->sceneReloadPending);
    EXPECT_TRUE(scene_.calls.empty());
}

TEST_F(OfflineRules, ExchangesCountWholeHalfMinutes) {
    Player()->nAttack = 1e6;
    struct Case {
        int seconds, stepAfter;
    };
    // An exchange takes 30 seconds and a kill takes two of them: 59 seconds give 1 exchange and no
    // kill, 119 give 3 and one kill, 120 give 4 and two kills. The step goes back to 1 for each
    // case.
    for (Case c : {Case{29, 1}, Case{59, 1}, Case{60, 2}, Case{119, 2}, Case{120, 3}}) {
        Stage()->nStateStep = 1;
        Away(c.seconds);
        Logic()->CalReward();
        EXPECT_EQ(Stage()->nStateStep, c.stepAfter) << c.seconds;
    }
}

TEST_F(OfflineRules, OfflineGoldOnlyWithTheTreasureAndWholeHours) {
    Away(0, 5 * 3600);
    EXPECT_FALSE(Logic()->CalReward());
    EXPECT_TRUE(AwayList().empty());
    // Without the treasure the hours are still taken out.
    EXPECT_EQ(CoolTimeManager::getInstance()->GetData()->nOutGameTime, 0);

    // This is 0.2 held in a float and widened to double, so an expected value built from a plain
    // 0.2 would not match. 7300 seconds hold two whole hours and pay twice this amount, while 3599
    // hold none.
    OwnTreasure("NOT_GAME_GOLD", 0.20000000298023224);
    Away(0, 3599);
    EXPECT_FALSE(Logic()->CalReward());
    EXPECT_TRUE(AwayList().empty());
    Away(0, 7300);
    EXPECT_FALSE(Logic()->CalReward());  // income alone is not stage progress
    ASSERT_EQ(AwayList().size(), 1u);
    EXPECT_DOUBLE_EQ(AwayList()[0].amount, 0.20000000298023224 * 2);
}

TEST_F(OfflineRules, AResultNotYetShownBlocksANewSimulation) {
    GameHelper::getInstance()->bOfflineReward = true;
    Player()->nAttack = 1e6;
    Away(3000);
    // True here reports the result that is still waiting, not a new one: the total step stays at 1
    // and not even the "SEC" line is logged.
    EXPECT_TRUE(Logic()->CalReward());
    EXPECT_EQ(Stage()->nTotalStep, 1);
    EXPECT_TRUE(log_.empty());
}

std::time_t LocalTime(int hour, int minute, int second = 0) {
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 4;
    tm.tm_mday = 14;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving time applies, so the hour
    // asked for is the local hour in any zone.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

TEST_F(OfflineRules, HotTimeWindows) {
    ShowPlayScene();  // on the play scene
    struct Case {
        int hour, minute;
        bool gift;
        bool afternoon;
    };
    // Both windows include their last minute: 15:01 and 21:01 still give the gift, 15:02 and 21:02
    // do not. The afternoon value is read only for rows with a gift, where it picks the flag to
    // check.
    const Case cases[] = {
        {12, 59, false, true}, {13, 0, true, true},    {15, 1, true, true},
        {15, 2, false, true},  {18, 59, false, false}, {19, 0, true, false},
        {21, 1, true, false},  {21, 2, false, false},  {3, 0, false, false},
    };
    for (const Case& c : cases) {
        // A flag left from one row would hold back the gift of a later one, for example 15:01
        // after 13:00.
        Stage()->reward13 = false;
        Stage()->reward19 = false;
        Inbox()->arGiftRewardList.clear();
        scene_.calls.clear();
        engine::WallClock::Set(LocalTime(c.hour, c.minute));
        Logic()->CheckHotTimeReward();
        ASSERT_EQ(Inbox()->arGiftRewardList.size(), c.gift ? 1u : 0u) << c.hour << ":" << c.minute;
        if (c.gift) {
            const auto& gift = *Inbox()->arGiftRewardList[0];
            EXPECT_EQ(gift.nType, GIFT_GIFT);
            EXPECT_EQ(gift.nRewardType, MONEY_GEM);
            EXPECT_DOUBLE_EQ(gift.nReward, 20);
            EXPECT_EQ(gift.msg, "Hot time!");
            EXPECT_EQ(scene_.calls, std::vector<std::string>{"ShowRewardList 3"});
            EXPECT_EQ(c.afternoon ? Stage()->reward13 : Stage()->reward19, true);
            // Once per window and day.
            Logic()->CheckHotTimeReward();
            EXPECT_EQ(Inbox()->arGiftRewardList.size(), 1u);
        }
    }
}

TEST_F(OfflineRules, HotTimeGiftNeedsTheOnlineFlag) {
    engine::WallClock::Set(LocalTime(14, 0));
    GameHelper::getInstance()->bOnline = false;
    Logic()->CheckHotTimeReward();
    EXPECT_TRUE(Inbox()->arGiftRewardList.empty());
    // The refused gift does not mark the window as used.
    EXPECT_FALSE(Stage()->reward13);
}

TEST_F(OfflineRules, HotTimeNotificationDelays) {
    struct Case {
        int hour, minute, second, delay;
        const char* key;
    };
    // The delay runs to the next 13:00 or 19:00, and the exact hour already counts as past: at
    // 13:00:00 there are 6 hours to 19:00, and at 19:00:00 there are 5 hours to midnight plus 13,
    // which is 64800 seconds.
    const Case cases[] = {
        {0, 0, 0, 46800, "hot_time13"},  {12, 59, 59, 1, "hot_time13"},
        {13, 0, 0, 21600, "hot_time19"}, {18, 59, 59, 1, "hot_time19"},
        {19, 0, 0, 64800, "hot_time13"}, {23, 59, 59, 46801, "hot_time13"},
    };
    for (const Case& c : cases) {
        const int s = c.hour * 3600 + c.minute * 60 + c.second;
        EXPECT_EQ(GameLogicManager::HotTimePushDelay(s), c.delay) << s;
        EXPECT_EQ(GameLogicManager::HotTimePushTextKey(s), c.key) << s;
    }

    engine::WallClock::Set(LocalTime(20, 30));
    Logic()->HotTimePush();
    const auto pushes = host_->CallsOf("showLocalNotification");
    // Counted from today's midnight, 133200 is 13:00 of the next day (86400 + 46800) and 73800 is
    // 20:30, so the notice is due in 59400 seconds.
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].args, (std::vector<std::string>{"Hot time at 13:00",
                                                        std::to_string(133200 - 73800), "90"}));
}

}  // namespace
