/*
 * Checks the quest rules: when progress reports an achievement, when a quest counts as reached,
 * and what a claim pays. Reporting and paying are separate paths: ClearAchieve only tells the
 * host, while GetRewardFromQuest pays, marks the quest done and reports again. The fixture gives
 * the 39 quests readable ids such as "ach12", and the tests read them back from the calls recorded
 * by the fake host. The quest manager and the settings are shared singletons, so what a test sets
 * there has to be undone.
 */
#include <gtest/gtest.h>

#include "common/Settings.h"
#include "logic/CollectionRulesFixture.h"

namespace {

// Stands in for the achievement screen and keeps the ids of the rows it was told to redraw, in
// order.
class RecordingAchievements : public AchievementScreen {
public:
    void RedrawRow(int id) override { rows.push_back(id); }
    std::vector<int> rows;
};

class QuestTest : public CollectionRulesTest {
protected:
    void SetUp() override {
        // The base set-up comes first, as the lines below already use the host.
        CollectionRulesTest::SetUp();
        for (int id = 1; id <= 39; ++id) {
            Settings::getInstance().Set(QuestManager::AchievementSettingKey(id),
                                        "ach" + std::to_string(id));
        }
        host_->Answer("AchievementsClear", "");
        screenPort_ = Ports::Achievements().Install(screen);
    }
    void TearDown() override {
        // The settings outlive the test, so the ids are cleared before the base takes the rest
        // down.
        Settings::getInstance().Clear();
        CollectionRulesTest::TearDown();
    }
    std::vector<std::string> Unlocked() const {
        std::vector<std::string> ids;
        for (const auto& call : host_->CallsOf("AchievementsClear")) {
            // A call without arguments still yields an entry, so an unexpected report cannot go
            // unnoticed.
            ids.push_back(call.args.empty() ? "" : call.args[0]);
        }
        return ids;
    }

    QuestManager* quest = QuestManager::getInstance();
    // Declared before the guard on purpose: members are destroyed in reverse order, so the port is
    // released while the screen still exists.
    RecordingAchievements screen;
    PortGuard<AchievementScreen> screenPort_;
};

// A report goes out only when the value equals a goal: 100 taps give "ach1", 99 and 101 give
// nothing. Progress that jumps over a goal therefore reports nothing here; the claim reports it
// later.
TEST_F(QuestTest, ProgressUnlocksOnlyOnEquality) {
    struct Case {
        QUEST_TYPE type;
        int value;
        const char* unlocked;  // nullptr: nothing
    };
    const Case cases[] = {
        {QUEST_TOUCH, 100, "ach1"},    {QUEST_TOUCH, 101, nullptr},  {QUEST_TOUCH, 99, nullptr},
        {QUEST_TOUCH, 50000, "ach11"}, {QUEST_LEVEL, 10, "ach12"},   {QUEST_LEVEL, 1000, "ach25"},
        {QUEST_STAGE, 10, "ach26"},    {QUEST_STAGE, 1000, "ach39"}, {QUEST_STAGE, 999, nullptr},
        {QUEST_LEVEL, 100, "ach15"},   {QUEST_STAGE, 100, "ach29"},
    };
    for (const Case& c : cases) {
        host_->ClearCalls();
        quest->ClearAchieve(c.type, c.value);
        if (c.unlocked) {
            EXPECT_EQ(Unlocked(), (std::vector<std::string>{c.unlocked})) << c.value;
        } else {
            EXPECT_TRUE(Unlocked().empty()) << c.value;
        }
    }
    EXPECT_FALSE(quest->GetQuestItem(1)->bDone) << "unlocking pays nothing";
}

TEST_F(QuestTest, OnlyQuestIdsOneToThirtyNineReachTheGameService) {
    quest->ClearAchieveDo(0);
    quest->ClearAchieveDo(40);
    EXPECT_TRUE(Unlocked().empty());
    // Replaces the id from SetUp with an empty one, which must suppress the call rather than send
    // an empty id.
    Settings::getInstance().Set(QuestManager::AchievementSettingKey(7), "");
    quest->ClearAchieveDo(7);  // no id configured for this build
    EXPECT_TRUE(Unlocked().empty());
    quest->ClearAchieveDo(39);
    EXPECT_EQ(Unlocked(), (std::vector<std::string>{"ach39"}));
}

TEST_F(QuestTest, AReachedGoalEnablesTheQuestForGood) {
    QuestItem& touch = *quest->GetQuestItem(1);  // 100 taps
    Stage()->nTouch = 99;
    EXPECT_FALSE(quest->CheckQuestReached(touch));
    Stage()->nTouch = 250;  // skipped past the goal: reached all the same
    EXPECT_TRUE(quest->CheckQuestReached(touch));
    // The count falls back to zero, but the earlier success was stored in bEnable, and that alone
    // keeps the quest reached.
    Stage()->nTouch = 0;
    EXPECT_TRUE(quest->CheckQuestReached(touch));
    EXPECT_TRUE(touch.bEnable);

    QuestItem& level = *quest->GetQuestItem(12);  // level 10
    Stat()->nLevel = 10;
    EXPECT_TRUE(quest->CheckQuestReached(level));
    QuestItem& stage = *quest->GetQuestItem(39);  // stage 1000
    Stage()->nNowStage = 999;
    EXPECT_FALSE(quest->CheckQuestReached(stage));
    Stage()->nNowStage = 1000;
    EXPECT_TRUE(quest->CheckQuestReached(stage));
}

TEST_F(QuestTest, ClaimingPaysOnceAndReportsTheAchievementAgain) {
    // The counter updates are recorded by the play scene, so it has to be up.
    OpenPlayScene();  // on the play scene
    struct Case {
        int id;
        double gold;
        double gem;
        const char* counter;
    };
    const Case cases[] = {{1, 100, 0, "gold"}, {12, 0, 10, "gem"}, {39, 1000, 0, "gold"}};
    for (const Case& c : cases) {
        // Taken anew for each row, because the rewards add up over the loop.
        const double gold = Stat()->nGold;
        const double gem = Stat()->nGem;
        host_->ClearCalls();
        play_->counters.clear();
        ClearEffects();
        // Set directly, so the claim is tested without first reaching the goal.
        quest->GetQuestItem(c.id)->bEnable = true;
        quest->GetRewardFromQuest(c.id);
        EXPECT_EQ(Stat()->nGold, gold + c.gold) << c.id;
        EXPECT_EQ(Stat()->nGem, gem + c.gem) << c.id;
        EXPECT_TRUE(quest->GetQuestItem(c.id)->bDone);
        EXPECT_EQ(Unlocked(), (std::vector<std::string>{"ach" + std::to_string(c.id)}));
        EXPECT_EQ(play_->counters, (std::vector<std::string>{c.counter}));
        EXPECT_EQ(Effects(), (std::vector<std::string>{"BtnTouch.mp3"}));
        // The row list is not cleared between cases, so only its last entry belongs to this claim.
        EXPECT_EQ(screen.rows.back(), c.id);

        quest->GetRewardFromQuest(c.id);  // a stale button of a claimed quest
        EXPECT_EQ(Stat()->nGold, gold + c.gold);
        EXPECT_EQ(Stat()->nGem, gem + c.gem);
    }
}

TEST_F(QuestTest, AQuestNotReachedCannotBeClaimed) {
    const double gold = Stat()->nGold;
    // Quest 2 exists but its goal is not reached; 77 lies beyond the last quest. Both must be
    // ignored without pay or report.
    quest->GetRewardFromQuest(2);
    quest->GetRewardFromQuest(77);
    EXPECT_EQ(Stat()->nGold, gold);
    EXPECT_FALSE(quest->GetQuestItem(2)->bDone);
    EXPECT_TRUE(Unlocked().empty());
}

TEST_F(QuestTest, TheScreenTabStartsAtTouch) {
    quest->SetQuestTab(3);
    quest->ResetTransient();
    EXPECT_EQ(quest->GetQuestTab(), 1);
}

}  // namespace
