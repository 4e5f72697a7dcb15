// Requests a real game never sends, forged to mint items, reach other players' data, smuggle
// bytes or grow the database: each is refused and changes nothing, while what the game sends
// still works.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "RawConnection.h"
#include "ServerTestSupport.h"

namespace server_tests {
namespace {

using testing_helpers::RealmtapServerProcess;

class ForgedRequests : public ::testing::TestWithParam<std::string> {
protected:
    explicit ForgedRequests(std::vector<std::pair<std::string, std::string>> extra = {})
        : server_(SettingsFor(GetParam(), std::move(extra))) {}

    Json Call(const std::string& function, const std::string& data) {
        PlatformReply reply = CallPlatform(server_, function, data);
        EXPECT_TRUE(reply.opened) << function << ": " << reply.status << " " << reply.text;
        return Json(reply.text);
    }
    Reply Page(const std::string& page, const Fields& fields) {
        return PostPage(server_, page, fields);
    }
    // A player "rcv" named "Receiver", whom the new player `asker` names as supporter.
    void CountSupportOfReceiver(const std::string& asker) {
        ASSERT_EQ(Page("InsertData.php", TeamFields("rcv", "Receiver", 1, 5)).status, 200);
        ASSERT_EQ(Page("NameChk.php", {{"name", asker}, {"support_name", "Receiver"}}).body,
                  "ok|rcv");
    }
    static std::string Gift(const std::string& item) {
        return "{\"senderName\": \"TmV3\", \"recieverId\": \"rcv\", \"message\": \"VGhhbmtz\", "
               "\"item\": \"" +
               item + "\"}";
    }

    RealmtapServerProcess server_;
};

TEST_P(ForgedRequests, PlayersCanSendEachOtherOnlyTheSupporterGiftTheyOwe) {
    // Without a counted support not even the gift goes through.
    EXPECT_FALSE(Call("sendMail", Gift("10gem")).Success());
    CountSupportOfReceiver("Newcomer");
    const std::string before = StateFingerprint(server_);
    for (const char* minted :
         {"Gem_999999", "Orb_5", "package3", "speed", "ad_boost", "10gem ", "10GEM", "Gem_10"}) {
        Json reply = Call("sendMail", Gift(minted));
        EXPECT_FALSE(reply.Success()) << minted;
    }
    EXPECT_EQ(StateFingerprint(server_), before);
    // The one gift owed goes through once.
    EXPECT_TRUE(Call("sendMail", Gift("10gem")).Success());
    EXPECT_FALSE(Call("sendMail", Gift("10gem")).Success());
    // The same asker checking again (a lost reply) is still counted once, so owes nothing more.
    EXPECT_EQ(Page("NameChk.php", {{"name", "Newcomer"}, {"support_name", "Receiver"}}).body,
              "ok|rcv");
    EXPECT_FALSE(Call("sendMail", Gift("10gem")).Success());
    // The admin still delivers every item of the shop (purchases come by mail).
    for (const char* item : {"package3", "speed", "Gem_500"}) {
        EXPECT_EQ(server_.Admin({"mail", "send", "rcv", item}).exitCode, 0) << item;
    }
    Json list = Call("getMailList", "{\"userId\": \"rcv\", \"listCount\": 20}");
    EXPECT_EQ(cJSON_GetArraySize(list.Member("result")), 4);
}

class ForgedRequestsWithCap : public ForgedRequests {
protected:
    ForgedRequestsWithCap() : ForgedRequests({{"name_supporters_max", "2"}}) {}
};

TEST_P(ForgedRequestsWithCap, ASupportIsCountedOncePerAsker) {
    CountSupportOfReceiver("Asker One");
    // Asked again and again by the same new player: one support of the two.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Page("NameChk.php", {{"name", "Asker One"}, {"support_name", "Receiver"}}).body,
                  "ok|rcv");
    }
    EXPECT_EQ(Page("NameChk.php", {{"name", "Asker Two"}, {"support_name", "Receiver"}}).body,
              "ok|rcv");
    EXPECT_EQ(Page("NameChk.php", {{"name", "Asker Three"}, {"support_name", "Receiver"}}).body,
              "ok|max");
}

TEST_P(ForgedRequests, OtherPlayersDataStaysTheirs) {
    ASSERT_EQ(Page("InsertData.php", TeamFields("g-fixed-1", "Owner", 2, 40)).status, 200);
    ASSERT_TRUE(
        Call("userDataBackup", "{\"uid\": \"g-fixed-1\", \"data\": \"b3duZXI=\"}").Success());
    server_.Admin({"ban", "cheat-1"});
    const std::string before = StateFingerprint(server_);
    struct Case {
        const char* what;
        std::string page;  // a game page, or empty for the platform function below
        Fields fields;
        int status;
        std::string function, data;
    };
    const std::vector<Case> cases = {
        {"a fixed id deleted as if temporary",
         "DeleteTempData.php",
         {{"tempid", "g-fixed-1"}, {"temp", "1"}},
         400,
         "",
         ""},
        {"a temporary-looking id with more than digits",
         "DeleteTempData.php",
         {{"tempid", "KIV12-g-fixed-1"}, {"temp", "1"}},
         400,
         "",
         ""},
        {"a banned player's backup",
         "",
         {},
         0,
         "userDataBackup",
         "{\"uid\": \"cheat-1\", \"data\": \"Y2hlYXQ=\"}"},
    };
    for (const Case& c : cases) {
        if (!c.page.empty()) {
            EXPECT_EQ(Page(c.page, c.fields).status, c.status) << c.what;
        } else {
            EXPECT_FALSE(Call(c.function, c.data).Success()) << c.what;
        }
    }
    EXPECT_EQ(StateFingerprint(server_), before);
    EXPECT_EQ(Page("NameChk.php", {{"name", "Owner"}}).body, "no");
    EXPECT_EQ(Call("userDataRestore", "{\"uid\": \"g-fixed-1\"}").Text("detail"), "b3duZXI=");
}

// Bytes that are not text where the protocol carries text: refused with 400, nothing stored.
TEST_P(ForgedRequests, ControlBytesAndBrokenUtf8AreRefused) {
    ASSERT_TRUE(Call("userDataBackup", "{\"uid\": \"victim\", \"data\": \"dmljdGlt\"}").Success());
    const std::string before = StateFingerprint(server_);
    struct Sealed {
        const char* what;
        const char* function;
        std::string data;
    };
    const std::vector<Sealed> sealed = {
        {"a NUL escape cutting an id", "userDataRestore", "{\"uid\": \"victim\\u0000x\"}"},
        {"a NUL escape in a backup", "userDataBackup", "{\"uid\": \"u\", \"data\": \"a\\u0000b\"}"},
        {"a line break escape", "userDataBackup", "{\"uid\": \"u\", \"data\": \"a\\nb\"}"},
        {"an escape of DEL", "sendMail",
         "{\"senderName\": \"\\u007f\", \"recieverId\": \"r\", \"message\": \"\", \"item\": "
         "\"10gem\"}"},
        {"bytes that are not UTF-8", "userDataBackup",
         "{\"uid\": \"u\", \"data\": \"ab\xff\xfe\"}"},
        {"an overlong form", "userDataBackup", "{\"uid\": \"u\", \"data\": \"\xc0\xaf\"}"},
        {"a raw control byte", "userDataBackup", "{\"uid\": \"u\", \"data\": \"a\x01\"}"},
    };
    for (const Sealed& c : sealed) {
        PlatformReply reply = CallPlatform(server_, c.function, c.data);
        EXPECT_EQ(reply.status, 400) << c.what << ": " << reply.text;
    }
    struct Form {
        const char* what;
        const char* page;
        Fields fields;
    };
    Fields nulName = TeamFields("u-2", "Bad", 1, 5);
    nulName[1].second = std::string("Vic\0tim", 7);
    Fields escapeName = TeamFields("u-3", "Bad", 1, 5);
    escapeName[1].second = "Red\x1b[31m";
    Fields brokenName = TeamFields("u-4", "Bad", 1, 5);
    brokenName[1].second = "\xff\xfe";
    const std::vector<Form> forms = {
        {"a NUL in a team's name", "InsertData.php", nulName},
        {"a terminal escape in a team's name", "InsertData.php", escapeName},
        {"a name that is not UTF-8", "InsertData.php", brokenName},
        {"a line break in a checked name", "NameChk.php", {{"name", "Two\nLines"}}},
        {"a NUL in a supporter's name",
         "NameChk.php",
         {{"name", "Fine"}, {"support_name", std::string("Own\0er", 6)}}},
        {"a control byte in a war report's name",
         "InsertWarResult.php",
         {{"userid", "u-5"}, {"name", "A\x07"}, {"myrace", "1"}, {"race", "2"}, {"destroy", "1"}}},
    };
    for (const Form& c : forms) {
        EXPECT_EQ(Page(c.page, c.fields).status, 400) << c.what;
    }
    EXPECT_EQ(StateFingerprint(server_), before);
}

TEST_P(ForgedRequests, ABackupComesBackByteForByte) {
    // Everything a JSON string can carry as text: quotes, backslashes, escapes of plain
    // characters, scripts beyond Latin, characters beyond the basic plane.
    const std::string data = "q\\\"b\\\\s\\/ \\u00e9\\u20ac\\ud83d\\ude00 한국語 ✓ 😀";
    const std::string decoded = "q\"b\\s/ \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 한국語 ✓ 😀";
    ASSERT_TRUE(
        Call("userDataBackup", "{\"uid\": \"exact\", \"data\": \"" + data + "\"}").Success());
    EXPECT_EQ(Call("userDataRestore", "{\"uid\": \"exact\"}").Text("detail"), decoded);
}

TEST_P(ForgedRequests, NameChecksLeaveNoRowsBehind) {
    ASSERT_EQ(Page("InsertData.php", TeamFields("rcv", "Receiver", 1, 5)).status, 200);
    const std::string before = StateFingerprint(server_);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(Page("NameChk.php", {{"name", "Fresh " + std::to_string(i)}}).body, "ok|not");
    }
    EXPECT_EQ(StateFingerprint(server_), before);
}

class ForgedRequestsWithHold : public ForgedRequests {
protected:
    ForgedRequestsWithHold() : ForgedRequests({{"name_hold_seconds", "1"}}) {}
};

TEST_P(ForgedRequestsWithHold, ReservationsPastTheirHoldAreRemoved) {
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Page("NameChk.php", {{"name", "Held " + std::to_string(i)}}).body, "ok|not");
    }
    EXPECT_EQ(Page("NameChk.php", {{"name", "Held 3"}}).body, "no");  // held
    EXPECT_NE(StateFingerprint(server_).find("Held 3"), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(Page("NameChk.php", {{"name", "Later"}}).body, "ok|not");
    const std::string after = StateFingerprint(server_);
    EXPECT_EQ(after.find("Held "), std::string::npos) << after;
    EXPECT_NE(after.find("Later"), std::string::npos);
}

class RateLimited : public ForgedRequests {
protected:
    RateLimited()
        : ForgedRequests({{"rate_name_checks_per_minute", "3"},
                          {"rate_coupons_per_minute", "3"},
                          {"rate_lookups_per_minute", "3"},
                          {"server_trusted_proxies", "127.0.0.4, 127.0.0.5"}}) {}
};

TEST_P(RateLimited, GuessesAndLookupsArePacedPerAddress) {
    server_.Admin({"coupon", "add", "REAL", "Gem_5"});
    struct Kind {
        const char* what;
        std::string path, body;
    };
    auto sealed = [&](const std::string& function, const std::string& data) {
        return PlatformBody(server_.ServiceName(), function, Seal(server_.PassPhrase(), data),
                            data.size());
    };
    const std::vector<Kind> kinds = {
        {"name checks", "/game/NameChk.php", "name=Guess"},
        {"coupon guesses", "/platform",
         sealed("confirmCoupon", "{\"coupon\": \"GUESS\", \"userId\": \"u\"}")},
        {"lookups by player id", "/platform", sealed("userDataRestore", "{\"uid\": \"victim\"}")},
    };
    for (const Kind& kind : kinds) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(PostFrom(server_.port(), "127.0.0.2", kind.path, kind.body), 200)
                << kind.what << " " << i;
        }
        EXPECT_EQ(PostFrom(server_.port(), "127.0.0.2", kind.path, kind.body), 429) << kind.what;
        // Another address has its own budget.
        EXPECT_EQ(PostFrom(server_.port(), "127.0.0.3", kind.path, kind.body), 200) << kind.what;
    }
    // Behind a trusted proxy each forwarded client has its own budget; from anyone else the
    // header counts for nothing.
    const std::string& check = kinds[0].body;
    for (const char* client : {"198.51.100.7", "198.51.100.8"}) {
        const std::string header = std::string("X-Forwarded-For: 10.9.9.9, ") + client + "\r\n";
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(PostFrom(server_.port(), "127.0.0.4", "/game/NameChk.php", check, header),
                      200)
                << client;
        }
        EXPECT_EQ(PostFrom(server_.port(), "127.0.0.5", "/game/NameChk.php", check, header), 429)
            << client;
    }
    EXPECT_EQ(PostFrom(server_.port(), "127.0.0.2", "/game/NameChk.php", check,
                       "X-Forwarded-For: 198.51.100.9\r\n"),
              429);
    // Requests of other kinds are not paced.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(PostFrom(server_.port(), "127.0.0.2", "/game/GetTime.php", ""), 200);
    }
}

TEST_P(ForgedRequests, RefusalsAreLoggedAtABoundedRate) {
    for (int i = 0; i < 300; ++i) {
        PostFrom(server_.port(), "127.0.0.1", "/game/NoSuchPage.php", "");
    }
    // The count of what was left out is written with the next line let through.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    PostFrom(server_.port(), "127.0.0.1", "/game/NoSuchPage.php", "");
    server_.Stop();
    const std::string log = server_.Log();
    std::size_t lines = 0;
    for (std::size_t at = log.find("refused"); at != std::string::npos;
         at = log.find("refused", at + 1)) {
        ++lines;
    }
    EXPECT_LT(lines, 300u);
    EXPECT_NE(log.find("more refusals not logged"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Backends, ForgedRequests, ::testing::ValuesIn(Backends()),
                         [](const auto& info) { return info.param; });
INSTANTIATE_TEST_SUITE_P(Backends, ForgedRequestsWithCap, ::testing::ValuesIn(Backends()),
                         [](const auto& info) { return info.param; });
INSTANTIATE_TEST_SUITE_P(Backends, ForgedRequestsWithHold, ::testing::ValuesIn(Backends()),
                         [](const auto& info) { return info.param; });
INSTANTIATE_TEST_SUITE_P(Backends, RateLimited, ::testing::ValuesIn(Backends()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace server_tests
