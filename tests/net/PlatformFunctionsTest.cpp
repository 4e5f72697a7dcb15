// The platform-service functions: their data texts, the ban gate, the clock check, coupons and
// the cloud backup and restore, against a scripted platform service on loopback.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "PlatformFixture.h"
#include "net/JsonDataText.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using PlatformFunctionsTest = PlatformTest;

TEST_F(PlatformFunctionsTest, EachFunctionSendsItsDataTextExactly) {
    // The save text is itself JSON, so the backup has to carry it as a quoted string: {"H_D":{}}
    // must arrive inside the data text with its inner quotes escaped.
    ports_.payload = "{\"H_D\":{}}";
    ServerHelper* server = Server();
    server->GetCurrentServerTime();
    server->GetBanUserFromLumen();
    // The quote inside the code shows that coupon text is escaped. Left bare, it would end the
    // JSON string after SPRING and make the data text unreadable.
    server->ConfirmCouponFromLumen("SPRING\"24");
    server->SetDataToLumen(false);
    server->GetDataFromLumen(false);
    server->SendItemToLumen("Arin", "g-55", "Thanks, Arin!", "10gem");
    server->GetItemFromLumen();
    Finish();

    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 7u);
    std::vector<std::string> functions, data;
    for (const auto& request : requests) {
        functions.push_back(request.function);
        data.push_back(request.data);
        EXPECT_EQ(request.serviceName, "realmtap-test");
        EXPECT_EQ(request.length, std::to_string(request.data.size()));
    }
    // Immediate requests run side by side, so they may reach the service in any order.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"getCurrentTime", "{}"},
        {"getBannedUser", "{\"userId\": \"KIV451700000000003\"}"},
        {"confirmCoupon", "{\"coupon\": \"SPRING\\\"24\", \"userId\": \"KIV451700000000003\"}"},
        {"userDataBackup", "{\"uid\": \"KIV451700000000003\", \"data\": \"{\\\"H_D\\\":{}}\"}"},
        {"userDataRestore", "{\"uid\": \"KIV451700000000003\"}"},
        {"sendMail",
         "{\"senderName\": \"Arin\", \"recieverId\": \"g-55\", \"message\": \"Thanks, Arin!\", "
         "\"item\": \"10gem\"}"},
        {"getMailList", "{\"userId\": \"KIV451700000000003\", \"listCount\": 1}"},
    };
    // Searching by name keeps the comparison free of arrival order. The found flag is needed
    // because a function that was not sent would otherwise skip the text check and pass.
    for (const auto& [function, text] : expected) {
        bool found = false;
        for (std::size_t i = 0; i < functions.size(); ++i) {
            if (functions[i] == function) {
                EXPECT_EQ(data[i], text) << function;
                found = true;
            }
        }
        EXPECT_TRUE(found) << function;
    }
    EXPECT_TRUE(
        LogHas("onConfirmCouponFromLumen REQ :{\"coupon\": \"SPRING\\\"24\", \"userId\": "
               "\"KIV451700000000003\"}"));
}

TEST_F(PlatformFunctionsTest, TheSenderNameAndMessageOfAGiftMailPassThroughTheSaveEncoding) {
    // The host's encoder answers with its input in angle brackets, so an encoded value can be told
    // from a bare one. The sender name and message gain them; the receiver id and item must arrive
    // as they were passed in.
    host_->AnswerWith("Encode_data",
                      [](const std::vector<std::string>& args) { return "<" + args.at(0) + ">"; });
    Server()->SendItemToLumen("Arin", "g-55", "hello", "10gem");
    Finish();
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Requests()[0].data,
              "{\"senderName\": \"<Arin>\", \"recieverId\": \"g-55\", \"message\": \"<hello>\", "
              "\"item\": \"10gem\"}");
    EXPECT_TRUE(LogHas("onSendItemToLumen success"));
}

TEST_F(PlatformFunctionsTest, WhileBannedOnlyTheBanCheckIsSent) {
    Settings_()->bB = true;
    // A payload is present, so the two backup calls have something to send and it is the ban flag
    // that stops them, not the check for an empty save.
    ports_.payload = "{}";
    ServerHelper* server = Server();
    server->GetCurrentServerTime();
    server->ConfirmCouponFromLumen("X");
    server->SetDataToLumen(true);
    server->SetDataToLumen(false);
    server->GetDataFromLumen(true);
    server->GetDataFromLumen(false);
    server->SendItemToLumen("a", "b", "c", "10gem");
    server->GetItemFromLumen();
    Finish();
    EXPECT_THAT(Requests(), IsEmpty());

    // The ban check still runs, and a reply that no longer reports the player lifts the ban.
    Answer("getBannedUser", "{\"success\": true, \"info\": 1}");
    // The flag is still true here. The reply has success true with info 1, which clears it, and
    // the mailbox request that follows goes through.
    server->GetBanUserFromLumen();
    Finish();
    EXPECT_THAT(Functions(), ElementsAre("getBannedUser"));
    EXPECT_FALSE(Settings_()->bB);
    server->GetItemFromLumen();
    Finish();
    EXPECT_THAT(Functions(), ElementsAre("getBannedUser", "getMailList"));
}

TEST_F(PlatformFunctionsTest, TheBanReplyBansOnlyOnSuccessWithInfoZero) {
    struct Case {
        const char* reply;
        bool before;
        bool after;
        bool toTitle;
    };
    // In each row the flag starts as the opposite of what it must become, so a reply that was
    // ignored would fail. A ban needs success true and info 0 together; the other rows, including
    // the text that does not parse, lift it.
    const Case cases[] = {
        {"{\"success\": true, \"info\": 0}", false, true, true},
        {"{\"success\": true, \"info\": 1}", true, false, false},
        {"{\"success\": false, \"info\": 0}", true, false, false},
        {"{\"success\": true}", true, false, false},  // info absent reads -1
        {"not json at all }", true, false, false},    // every field absent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        ports_.calls.clear();
        Settings_()->bB = c.before;
        Answer("getBannedUser", c.reply);
        Server()->GetBanUserFromLumen();
        Finish();
        EXPECT_EQ(Settings_()->bB, c.after);
        EXPECT_EQ(ports_.calls == std::vector<std::string>{"RunTitleScene"}, c.toTitle);
    }
    // A failed request changes nothing either way.
    for (bool before : {false, true}) {
        // Both starting values are tried. The body would set a ban if it were read despite status
        // 500, so false must stay false, and true must stay true because a failed request does not
        // lift a ban either.
        Settings_()->bB = before;
        AnswerWith("getBannedUser", [](const testing_helpers::PlatformRequest&) {
            return testing_helpers::PlatformReply{500, "{\"success\": true, \"info\": 0}"};
        });
        Server()->GetBanUserFromLumen();
        Finish();
        EXPECT_EQ(Settings_()->bB, before);
    }
}

TEST_F(PlatformFunctionsTest, TheClockCheckAllows1199SecondsEitherWayAndNot1200) {
    ShowPlayScene();
    struct Case {
        long long skew;
        bool abuse;
    };
    const Case cases[] = {{0, false},   {1199, false}, {-1199, false},
                          {1200, true}, {-1200, true}, {86400, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skew);
        ports_.calls.clear();
        engine::ClearMessageBoxesShown();
        // Starting from offline shows that the reply itself turns the game online, even when it
        // also exposes a wrong clock.
        GameHelper::getInstance()->bOnline = false;
        // The reply is in milliseconds and the check works in whole seconds; the extra 999 ms
        // proves that the fraction is dropped. A skew of 1199 sends 1700001199999, which reads as
        // 1700001199 and is 1199 off, so it passes where rounding up would give 1200. A skew of
        // -1200 sends 1699998800999, which reads as 1699998800 and counts as 1200 off, although
        // the exact gap is 1199.001 seconds.
        const long long serverMillis = (1'700'000'000LL + c.skew) * 1000 + 999;
        Answer("getCurrentTime", "{\"success\": true, \"info\": 0, \"currentTime\": " +
                                     std::to_string(serverMillis) + "}");
        Server()->GetCurrentServerTime();
        Finish();
        EXPECT_EQ(GameHelper::getInstance()->bClockAbuse, c.abuse);
        EXPECT_TRUE(GameHelper::getInstance()->bOnline);
        if (c.abuse) {
            ASSERT_EQ(engine::MessageBoxesShown().size(), 1u);
            EXPECT_EQ(engine::MessageBoxesShown()[0].text, "abusing_time!");
            EXPECT_EQ(engine::MessageBoxesShown()[0].title, "warning_title!");
            EXPECT_THAT(ports_.calls, ElementsAre("RunIntroScene"));
        } else {
            EXPECT_THAT(engine::MessageBoxesShown(), IsEmpty());
            EXPECT_THAT(ports_.calls, IsEmpty());
        }
    }
}

TEST_F(PlatformFunctionsTest, AnAbusedClockOffThePlaySceneOnlyWarns) {
    Answer("getCurrentTime", "{\"success\": true}");  // no time: reads 0, far off
    Server()->GetCurrentServerTime();
    Finish();
    EXPECT_TRUE(GameHelper::getInstance()->bClockAbuse);
    // The flag and the warning do not depend on the scene. The jump to the intro does: no play
    // scene was shown, so the ports record no call.
    EXPECT_EQ(engine::MessageBoxesShown().size(), 1u);
    EXPECT_THAT(ports_.calls, IsEmpty());
}

TEST_F(PlatformFunctionsTest, ATimeReplyWithoutAUsableTimeCountsAsAbuse) {
    // The quoted number is the client's own time in milliseconds, so a reader that converted
    // strings would let it pass. 1e300 and -1e300 are valid numbers but far outside a 64-bit
    // integer, where a plain C++ conversion is undefined.
    for (const char* time : {"\"1700000000000\"", "null", "1e300", "-1e300", "true", "[1]"}) {
        SCOPED_TRACE(time);
        GameHelper::getInstance()->bClockAbuse = false;
        Answer("getCurrentTime", std::string("{\"success\": true, \"currentTime\": ") + time + "}");
        Server()->GetCurrentServerTime();
        Finish();
        EXPECT_TRUE(GameHelper::getInstance()->bClockAbuse);
        // Being online follows from a readable reply with success, whether or not its time is
        // usable.
        EXPECT_TRUE(GameHelper::getInstance()->bOnline);
    }
}

TEST_F(PlatformFunctionsTest, AFailedTimeRequestTakesTheGameOffline) {
    AnswerWith("getCurrentTime", [](const testing_helpers::PlatformRequest&) {
        // The last field sends the text as it stands instead of sealing it. The status is 200, so
        // the failure comes from a reply that cannot be opened.
        return testing_helpers::PlatformReply{200, "garbled, not sealed", true};
    });
    GameHelper::getInstance()->bClockAbuse = true;
    Server()->GetCurrentServerTime();
    Finish();
    EXPECT_FALSE(GameHelper::getInstance()->bOnline);
    EXPECT_TRUE(GameHelper::getInstance()->bClockAbuse) << "a failed check proves nothing";
    EXPECT_TRUE(LogHas("response fail"));
}

TEST_F(PlatformFunctionsTest, ACouponPaysItsRewardAtOnceAndShowsIt) {
    ShowPlayScene();
    struct Case {
        const char* item;
        double gem, gold, silver;
        const char* redraw;
        const char* text;
    };
    // The item reads as a kind, an underscore and an amount. Kinds and fields do not match by
    // name: Orb pays nGold and redraws with UpdateOrb, while Gold pays nSilver just as Silver does
    // and redraws with UpdateGold. In the last row the amount reads as 2.5 and the rest of the
    // text is ignored.
    const Case cases[] = {
        {"Gem_100", 100, 0, 0, "UpdateGem", "reward_gem 100!"},
        {"Orb_5", 0, 5, 0, "UpdateOrb", "reward_gold 5!"},
        {"Silver_300", 0, 0, 300, "UpdateGold", "reward_silver 300!"},
        {"Gold_300", 0, 0, 300, "UpdateGold", "reward_silver 300!"},
        {"Gem_2.5_extra", 2.5, 0, 0, "UpdateGem", "reward_gem 2.5!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        GameHelper::getInstance()->ClosePopup();
        ports_.calls.clear();
        StatData before = *Player();
        Answer("confirmCoupon", std::string("{\"success\": true, \"info\": 0, \"detail\": 0, "
                                            "\"item\": \"") +
                                    c.item + "\"}");
        Server()->ConfirmCouponFromLumen("CODE");
        Finish();
        EXPECT_DOUBLE_EQ(Player()->nGem - before.nGem, c.gem);
        EXPECT_DOUBLE_EQ(Player()->nGold - before.nGold, c.gold);
        EXPECT_DOUBLE_EQ(Player()->nSilver - before.nSilver, c.silver);
        EXPECT_THAT(ports_.calls, ElementsAre(c.redraw));
        EXPECT_THAT(PopupTexts(), Contains(std::string("coupon_ok!\n") + c.text));
    }
    // The reward is in the store already, not only in memory.
    StatData stored;
    // Together the rows add 102.5 gems and 600 silver. A separate StatData read from the store
    // must agree with the one in memory, with no explicit save by the test in between.
    stored.LoadData();
    EXPECT_DOUBLE_EQ(stored.nGem, Player()->nGem);
    EXPECT_DOUBLE_EQ(stored.nSilver, Player()->nSilver);
}

TEST_F(PlatformFunctionsTest, TheCouponNoticeButtonClosesItAndAsksTheMailbox) {
    ShowPlayScene();
    Answer("confirmCoupon", "{\"success\": true, \"detail\": 0, \"item\": \"Gem_100\"}");
    Answer("getMailList", "{\"success\": true, \"result\": []}");
    Server()->ConfirmCouponFromLumen("CODE");
    Finish();
    ASSERT_TRUE(GameHelper::getInstance()->bPopupOpen);
    // Called directly in place of a press on the notice's button. It both closes the popup and
    // sends getMailList.
    Server()->NextItemFromLumen();
    Finish();
    EXPECT_FALSE(GameHelper::getInstance()->bPopupOpen);
    EXPECT_THAT(Functions(), ElementsAre("confirmCoupon", "getMailList"));
}

TEST_F(PlatformFunctionsTest, RefusedCouponsShowWhyAndPayNothing) {
    ShowPlayScene();
    struct Case {
        const char* reply;
        const char* notice;  // nullptr: none
    };
    // Detail 1 and 2 have their own notices, and the second row shows that success true does not
    // turn detail 2 into a payment. Detail 3, a detail of the wrong type, or detail 0 with success
    // false gives coupon_not. An accepted coupon whose item has no usable amount pays nothing and
    // shows nothing: 0 and -50 are not positive, 1e999 is too large for a double, and the last two
    // rows have no amount at all.
    const Case cases[] = {
        {"{\"success\": false, \"detail\": 1}", "coupon_disable!"},
        {"{\"success\": true, \"detail\": 2, \"item\": \"Gem_100\"}", "coupon_done!"},
        {"{\"success\": false, \"detail\": 3}", "coupon_not!"},
        {"{\"success\": false, \"detail\": 0, \"item\": \"Gem_100\"}", "coupon_not!"},
        {"{\"success\": true, \"detail\": \"used\"}", "coupon_not!"},
        {"{\"success\": true, \"detail\": 0, \"item\": \"Gem_0\"}", nullptr},
        {"{\"success\": true, \"detail\": 0, \"item\": \"Gem_-50\"}", nullptr},
        {"{\"success\": true, \"detail\": 0, \"item\": \"Gem_1e999\"}", nullptr},
        {"{\"success\": true, \"detail\": 0, \"item\": \"Gem\"}", nullptr},
        {"{\"success\": true, \"detail\": 0}", nullptr},
    };
    const StatData before = *Player();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        GameHelper::getInstance()->ClosePopup();
        Answer("confirmCoupon", c.reply);
        Server()->ConfirmCouponFromLumen("CODE");
        Finish();
        if (c.notice == nullptr) {
            EXPECT_THAT(PopupTexts(), IsEmpty());
        } else {
            EXPECT_THAT(PopupTexts(), Contains(c.notice));
        }
    }
    EXPECT_EQ(Player()->nGem, before.nGem);
    EXPECT_EQ(Player()->nGold, before.nGold);
    EXPECT_EQ(Player()->nSilver, before.nSilver);
    EXPECT_THAT(ports_.calls, IsEmpty());

    GameHelper::getInstance()->ClosePopup();
    AnswerWith("confirmCoupon", [](const testing_helpers::PlatformRequest&) {
        return testing_helpers::PlatformReply{502, ""};
    });
    Server()->ConfirmCouponFromLumen("CODE");
    Finish();
    EXPECT_THAT(PopupTexts(), Contains("coupon_error!"));
    EXPECT_TRUE(LogHas("onConfirmCouponFromLumen fail"));
}

TEST_F(PlatformFunctionsTest, TheCloudBackupReportsOnlyWhenAsked) {
    ShowPlayScene();
    ports_.payload = "{\"G_D\":{\"nGem\":5}}";
    Server()->SetDataToLumen(true);
    Finish();
    EXPECT_THAT(PopupTexts(), Contains("cloud_save_done!"));
    EXPECT_TRUE(LogHas("onSetDataToLumen success"));

    GameHelper::getInstance()->ClosePopup();
    Server()->SetDataToLumen(false);
    Finish();
    EXPECT_THAT(PopupTexts(), IsEmpty());
    // This is the success line of the quiet backup, not a failure: NOT belongs to the name in
    // front, and the word after the space gives the result.
    EXPECT_TRUE(LogHas("onSetDataToLumenNOT success"));

    AnswerWith("userDataBackup", [](const testing_helpers::PlatformRequest&) {
        return testing_helpers::PlatformReply{500, ""};
    });
    Server()->SetDataToLumen(true);
    Finish();
    EXPECT_THAT(PopupTexts(), Contains("cloud_save_fail!"));
}

TEST_F(PlatformFunctionsTest, ABackupWithNoSaveTextIsNeverSent) {
    ShowPlayScene();
    // No payload, then a payload the host cannot encode: an empty save would replace the
    // player's backup with nothing.
    Server()->SetDataToLumen(true);
    GameHelper::getInstance()->ClosePopup();
    ports_.payload = "{\"H_D\":{}}";
    host_->Forget("Encode_data");
    Server()->SetDataToLumen(true);
    Finish();
    EXPECT_THAT(Requests(), IsEmpty());
    EXPECT_THAT(PopupTexts(), Contains("cloud_save_fail!"));
}

TEST_F(PlatformFunctionsTest, ARestoreReplacesTheDataAndRestartsFromTheIntro) {
    const std::string saved = "{\"G_D\":{\"nGem\":999}}";
    // The save travels as a JSON string inside the reply, so it is quoted here and must reach
    // LoadDataByCloud unquoted, byte for byte.
    Answer("userDataRestore",
           "{\"success\": true, \"info\": 0, \"detail\": " + JsonDataText::Quote(saved) + "}");
    ShowTitleScene();
    Server()->GetDataFromLumen(true);
    Finish();
    // ElementsAre fixes the order as well: the data is replaced first, then the settings are set
    // up, and the move to the intro comes last.
    EXPECT_THAT(ports_.calls,
                ElementsAre("LoadDataByCloud " + saved, "InitSetting", "RunIntroScene"));
    ASSERT_EQ(engine::MessageBoxesShown().size(), 1u);
    EXPECT_EQ(engine::MessageBoxesShown()[0].text, "data_find!");
    EXPECT_EQ(engine::MessageBoxesShown()[0].title, "notify!");

    ports_.calls.clear();
    ShowPlayScene();
    Server()->GetDataFromLumen(false);
    Finish();
    EXPECT_THAT(ports_.calls,
                ElementsAre("LoadDataByCloud " + saved, "InitSetting", "RunIntroScene"));
    EXPECT_THAT(PopupTexts(), IsEmpty());
}

TEST_F(PlatformFunctionsTest, ARestoreThatCannotHappenLeavesTheDataAndSaysWhy) {
    ShowPlayScene();
    struct Case {
        const char* why;
        int status;
        std::string reply;
        bool accept;
        const char* notice;
    };
    // The accept column says whether the game takes the payload. The fourth row needs false, since
    // its reply is a success whose text the game itself turns down.
    const Case cases[] = {
        {"nothing saved", 200, "{\"success\": true, \"info\": 1}", true, "check_cloud_save!"},
        {"service error", 200, "{\"success\": false, \"info\": 2}", true, "cloud_load_fail!"},
        {"request failed", 500, "", true, "cloud_load_fail!"},
        {"refused payload", 200, "{\"success\": true, \"info\": 0, \"detail\": \"{broken\"}", false,
         "cloud_load_fail!"},
        {"no payload", 200, "{\"success\": true, \"info\": 0}", true, "cloud_load_fail!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameHelper::getInstance()->ClosePopup();
        ports_.calls.clear();
        ports_.acceptPayload = c.accept;
        AnswerWith("userDataRestore", [c](const testing_helpers::PlatformRequest&) {
            return testing_helpers::PlatformReply{c.status, c.reply};
        });
        Server()->GetDataFromLumen(false);
        Finish();
        // The recorded calls are searched instead of required to be empty, because a refused
        // payload may have got as far as LoadDataByCloud. What must not follow is the setup and
        // the restart.
        for (const auto& call : ports_.calls) {
            EXPECT_NE(call, "InitSetting");
            EXPECT_NE(call, "RunIntroScene");
        }
        EXPECT_THAT(PopupTexts(), Contains(c.notice));
    }
    // From the title scene, any outcome but a restore does nothing.
    ports_.calls.clear();
    GameHelper::getInstance()->ClosePopup();
    Answer("userDataRestore", "{\"success\": true, \"info\": 1}");
    Server()->GetDataFromLumen(true);
    Finish();
    EXPECT_THAT(ports_.calls, IsEmpty());
    EXPECT_THAT(engine::MessageBoxesShown(), IsEmpty());
}

}  // namespace
