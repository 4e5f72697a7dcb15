// The game's two clients against the real reference server (realmtap-server on loopback, with a
// database of its own): every request travels over HTTP as the game sends it, and its reply comes
// back through the same handlers the game uses.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "NetFixture.h"
#include "app/GameApplication.h"
#include "app/Intro.h"
#include "helpers/RealmtapServerProcess.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using testing_helpers::RealmtapServerProcess;

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        fields.push_back(text.substr(start, at - start));
        if (at == std::string::npos) {
            return fields;
        }
        start = at + 1;
    }
}

testing_helpers::ServerSettings Config() {
    testing_helpers::ServerSettings settings;
    settings.extra = {{"war_schedule", "admin"}, {"name_supporters_max", "1"}};
    return settings;
}

class EndToEndTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        Settings::getInstance().Set("game_server_url", server_.GameUrl());
        Settings::getInstance().Set("platform_url", server_.PlatformUrl());
        Settings::getInstance().Set("platform_service", server_.ServiceName());
        Settings::getInstance().Set("platform_pass_phrase", server_.PassPhrase());
        Lumen::MadLumenRest::ResetForTesting();
    }

    // The device now belongs to this player (a temporary id, as before any sign-in).
    static void BecomePlayer(const std::string& id, const std::string& name, int race, int level) {
        GameHelperData* settings = Settings_();
        settings->strTempUserId = id;
        settings->bIdFix = false;
        settings->strUserName = name;
        settings->nChrType = race;
        settings->SaveData();
        Player()->nLevel = level;
        Player()->SaveData();
    }

    void Admin(const std::vector<std::string>& command) {
        const auto result = server_.Admin(command);
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    }

    // The last call a port received that starts with `prefix` (empty: none).
    std::string LastCall(const std::string& prefix) const {
        for (auto it = ports_.calls.rbegin(); it != ports_.calls.rend(); ++it) {
            if (it->rfind(prefix, 0) == 0) {
                return it->substr(prefix.size());
            }
        }
        return {};
    }

    static std::vector<std::string> Gifts() {
        std::vector<std::string> out;
        for (const auto& entry : Inbox()->arGiftRewardList) {
            out.push_back(std::to_string(entry->nRewardType) + " " +
                          std::to_string(static_cast<long long>(entry->nReward)) + " " +
                          entry->msg);
        }
        return out;
    }

    RealmtapServerProcess server_{Config()};
};

TEST_F(EndToEndTest, AnUploadedTeamIsServedToAnotherPlayerAsTheirOpponent) {
    BecomePlayer("KIV-arin", "Arin", 2, 57);
    const std::string stats = Player()->DataToString();
    Server()->InsertUserData();
    Finish();

    // Arin never meets Arin: the server sends a team of its own instead.
    Server()->GetEnemmyFromServer(2, 57, false);
    Finish();
    EXPECT_THAT(LastCall("MakeBattleEnemyFromServer "), ::testing::Not(StartsWith("Arin|")));

    BecomePlayer("KIV-bo", "Bo", 1, 55);
    Server()->GetEnemmyFromServer(2, 57, false);
    Finish();
    const std::vector<std::string> fields = Split(LastCall("MakeBattleEnemyFromServer "), '|');
    ASSERT_EQ(fields.size(), 6u) << LastCall("MakeBattleEnemyFromServer ");
    EXPECT_EQ(fields[0], "Arin");
    EXPECT_EQ(fields[1], "2");
    EXPECT_EQ(fields[2], "57");
    EXPECT_EQ(fields[3], stats);
    EXPECT_EQ(fields[5], TreasureManager::getInstance()->MakeBuffStrForBattle());
}

TEST_F(EndToEndTest, TheNameCheckAnswersEachKind) {
    BecomePlayer("KIV-arin", "Arin", 2, 10);
    Server()->InsertUserData();
    Finish();
    ShowTitleScene();
    const std::pair<std::string, std::string> checks[] = {
        {"Arin", ""},          // a player's name: taken
        {"Cara Mia", ""},      // free, no supporter entered
        {"Dana", "Nobody"},    // free, the supporter is no player
        {"Eve & Co", "Arin"},  // free, the supporter counted
        {"Finn", "Arin"},      // free, the supporter has the most supporters already
    };
    for (const auto& [name, supporter] : checks) {
        Server()->CheckName(name, supporter);
    }
    Finish();
    EXPECT_THAT(ports_.calls, ElementsAre("GetResultChkName no", "GetResultChkName ok|not",
                                          "GetResultChkName ok|no", "GetResultChkName ok|KIV-arin",
                                          "GetResultChkName ok|max"));
}

TEST_F(EndToEndTest, AWarPeriodWithAKillReportPaysItsRewardIntoTheInbox) {
    BecomePlayer("KIV-arin", "Arin", 2, 80);
    Admin({"war", "start"});
    Server()->GetRaceWarTimeAndDestroy();
    Finish();
    const std::vector<std::string> status = Split(LastCall("SetRaceWarTimeNDestroy "), '|');
    ASSERT_EQ(status.size(), 4u);
    const std::string warId = Split(status[3], ' ')[0];
    EXPECT_NE(warId, "0");

    // The kill report comes back as the war status with the kills counted.
    ports_.calls.clear();
    Server()->InsertRaceWarResult(3, 4);
    Finish();
    ASSERT_EQ(ports_.calls.size(), 2u);
    EXPECT_THAT(ports_.calls[0], HasSubstr("|0:4:0|2|" + warId + " false"));
    EXPECT_EQ(ports_.calls[1], "MakeReMapForRaceWar");

    Admin({"war", "end"});
    Server()->GetResultFromRaceWar(std::stoi(warId));
    Finish();
    const std::vector<std::string> result = Split(LastCall("MakeSetDataRaceWarResult "), '|');
    ASSERT_GE(result.size(), 2u);
    EXPECT_EQ(result[0], "2");
    const std::vector<std::string> own = Split(result[1], ':');
    ASSERT_EQ(own.size(), 5u) << result[1];
    EXPECT_EQ(own[0], "-1");
    EXPECT_EQ(own[1], "1");
    EXPECT_EQ(own[2], "4");
    EXPECT_EQ(own[3], "Arin");
    const std::string reward = Split(own[4], ' ')[0];

    // The reward is paid once: asking again adds nothing.
    Server()->GetRewardFromRaceWar(std::stoi(warId));
    Finish();
    Server()->GetRewardFromRaceWar(std::stoi(warId));
    Finish();
    EXPECT_THAT(Gifts(), ElementsAre("3 " + reward + " racewar_reward!"));
    EXPECT_NE(reward, "0");
}

TEST_F(EndToEndTest, TheClockCheckAgainstTheServiceClock) {
    ShowPlayScene();
    // The device clock stays where it is set while the service's runs on, so each case is taken
    // in the direction in which a second passing on the way cannot cross the limit.
    engine::WallClock::Set(std::time(nullptr) + 1199);
    Server()->GetCurrentServerTime();
    Finish();
    EXPECT_FALSE(GameHelper::getInstance()->bClockAbuse);
    EXPECT_THAT(ports_.calls, IsEmpty());

    engine::WallClock::Set(std::time(nullptr) - 1200);
    Server()->GetCurrentServerTime();
    Finish();
    EXPECT_TRUE(GameHelper::getInstance()->bClockAbuse);
    EXPECT_THAT(ports_.calls, ElementsAre("RunIntroScene"));
    EXPECT_TRUE(GameHelper::getInstance()->bOnline);
}

TEST_F(EndToEndTest, ABanStopsThePlatformRequestsUntilItIsLifted) {
    BecomePlayer("KIV-arin", "Arin", 2, 10);
    ShowPlayScene();
    Admin({"mail", "send", "KIV-arin", "Gem_50", "welcome"});
    Admin({"ban", "KIV-arin"});
    Server()->GetBanUserFromLumen();
    Finish();
    EXPECT_TRUE(Settings_()->bB);
    EXPECT_THAT(ports_.calls, ElementsAre("RunTitleScene"));
    Server()->GetItemFromLumen();
    Server()->InsertUserData();
    Finish();
    EXPECT_THAT(Gifts(), IsEmpty());

    Admin({"unban", "KIV-arin"});
    Server()->GetBanUserFromLumen();
    Finish();
    EXPECT_FALSE(Settings_()->bB);
    Server()->GetItemFromLumen();
    Finish();
    EXPECT_THAT(Gifts(), ElementsAre("3 50 welcome"));
}

TEST_F(EndToEndTest, CouponsPayOnceEach) {
    BecomePlayer("KIV-arin", "Arin", 2, 10);
    ShowPlayScene();
    Admin({"coupon", "add", "GEM100", "Gem_100"});
    Admin({"coupon", "add", "ORB5", "Orb_5"});
    const double gems = Player()->nGem, gold = Player()->nGold;

    Server()->ConfirmCouponFromLumen("GEM100");
    Finish();
    EXPECT_EQ(Player()->nGem, gems + 100);
    EXPECT_THAT(PopupTexts(), Contains(HasSubstr("reward_gem!")));
    GameHelper::getInstance()->ClosePopup();

    Server()->ConfirmCouponFromLumen("ORB5");
    Finish();
    EXPECT_EQ(Player()->nGold, gold + 5);
    GameHelper::getInstance()->ClosePopup();

    Server()->ConfirmCouponFromLumen("GEM100");
    Finish();
    EXPECT_EQ(Player()->nGem, gems + 100);
    EXPECT_THAT(PopupTexts(), Contains("coupon_done!"));
    GameHelper::getInstance()->ClosePopup();

    Server()->ConfirmCouponFromLumen("NO-SUCH-CODE");
    Finish();
    EXPECT_THAT(PopupTexts(), Contains("coupon_not!"));
}

TEST_F(EndToEndTest, ABackupIsRestoredOverNewerData) {
    GameApplication app;  // its port is now the newest: the real payload and restore
    app.InitSetting();
    BecomePlayer("KIV-arin", "Arin", 2, 10);
    Player()->nGem = 1234;
    app.SaveDataAll();
    Server()->SetDataToLumen(false);
    Finish();
    EXPECT_TRUE(LogHas("onSetDataToLumenNOT success"));

    Player()->nGem = 5000;
    Player()->nLevel = 99;
    app.SaveDataAll();
    ShowPlayScene();
    Server()->GetDataFromLumen(false);
    Finish();
    EXPECT_TRUE(LogHas("onGetDataFromLumen success"));
    EXPECT_EQ(Player()->nGem, 1234);
    EXPECT_EQ(Player()->nLevel, 10);
    StatData stored;
    stored.LoadData();
    EXPECT_EQ(stored.nGem, 1234);
    // The game starts again from the intro.
    engine::Director::getInstance()->Tick(1.0 / 60);
    bool intro = false;
    for (const auto& child : engine::Director::getInstance()->RunningScene()->Children()) {
        intro = intro || dynamic_cast<Intro*>(child.get()) != nullptr;
    }
    EXPECT_TRUE(intro);
}

TEST_F(EndToEndTest, ADamagedBackupIsRefusedAndTheDeviceKeepsItsData) {
    GameApplication app;
    app.InitSetting();
    BecomePlayer("KIV-arin", "Arin", 2, 10);
    Player()->nGem = 777;
    app.SaveDataAll();
    // A backup that is not a save of this game (damaged on the way or written by something else).
    bool stored = false;
    Lumen::MadLumenRest::getInstance()->requestToFunction(
        "userDataBackup", "{\"uid\": \"KIV-arin\", \"data\": \"{\\\"T_D\\\":{\\\"nGem\\\":1}\"}",
        [&stored](bool ok, const std::string&) { stored = ok; });
    Finish();
    ASSERT_TRUE(stored);

    ShowPlayScene();
    Server()->GetDataFromLumen(false);
    Finish();
    EXPECT_THAT(PopupTexts(), Contains("cloud_load_fail!"));
    EXPECT_EQ(Player()->nGem, 777);
    StatData kept;
    kept.LoadData();
    EXPECT_EQ(kept.nGem, 777);
}

TEST_F(EndToEndTest, AMailboxOfThreeMailsIsDrainedInOrder) {
    BecomePlayer("KIV-arin", "Arin", 2, 10);
    Server()->InsertUserData();
    Finish();
    // A new player names Arin as their supporter: the server counts it and so takes one gift.
    Server()->CheckName("Bo", "Arin");
    Finish();
    ShowPlayScene();
    Admin({"mail", "send", "KIV-arin", "Gem_50"});
    Admin({"mail", "send", "KIV-arin", "Orb_5", "from the team"});
    // A supporter's gift, sent by another player's game.
    Server()->SendItemToLumen("Bo", "KIV-arin", "Thanks from Bo", "10gem");
    Finish();
    Server()->GetItemFromLumen();
    Finish();
    EXPECT_THAT(Gifts(), ElementsAre("3 50 gift!", "2 5 from the team", "3 10 Thanks from Bo"));

    // A player's game can send nothing but the gift it owes: a made-up item, or a second gift
    // for the one support, never reaches the mailbox (how the game takes a mail that does not
    // parse is MailboxTest's). The admin's next mail is the next one granted.
    Server()->SendItemToLumen("Bo", "KIV-arin", "", "Gem_lots");
    Server()->SendItemToLumen("Bo", "KIV-arin", "Thanks again", "10gem");
    Finish();
    Admin({"mail", "send", "KIV-arin", "Gem_7"});
    Server()->GetItemFromLumen();
    Finish();
    EXPECT_THAT(Gifts(), Contains("3 7 gift!"));
    EXPECT_EQ(Gifts().size(), 4u);
}

}  // namespace
