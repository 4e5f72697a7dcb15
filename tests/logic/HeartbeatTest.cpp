/*
 * Checks what one call of Heartbeat::OneSecond does and in which order. A recording object stands
 * behind the ports, and two scripted host answers write into the same log, so a test can compare a
 * whole beat with a list of lines. Some lines also carry the counters as they stood at that
 * moment, which shows whether a step ran before or after the counting. SetUp arranges a state in
 * which the waits are on and a gift is due; each test then chooses which ports to install before
 * it calls the beat.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "helpers/GameFixture.h"
#include "logic/Heartbeat.h"
#include "logic/ScreenPorts.h"

namespace {

// Every port the heartbeat reaches, writing into one log so that the order shows. The cool-time
// and play-time counters are written beside the calls that must come before or after them.
struct HeartbeatLog : PlayScreen, BoostColumn, ShopTab, BattleModes, AdDisplay {
    std::vector<std::string> log;
    // Two screens whose refresh has the same name.
    struct Companions : CompanionTab {
        // The pointer leads to the log of the enclosing object, so these calls keep their place
        // among the others. A single class overriding CheckBtnEnable for both screens would have
        // one body for the two and could not tell them apart in the log. A copy of HeartbeatLog
        // would still write to the log of its source.
        explicit Companions(std::vector<std::string>* to) : log(to) {}
        void CheckBtnEnable() override { log->push_back("companion buttons"); }
        std::vector<std::string>* log;
    } companions{&log};
    struct Quests : AchievementScreen {
        explicit Quests(std::vector<std::string>* to) : log(to) {}
        void CheckBtnEnable() override { log->push_back("quest buttons"); }
        std::vector<std::string>* log;
    } quests{&log};

    // Reads the counters at the time of the call and returns them as a suffix. In the first beat,
    // a line with "cool 1, play 0" was written after the cool time was counted but before the play
    // time was; "asked" means that bOfflineRewardCheck was still set.
    static std::string Counters() {
        const CoolTimeItem* wait = CoolTimeManager::getInstance()->GetCoolTimeItem("CT_H");
        return " (cool " + std::to_string(wait->nNowCoolTimeSec) + ", play " +
               std::to_string(CoolTimeManager::getInstance()->GetData()->nPlayTime) + ", sim " +
               (GameHelper::getInstance()->bOfflineRewardCheck ? "asked" : "done") + ")";
    }

    // side modes and ads
    void ShareResult(int result) override {
        log.push_back("ShareResult " + std::to_string(result));
    }
    void CheckVideoReward() override { log.push_back("CheckVideoReward" + Counters()); }
    void RaceWarEnterCoolTimeUpdate() override {
        log.push_back("RaceWarEnterCoolTimeUpdate" + Counters());
    }
    void CheckOfferWallNative() override { log.push_back("CheckOfferWallNative"); }
    void CheckOfferWallNative2() override { log.push_back("CheckOfferWallNative2"); }
    // play scene
    void ShowRewardList(int tab) override {
        log.push_back("ShowRewardList " + std::to_string(tab));
    }
    void CheckInfoAreaForEnable() override { log.push_back("CheckInfoAreaForEnable" + Counters()); }
    void RaceWarFirstOpen() override { log.push_back("RaceWarFirstOpen"); }
    void DungeonFirstOpen() override { log.push_back("DungeonFirstOpen"); }
    void CheckAutoUpgradeAndUp() override { log.push_back("CheckAutoUpgradeAndUp"); }
    // deck, screens, boost buttons
    void SetLabel(BOOST_TYPE boost, const BoostLabel& label) override {
        log.push_back("boost label " + std::to_string(boost) + " " + label.text);
    }
    void SetRewardTimerLabel(const std::string& text) override {
        log.push_back("ladder label " + text);
    }
    void RedrawRewardRow() override { log.push_back("ladder row"); }
};

class HeartbeatTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Asking the host passes through no port, so the two answers write their own lines. The
        // "1" goes on to ShareResult as the number 1, while the "0" of the login call says that it
        // has not finished.
        Host().AnswerWith("GetShareResult", [this](const std::vector<std::string>&) {
            ports_.log.push_back("host GetShareResult");
            return std::string("1");
        });
        Host().AnswerWith("isLoginCallDone", [this](const std::vector<std::string>&) {
            ports_.log.push_back("host isLoginCallDone");
            return std::string("0");
        });
        GameHelper* helper = GameHelper::getInstance();
        helper->bShareWait = true;
        // With this wait off, the login poll would not ask the host at all.
        helper->bSignInWait = true;
        // Counters reads this same item. It stands at 0 here, and the first beat takes it to 1.
        CoolTimeManager::getInstance()->StartCoolTime("CT_H");
        GameLogicManager::getInstance()->ShowGameDoubleBtn(nullptr);
        // 13:30 local time: the hot-time gift is due.
        std::time_t now = kNow;
        std::tm local{};
        localtime_r(&now, &local);
        // The hour and minute are replaced and the date of kNow is kept. 13:30 lies inside the
        // window that opens at 13:00 and still gives the gift at 15:01.
        local.tm_hour = 13;
        local.tm_min = 30;
        engine::WallClock::Set(std::mktime(&local));
    }

    // Holds the guards in members so that they outlive this method. The two button screens get
    // their own objects, the other ports share ports_.
    void InstallEverything() {
        play_ = Ports::Play().Install(ports_);
        boosts_ = Ports::Boosts().Install(ports_);
        companions_ = Ports::Companions().Install(ports_.companions);
        achievements_ = Ports::Achievements().Install(ports_.quests);
        shop_ = Ports::Shop().Install(ports_);
        modes_ = Ports::BattleRules().Install(ports_);
        ads_ = Ports::Ads().Install(ports_);
    }

    // Declared before the guards: members are destroyed in reverse order, so the guards go first,
    // while the object they were given still exists.
    HeartbeatLog ports_;
    PortGuard<PlayScreen> play_;
    PortGuard<BoostColumn> boosts_;
    PortGuard<CompanionTab> companions_;
    PortGuard<AchievementScreen> achievements_;
    PortGuard<ShopTab> shop_;
    PortGuard<BattleModes> modes_;
    PortGuard<AdDisplay> ads_;
};

TEST_F(HeartbeatTest, OneSecondRunsEveryStepInItsOrder) {
    InstallEverything();
    Stage()->nNowStage = 30;    // the race war opens
    Stage()->bGameAuto = true;  // the automatic level up runs

    Heartbeat::OneSecond();

    // The suffixes place the counting. The cool time goes from 0 to 1 between CheckVideoReward and
    // RaceWarEnterCoolTimeUpdate; the play time goes from 0 to 1, and the offline check is
    // finished, before CheckInfoAreaForEnable.
    EXPECT_EQ(ports_.log, (std::vector<std::string>{
                              "host GetShareResult",
                              "ShareResult 1",
                              "CheckVideoReward (cool 0, play 0, sim asked)",
                              "RaceWarEnterCoolTimeUpdate (cool 1, play 0, sim asked)",
                              "host isLoginCallDone",
                              "ShowRewardList 3",  // the hot-time gift
                              "CheckInfoAreaForEnable (cool 1, play 1, sim done)",
                              "RaceWarFirstOpen",
                              "CheckAutoUpgradeAndUp",
                              "quest buttons",
                              "companion buttons",
                              "boost label 0 Speed 2x",
                              "ladder label Enable",  // step 1 counts 10 of its 10 seconds
                              "ladder row",
                              "CheckOfferWallNative",
                              "CheckOfferWallNative2",
                          }));
    EXPECT_TRUE(Options()->bRG);
    ASSERT_EQ(Shop()->arGiftRewardList.size(), 1u);
    EXPECT_EQ(Shop()->arGiftRewardList[0]->nReward, 20);

    // The notices are shown once.
    ports_.log.clear();
    GameHelper::getInstance()->bShareWait = false;
    // Stage and clock are as before, so both notices would be due again; the marks left by the
    // first beat keep them away.
    Heartbeat::OneSecond();
    EXPECT_EQ(std::count(ports_.log.begin(), ports_.log.end(), "RaceWarFirstOpen"), 0);
    EXPECT_EQ(std::count(ports_.log.begin(), ports_.log.end(), "ShowRewardList 3"), 0);
}

TEST_F(HeartbeatTest, DuringARewardedVideoOnlyTheClocksAndPollsRun) {
    InstallEverything();
    GameHelper::getInstance()->bVideoShowing = true;
    Heartbeat::OneSecond();
    // The list ends after the login poll. The cool time still went up to 1, while the play time,
    // the gift and the screen refreshes were left out.
    EXPECT_EQ(ports_.log, (std::vector<std::string>{
                              "host GetShareResult",
                              "ShareResult 1",
                              "CheckVideoReward (cool 0, play 0, sim asked)",
                              "RaceWarEnterCoolTimeUpdate (cool 1, play 0, sim asked)",
                              "host isLoginCallDone",
                          }));
    EXPECT_EQ(Cool()->nPlayTime, 0);
}

TEST_F(HeartbeatTest, StepsOfScreensThatAreNotUpAreSkipped) {
    // Only the ad layer is up: no play scene, no side modes, no screens.
    ads_ = Ports::Ads().Install(ports_);
    // The same stage brings the race-war notice when every port is installed, so here the missing
    // ports hold it back, not the stage.
    Stage()->nNowStage = 30;
    Heartbeat::OneSecond();
    // GetShareResult is not asked although bShareWait is on: no port is installed that could take
    // the result.
    EXPECT_EQ(ports_.log, (std::vector<std::string>{
                              "CheckVideoReward (cool 0, play 0, sim asked)",
                              "host isLoginCallDone",
                              "CheckOfferWallNative",
                              "CheckOfferWallNative2",
                          }));
    EXPECT_FALSE(Options()->bRG);                   // the notice waits for the play scene
    EXPECT_TRUE(Shop()->arGiftRewardList.empty());  // and so does the hot-time gift
    EXPECT_EQ(Cool()->nPlayTime, 1);                // play time counts on the title too
    EXPECT_EQ(Stage()->nDoubleTime, 0);
    // The offline check is used up even though no play scene is there.
    EXPECT_FALSE(GameHelper::getInstance()->bOfflineRewardCheck);
}

}  // namespace
