// The platform endpoint of the real server: the sealed envelope and every function, and the
// requests that must be refused without changing anything.

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <chrono>

#include "RawConnection.h"
#include "ServerTestSupport.h"

namespace server_tests {
namespace {

// A parsed reply: the members the game reads.

class PlatformService : public ::testing::TestWithParam<std::string> {
protected:
    // GoogleTest builds a new fixture for each test and backend, so each test talks to a server
    // process of its own; the parameter is the backend name that SettingsFor turns into settings.
    PlatformService() : server_(SettingsFor(GetParam())) {}

    // Sends one sealed request and hands back the opened reply. The checks are EXPECT because an
    // ASSERT cannot be used in a function that returns a value, so a failed check is recorded and
    // the caller still gets the reply. Requests meant to be refused with another status go through
    // PostRaw instead.
    PlatformReply Call(const std::string& function, const std::string& data) {
        PlatformReply reply = CallPlatform(server_, function, data);
        EXPECT_EQ(reply.status, 200) << function << ": " << reply.text;
        EXPECT_TRUE(reply.opened) << function << ": the reply is sealed";
        return reply;
    }
    // Runs the admin command against this test's own server. ASSERT_EQ returns only from this
    // helper: a failed command marks the test as failed, but the test body carries on with its
    // next line.
    void Admin(const std::vector<std::string>& words) {
        auto result = server_.Admin(words);
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }

    testing_helpers::RealmtapServerProcess server_;
};

TEST_P(PlatformService, TheClockIsTheServersInMilliseconds) {
    // Read before the call, so the request's own duration counts towards the difference checked
    // below.
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    Json reply(Call("getCurrentTime", "{}").text);
    EXPECT_TRUE(reply.Success());
    EXPECT_EQ(reply.Number("info"), 0);
    // Ten minutes of tolerance absorb a slow run yet still tell the units apart: a clock in
    // seconds would be a thousand times too small and miss by far more than 600000.
    EXPECT_NEAR(reply.Number("currentTime"), static_cast<double>(now), 600000.0);
}

TEST_P(PlatformService, ABanIsReportedUntilItIsLifted) {
    // Here info 1 means not banned and 0 means banned. Success says only that the question was
    // answered, so it is true for the banned player too.
    EXPECT_EQ(Json(Call("getBannedUser", "{\"userId\": \"u1\"}").text).Number("info"), 1);
    Admin({"ban", "u1"});
    Json banned(Call("getBannedUser", "{\"userId\": \"u1\"}").text);
    EXPECT_TRUE(banned.Success());
    EXPECT_EQ(banned.Number("info"), 0);
    // The ban on u1 must not spill over to another player.
    EXPECT_EQ(Json(Call("getBannedUser", "{\"userId\": \"u2\"}").text).Number("info"), 1);
    Admin({"unban", "u1"});
    Json lifted(Call("getBannedUser", "{\"userId\": \"u1\"}").text);
    EXPECT_TRUE(lifted.Success());
    EXPECT_EQ(lifted.Number("info"), 1);
}

TEST_P(PlatformService, CouponsGrantTheirItemOncePerPlayer) {
    Admin({"coupon", "add", "GEMS", "Gem_100"});
    Admin({"coupon", "add", "ORBS", "Orb_5"});
    Admin({"coupon", "add", "SINGLE", "Gem_1", "--uses", "1"});
    // The JSON is put together without escaping, so codes and users passed here must hold no
    // quotes or backslashes.
    auto redeem = [&](const std::string& code, const std::string& user) {
        return Json(
            Call("confirmCoupon", "{\"coupon\": \"" + code + "\", \"userId\": \"" + user + "\"}")
                .text);
    };
    Json gems = redeem("GEMS", "p1");
    EXPECT_TRUE(gems.Success());
    EXPECT_EQ(gems.Number("detail"), 0);
    EXPECT_EQ(gems.Text("item"), "Gem_100");
    EXPECT_EQ(redeem("ORBS", "p1").Text("item"), "Orb_5");
    // The same player and code again: detail 2 is the answer for a coupon this player already
    // redeemed. ORBS in between shows that the limit is per code, and p2 below that it is per
    // player.
    Json again = redeem("GEMS", "p1");
    EXPECT_FALSE(again.Success());
    EXPECT_EQ(again.Number("detail"), 2);
    EXPECT_TRUE(redeem("GEMS", "p2").Success());
    // Takes the single use, so p2, who never redeemed this code, is refused for the count and not
    // for a repeat.
    EXPECT_TRUE(redeem("SINGLE", "p1").Success());
    EXPECT_EQ(redeem("SINGLE", "p2").Number("detail"), 1) << "used up";
    EXPECT_EQ(redeem("NOPE", "p1").Number("detail"), 3);
    // p3 has not redeemed GEMS and the code has no use limit, so only the ban can cause this
    // refusal. It shares detail 1 with a used-up coupon.
    Admin({"ban", "p3"});
    EXPECT_EQ(redeem("GEMS", "p3").Number("detail"), 1) << "a banned player gets nothing";
}

TEST_P(PlatformService, ARestoreGivesTheLatestBackupOfTheUid) {
    // Asked before any backup of this uid is stored: a failure with info 1, where a found backup
    // gives success with info 0.
    Json none(Call("userDataRestore", "{\"uid\": \"u\"}").text);
    EXPECT_FALSE(none.Success());
    EXPECT_EQ(none.Number("info"), 1);
    std::string older = "older save";
    std::string newer(200000, 'n');  // a save far over httplib's own 8 KB form limit
    EXPECT_TRUE(Json(Call("userDataBackup", "{\"uid\": \"u\", \"data\": \"" + older + "\"}").text)
                    .Success());
    EXPECT_TRUE(Json(Call("userDataBackup", "{\"uid\": \"u\", \"data\": \"" + newer + "\"}").text)
                    .Success());
    // Stored last on purpose: a restore that took the newest backup of all players, rather than of
    // the uid, would return this one.
    Call("userDataBackup", "{\"uid\": \"other\", \"data\": \"not this\"}");
    Json restored(Call("userDataRestore", "{\"uid\": \"u\"}").text);
    EXPECT_TRUE(restored.Success());
    EXPECT_EQ(restored.Number("info"), 0);
    // Comparing the whole text also catches a save cut short on its way in or out.
    EXPECT_EQ(restored.Text("detail"), newer);
}

TEST_P(PlatformService, TheMailboxGivesOneMailAtATimeAndEachIsDeletedOnce) {
    // The quotes in the message must survive the reply's JSON; the first round of the loop below
    // compares them.
    Admin({"mail", "send", "rcv", "Gem_50", "hi \"there\""});
    Admin({"mail", "send", "rcv", "Orb_5"});
    // The supporter gift of a new player who named rcv's player as their supporter.
    ASSERT_EQ(PostPage(server_, "InsertData.php", TeamFields("rcv", "Receiver", 1, 5)).status, 200);
    // The team has to be saved first, since that is what ties the name Receiver to rcv. The reply
    // carries the supporter's id, which the sendMail call below uses as its receiver.
    ASSERT_EQ(
        PostPage(server_, "NameChk.php", {{"name", "Newcomer"}, {"support_name", "Receiver"}}).body,
        "ok|rcv");
    // The key is spelled recieverId in the protocol, and the mail reaches rcv under that spelling,
    // so it must not be corrected here alone.
    Json sent(Call("sendMail",
                   "{\"senderName\": \"c2VuZGVy\", \"recieverId\": \"rcv\", "
                   "\"message\": \"aGk=\", \"item\": \"10gem\"}")
                  .text);
    EXPECT_TRUE(sent.Success());
    Admin({"mail", "send", "rcv", "speed", "from the admin"});
    std::vector<std::string> items;
    // Four mails need four rounds, and the fifth finds the empty list and stops. The bound also
    // ends the loop if deletions have no effect; the comparison of items then fails.
    for (int i = 0; i < 5; ++i) {
        Json list(Call("getMailList", "{\"userId\": \"rcv\", \"listCount\": 1}").text);
        ASSERT_TRUE(list.Success());
        const cJSON* result = list.Member("result");
        ASSERT_TRUE(cJSON_IsArray(result));
        if (cJSON_GetArraySize(result) == 0) {
            break;
        }
        ASSERT_EQ(cJSON_GetArraySize(result), 1);
        const cJSON* mail = cJSON_GetArrayItem(result, 0);
        // The cJSON pointers lead into the parsed list, so the id and the item are copied into
        // strings that outlive it.
        std::string mailId = cJSON_GetObjectItemCaseSensitive(mail, "mailId")->valuestring;
        items.push_back(cJSON_GetObjectItemCaseSensitive(mail, "item")->valuestring);
        if (i == 0) {
            EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(mail, "message")->valuestring,
                         "hi \"there\"");
        }
        std::string deletion = "{\"mailId\": \"" + mailId + "\"}";
        EXPECT_TRUE(Json(Call("deleteMail", deletion).text).Success());
        // Info 1 marks a well-formed request for a mail that is already gone; a request that
        // cannot be run gets -1, as the sealed cases further down show.
        Json twice(Call("deleteMail", deletion).text);
        EXPECT_FALSE(twice.Success()) << "a mail is granted once";
        EXPECT_EQ(twice.Number("info"), 1);
    }
    // Oldest first, with mails from admin and from sendMail in one common order.
    EXPECT_EQ(items, (std::vector<std::string>{"Gem_50", "Orb_5", "10gem", "speed"}));
    Json three(Call("getMailList", "{\"userId\": \"nobody\", \"listCount\": 3}").text);
    EXPECT_EQ(cJSON_GetArraySize(three.Member("result")), 0);
}

// One raw form body and the HTTP status it must be refused with; what names the case in a failure
// message.
struct BadEnvelope {
    const char* what;
    std::string body;
    int status;
};

TEST_P(PlatformService, BadEnvelopesAreRefusedAndChangeNothing) {
    // With a single use, one redemption that slipped through would use up the coupon.
    Admin({"coupon", "add", "KEEP", "Gem_100", "--uses", "1"});
    // "mail ID sent to r: Gem_1"
    const std::string sent = server_.Admin({"mail", "send", "r", "Gem_1"}).out;
    // The id starts after the five characters of "mail " and runs to the next space: in "mail 12ab
    // sent to r" that space is at 9, so 9 - 5 = 4 characters are taken.
    const std::string mailId = sent.substr(5, sent.find(' ', 5) - 5);
    // Taken after the coupon and the mail exist, so that only the refused requests can make a
    // difference.
    std::string before = StateFingerprint(server_);

    const std::string& service = server_.ServiceName();
    const std::string& pass = server_.PassPhrase();
    std::string coupon = "{\"coupon\": \"KEEP\", \"userId\": \"thief\"}";
    std::string deletion = "{\"mailId\": \"" + mailId + "\"}";
    std::string sealedCoupon = Seal(pass, coupon);
    std::string tampered = sealedCoupon;
    // Swaps one character for a different one that is still a base64 letter, so the text still
    // decodes and the refusal must come from the seal.
    tampered[10] = tampered[10] == 'A' ? 'B' : 'A';
    // The length field counts the plain text, not the sealed text. Each case is meant to break one
    // thing and keep the rest valid: the bad escape, for one, follows a complete request that
    // would otherwise redeem the coupon.
    std::vector<BadEnvelope> cases = {
        {"no service",
         "function=confirmCoupon&data=" + FormEncode(sealedCoupon) +
             "&length=" + std::to_string(coupon.size()),
         400},
        {"no function",
         "serviceName=" + service + "&data=" + FormEncode(sealedCoupon) +
             "&length=" + std::to_string(coupon.size()),
         400},
        {"no data", "serviceName=" + service + "&function=confirmCoupon&length=3", 400},
        {"no length",
         "serviceName=" + service + "&function=confirmCoupon&data=" + FormEncode(sealedCoupon),
         400},
        {"other service",
         PlatformBody("someone-else", "confirmCoupon", sealedCoupon, coupon.size()), 403},
        {"unsealed", PlatformBody(service, "confirmCoupon", coupon, coupon.size()), 400},
        {"not base64", PlatformBody(service, "confirmCoupon", "@@@@", 4), 400},
        {"other pass phrase",
         PlatformBody(service, "confirmCoupon", Seal("another phrase", coupon), coupon.size()),
         400},
        {"tampered", PlatformBody(service, "confirmCoupon", tampered, coupon.size()), 400},
        {"wrong length", PlatformBody(service, "confirmCoupon", sealedCoupon, coupon.size() + 1),
         400},
        {"length text",
         "serviceName=" + service + "&function=confirmCoupon&data=" + FormEncode(sealedCoupon) +
             "&length=ten",
         400},
        {"bad escape",
         PlatformBody(service, "confirmCoupon", sealedCoupon, coupon.size()) + "&x=%g0", 400},
    };
    for (const BadEnvelope& c : cases) {
        Reply reply = PostRaw(server_.port(), "/platform", c.body);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
    }
    {
        // A body over the limit is refused from its announced length, before it is read. The head
        // goes alone: a client still writing 3 MiB may find the connection closed under it, and
        // the test's HTTP client then dies of SIGPIPE instead of reading the refusal.
        RawConnection connection(server_.port());
        connection.Send(
            "POST /platform HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
            "application/x-www-form-urlencoded\r\nContent-Length: " +
            std::to_string(3 * 1024 * 1024) + "\r\nConnection: close\r\n\r\n");
        // No body byte was sent, so the status can only come from the announced 3145728 bytes.
        EXPECT_EQ(StatusOf(connection.ReadUntilClosed(10)), 413) << "huge";
    }

    // Sealed correctly but not a request this service can run: a sealed failure.
    struct SealedCase {
        const char* what;
        std::string function, data;
    };
    // These envelopes open correctly, so the refusal is itself sealed and arrives with status 200.
    // The deletion by another name carries the real mail id, so a loose match of the function name
    // would delete that mail and change the fingerprint.
    std::vector<SealedCase> sealedCases = {
        {"unknown function", "stealEverything", "{}"},
        {"deletion by another name", "deleteMails", deletion},
        {"not JSON", "deleteMail", "mailId=1"},
        {"JSON array", "deleteMail", "[1, 2]"},
        {"no mail id", "deleteMail", "{}"},
        {"mail id a number", "deleteMail", "{\"mailId\": 5}"},
        {"no user id", "confirmCoupon", "{\"coupon\": \"KEEP\"}"},
        {"no uid", "userDataBackup", "{\"data\": \"x\"}"},
        {"empty backup", "userDataBackup", "{\"uid\": \"u\", \"data\": \"\"}"},
        {"no receiver", "sendMail",
         "{\"senderName\": \"s\", \"message\": \"m\", \"item\": \"Gem_1\"}"},
        {"long id", "getBannedUser", "{\"userId\": \"" + std::string(200, 'u') + "\"}"},
    };
    for (const SealedCase& c : sealedCases) {
        PlatformReply reply = CallPlatform(server_, c.function, c.data);
        EXPECT_EQ(reply.status, 200) << c.what;
        // Fatal, because the text of a reply that did not open is not worth parsing as JSON.
        ASSERT_TRUE(reply.opened) << c.what << ": " << reply.text;
        Json json(reply.text);
        EXPECT_FALSE(json.Success()) << c.what;
        EXPECT_EQ(json.Number("info"), -1) << c.what;
    }
    // Has to come before the deletion below, which changes the state itself.
    EXPECT_EQ(StateFingerprint(server_), before);
    // And what the refused requests aimed at is still there for its owner.
    EXPECT_TRUE(Json(Call("deleteMail", deletion).text).Success());
}

// Runs each test above once for every backend name that Backends() returns.
INSTANTIATE_TEST_SUITE_P(Backends, PlatformService, ::testing::ValuesIn(Backends()));

}  // namespace
}  // namespace server_tests
