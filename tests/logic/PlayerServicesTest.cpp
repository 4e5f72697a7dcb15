/*
 * Tests the services that GameHelper offers around the player, from the daily check and the
 * account ids to the language change. The tests set up the save and, where needed, the answers of
 * the host, call a method and then look at the stored settings and at the recorded host and port
 * calls. The order of port calls counts, since they are compared as lists. The daily tests replace
 * the scripted host with the desktop one, because there the day has to follow the wall clock that
 * the test moves.
 */
#include <ctime>

#include "engine/Log.h"
#include "host/DesktopHost.h"
#include "logic/PopupFixture.h"

namespace {

// 15 June 2024, 12:00 UTC.
constexpr std::time_t kJune15 = 1718452800;
constexpr std::time_t kDay = 24 * 60 * 60;

// Month times 100 plus day, so 15 June is 615. It is computed from the local calendar instead of
// being written as a number, because the date at a fixed instant depends on the time zone.
int TodayMMdd() {
    std::tm local = engine::WallClock::LocalNow();
    return (local.tm_mon + 1) * 100 + local.tm_mday;
}

// Log sink whose context is the vector to fill; that vector has to exist for as long as the sink
// is set. One trailing line end is removed so that expected lines can be written without it.
void CaptureLine(const std::string& line, void* context) {
    std::string text = line;
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    static_cast<std::vector<std::string>*>(context)->push_back(text);
}

}  // namespace

class DailyCheckTest : public PopupTest {
protected:
    void SetUp() override {
        PopupTest::SetUp();
        // The desktop host reads the day from the wall clock, as a phone reads its calendar.
        DesktopHost::Options options;
        options.assetsDir = std::string(REALMTAP_SOURCE_DIR) + "/assets";
        options.deviceLanguage = "en";
        // Has to follow the base SetUp, which scripts its text answers on the fake host. The
        // member host_ keeps the address it took when the fixture was built, so these tests ask
        // the host through HostCall instead.
        world_.InstallHost(std::make_unique<DesktopHost>(options));
        engine::WallClock::Set(kJune15);
    }
};

TEST_F(DailyCheckTest, SameDayChangesNothingNewDayResetsTheDailyAllowances) {
    Helper()->CheckDay();  // first day seen
    EXPECT_EQ(Settings()->nDay, TodayMMdd());
    EXPECT_EQ(Settings()->nDayCount, 1);
    EXPECT_TRUE(Inbox()->arGiftRewardList.empty());

    // These values differ from what a new day sets, so an untouched save can be told from a reset
    // one: 5 and 3 would both become 10.
    Stage()->nPvPCnt = 5;
    Stage()->nPvPCntF = 3;
    Stage()->Lv4D_Clear = true;
    Stage()->Lv7_Try = 2;
    Stage()->reward19 = true;
    Settings()->bBR = true;
    engine::WallClock::Advance(3 * 60 * 60);
    Helper()->CheckDay();
    EXPECT_EQ(Settings()->nDayCount, 1);
    EXPECT_EQ(Stage()->nPvPCnt, 5);
    EXPECT_TRUE(Settings()->bBR);

    engine::WallClock::Set(kJune15 + kDay);
    Helper()->CheckDay();
    EXPECT_EQ(Settings()->nDay, TodayMMdd());
    EXPECT_EQ(Settings()->nDayCount, 2);
    EXPECT_EQ(Stage()->nPvPCnt, 10);
    EXPECT_EQ(Stage()->nPvPCntF, 10);
    EXPECT_FALSE(Stage()->Lv4D_Clear);
    EXPECT_EQ(Stage()->Lv7_Try, 0);
    EXPECT_FALSE(Stage()->reward19);
    EXPECT_FALSE(Settings()->bBR);
}

TEST_F(DailyCheckTest, SecondDayGivesOneHundredGemGiftOnce) {
    Helper()->CheckDay();
    engine::WallClock::Set(kJune15 + kDay);
    Helper()->CheckDay();

    ASSERT_EQ(Inbox()->arGiftRewardList.size(), 1u);
    const GameRewardItem& gift = *Inbox()->arGiftRewardList[0];
    EXPECT_EQ(gift.nID, 1);
    EXPECT_EQ(gift.nType, GIFT_GIFT);
    EXPECT_EQ(gift.nRewardType, MONEY_GEM);
    EXPECT_EQ(gift.nReward, 100);
    // The inbox text is the localized "social_reward".
    EXPECT_EQ(gift.msg, HostCall("getStringFromKey", {"social_reward", "social_reward", "en"}, ""));
    EXPECT_FALSE(gift.bDone);
    // The gift took id 1, and the counter has moved on to the id of the next entry.
    EXPECT_EQ(Inbox()->GiftRewardId, 2);
    EXPECT_TRUE(Settings()->bSR);

    engine::WallClock::Set(kJune15 + 2 * kDay);
    // The third day adds nothing: the gift belongs to the second day, not to every new one.
    Helper()->CheckDay();
    EXPECT_EQ(Inbox()->arGiftRewardList.size(), 1u);
}

TEST_F(DailyCheckTest, GiftIntoAFullListDropsTheOldestFirst) {
    for (int i = 0; i < 20; ++i) {
        ShopManager::getInstance()->InsertRewardList(GIFT_GIFT, MONEY_SILVER, i, "old");
    }
    const int oldestId = Inbox()->arGiftRewardList.front()->nID;
    // 101 is a day other than the clock's, so the check sees a new day, and a count of 1 makes it
    // the second one, which brings the gem gift.
    Settings()->nDay = 101;
    Settings()->nDayCount = 1;
    Helper()->CheckDay();
    ASSERT_EQ(Inbox()->arGiftRewardList.size(), 20u);
    // The list stays at 20 entries. Ids rise by one per entry, so the new front is the entry that
    // came right after the dropped one.
    EXPECT_EQ(Inbox()->arGiftRewardList.front()->nID, oldestId + 1);
    EXPECT_EQ(Inbox()->arGiftRewardList.back()->nReward, 100);
}

TEST_F(PopupTest, DailyCheckWithoutAnAnsweringHostChangesNothing) {
    // "getDayMMdd" unanswered reads as day 0, which a fresh save has already seen.
    Stage()->nPvPCnt = 5;
    Helper()->CheckDay();
    EXPECT_EQ(Settings()->nDayCount, 0);
    EXPECT_EQ(Stage()->nPvPCnt, 5);
}

TEST_F(PopupTest, IsBuyEnableComparesThePriceWithThatBalance) {
    Player()->nSilver = 1000;
    Player()->nGold = 50;
    Player()->nGem = 7;
    // The three balances differ, so a comparison with the wrong one changes a result: 51 gold
    // would pass against the silver. A price equal to the balance can be paid, half a unit more
    // cannot.
    struct Case {
        MONEY_TYPE type;
        double price;
        bool enable;
    } cases[] = {
        {MONEY_SILVER, 1000, true}, {MONEY_SILVER, 1000.5, false}, {MONEY_GOLD, 50, true},
        {MONEY_GOLD, 51, false},    {MONEY_GEM, 7, true},          {MONEY_GEM, 8, false},
        {MONEY_TYPE(0), 7, true},  // any other type is gems
        {MONEY_SILVER, 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Helper()->IsBuyEnable(c.type, c.price), c.enable)
            << "type " << c.type << " price " << c.price;
    }
    Player()->nSilver = 1e61;  // far past 64-bit integers
    EXPECT_TRUE(Helper()->IsBuyEnable(MONEY_SILVER, 9.9e60));
    EXPECT_FALSE(Helper()->IsBuyEnable(MONEY_SILVER, 1.1e61));
}

TEST_F(PopupTest, TemporaryIdIsMadeOnceAndKept) {
    std::vector<std::string> lines;
    engine::SetLogSink(CaptureLine, &lines);
    engine::WallClock::Set(kJune15);
    // The id is joined from the prefix KIV, the first draw, the clock in seconds and the second
    // draw: KIV, 43, 1718452800 and 7.
    Draws().Roll(43, 40, 50);
    Draws().Roll(7, 1, 10);

    Helper()->SetTempID();
    EXPECT_EQ(Settings()->strTempUserId, "KIV4317184528007");
    Helper()->SetTempID();
    EXPECT_EQ(Settings()->strTempUserId, "KIV4317184528007");
    // The vector is local to this test, so the sink has to come off before it goes out of scope.
    engine::SetLogSink(nullptr, nullptr);
    // The second call logs its start but no id line, which shows that it kept the id it found.
    EXPECT_EQ(lines, (std::vector<std::string>{"TEMPID START", "TEMPID  : KIV4317184528007 ",
                                               "TEMPID START"}));

    Settings()->strTempUserId = "";  // an empty id is remade too
    Draws().Roll(40, 40, 50);
    Draws().Roll(1, 1, 10);
    Helper()->SetTempID();
    EXPECT_EQ(Settings()->strTempUserId.rfind("KIV", 0), 0u);
}

TEST_F(PopupTest, SignInStoresAndFixesTheAccountIdOnce) {
    Settings()->strTempUserId = "KIV4317184528007";
    ShowTitleScene();

    // Not signed in yet: the temporary id is the push user.
    EXPECT_EQ(Helper()->GetUserIdFromOS(), "1");
    // The "1" does not count as an account: no id is fixed and no port is called.
    EXPECT_FALSE(Settings()->bIdFix);
    EXPECT_TRUE(ports_.calls.empty());
    Helper()->SetUserIdForPushAnalysis();
    EXPECT_EQ(host_->CallsOf("SetUserId").back().args[0], "KIV4317184528007");

    // The first real id is stored and fixed. With the title scene up, the server data is asked for
    // before the data of the temporary id is deleted.
    host_->Answer("GetGoogleIdFromJava", "g-123");
    EXPECT_EQ(Helper()->GetUserIdFromOS(), "g-123");
    EXPECT_EQ(Settings()->strUserId, "g-123");
    EXPECT_TRUE(Settings()->bIdFix);
    EXPECT_EQ(ports_.calls, (std::vector<std::string>{"GetDataFromServerF", "DeleteTempIdData"}));
    // The push user is registered before the id is fixed (the title registers it again next).
    EXPECT_EQ(host_->CallsOf("SetUserId").back().args[0], "KIV4317184528007");

    ports_.calls.clear();
    // With the id fixed, the port calls do not come again, but the push user is registered anew,
    // now under the account id.
    Helper()->GetUserIdFromOS();
    EXPECT_TRUE(ports_.calls.empty());
    EXPECT_EQ(host_->CallsOf("SetUserId").back().args[0], "g-123");

    // An empty answer is no account.
    host_->Answer("GetGoogleIdFromJava", "");
    EXPECT_EQ(Helper()->GetUserIdFromOS(), "g-123");
}

TEST_F(PopupTest, FixingTheIdOutsideTheTitleSkipsTheRestoreCheck) {
    host_->Answer("GetGoogleIdFromJava", "g-9");
    Helper()->GetUserIdFromOS();
    // Without a title port GetDataFromServerF is left out, while the data of the temporary id is
    // still deleted.
    EXPECT_EQ(ports_.calls, (std::vector<std::string>{"DeleteTempIdData"}));
}

TEST_F(PopupTest, SignInStartsOnlyWhenNotSignedInAndThePollEndsIt) {
    host_->Answer("isSignInGooglePlus", "1");
    Helper()->bPopupOpen = true;
    // When the player is already signed in, this clears the popup flag but starts no login and no
    // wait, so the poll that follows does not ask the host.
    Helper()->GoogleLogIn(layer_.get());
    EXPECT_FALSE(Helper()->bPopupOpen);
    EXPECT_FALSE(Helper()->bSignInWait);
    EXPECT_TRUE(host_->CallsOf("GooglePlusLogIn").empty());
    Helper()->CheckGoogleLoginDoingStatus();
    EXPECT_TRUE(host_->CallsOf("isLoginCallDone").empty());

    host_->Answer("isSignInGooglePlus", "0");
    host_->Answer("isLoginCallDone", "0");
    Helper()->GoogleLogIn(layer_.get());
    EXPECT_TRUE(Helper()->bSignInWait);
    EXPECT_EQ(host_->CallsOf("GooglePlusLogIn").size(), 1u);
    Helper()->CheckGoogleLoginDoingStatus();
    EXPECT_TRUE(Helper()->bSignInWait);
    // The wait outlasted the poll that was answered "0"; the answer "1" ends it.
    host_->Answer("isLoginCallDone", "1");
    Helper()->CheckGoogleLoginDoingStatus();
    EXPECT_FALSE(Helper()->bSignInWait);
}

TEST_F(PopupTest, HostReportsPassTheirTexts) {
    // Host calls carry their arguments as text, so the true flag arrives as "1".
    Settings()->bData_Ok = true;
    Helper()->SetDataOk();
    Helper()->AchievementsClear("ach-1");
    Helper()->RecordScore("board-1", "42");
    Helper()->ShowLeaderboard();
    Helper()->ShowNotiPopup();
    EXPECT_EQ(host_->CallsOf("Data_OK")[0].args, (std::vector<std::string>{"1"}));
    EXPECT_EQ(host_->CallsOf("AchievementsClear")[0].args, (std::vector<std::string>{"ach-1"}));
    EXPECT_EQ(host_->CallsOf("RecordScore")[0].args, (std::vector<std::string>{"board-1", "42"}));
    EXPECT_EQ(host_->CallsOf("ShowLeaderboard").size(), 1u);
    EXPECT_EQ(host_->CallsOf("NotiPopup").size(), 1u);
}

TEST_F(PopupTest, LanguageChangeStoresTheCodeSavesAndRestartsThePlayScene) {
    struct Case {
        LAN_TYPE type;
        const char* code;
    } cases[] = {{LAN_KO, "ko"},       {LAN_EN, "en"}, {LAN_JA, "ja"},     {LAN_ZH_CN, "zh-CN"},
                 {LAN_ZH_TW, "zh-TW"}, {LAN_TR, "tr"}, {LAN_TYPE(0), "en"}};
    // The last row shows that the value 0 ends up as English. In each row the save comes before
    // the restart, so the new code is already set when the scene starts again.
    for (const Case& c : cases) {
        ports_.calls.clear();
        Helper()->ChangeLanguageAndReboot(c.type);
        EXPECT_EQ(Settings()->language, c.code);
        EXPECT_EQ(ports_.calls, (std::vector<std::string>{"SaveDataAll", "Restart"}));
    }
}

TEST_F(PopupTest, ResetTransientRestoresTheStartUpFlags) {
    GameHelper* helper = Helper();
    // Each member is first set to the opposite of its start-up value, so a reset that left one out
    // would fail here. The online and offline-check flags start as true, the other flags as false.
    helper->bPopupOpen = helper->bSignInWait = helper->bGamePopupOpen = true;
    helper->bShareWait = true;
    helper->bVideoShowing = helper->bClockAbuse = helper->bOfflineReward = true;
    helper->bOnline = helper->bOfflineRewardCheck = false;
    helper->popupParent = layer_.get();

    helper->ResetTransient();

    EXPECT_FALSE(helper->bPopupOpen || helper->bSignInWait || helper->bGamePopupOpen);
    EXPECT_FALSE(helper->bShareWait);
    EXPECT_FALSE(helper->bVideoShowing || helper->bClockAbuse || helper->bOfflineReward);
    EXPECT_TRUE(helper->bOnline);
    EXPECT_TRUE(helper->bOfflineRewardCheck);
    EXPECT_EQ(helper->popupParent.get(), nullptr);
}
