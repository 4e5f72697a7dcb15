/*
 * Checks the client of the platform service against a loopback service and, where tags or timing
 * matter, a fake transport. requestToFunction seals the data text, posts it in a form body and
 * keeps the callback under the request's tag. A worker performs the request, and responseFromLumen
 * then opens the reply on the main thread and hands it to the callback with that tag. The fixture
 * points the shared settings at the loopback service before resetting the client, and collects log
 * lines and replies. Tests send, call Finish to wait and drain, and then look at what was
 * collected.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/Settings.h"
#include "engine/Http.h"
#include "engine/HttpFake.h"
#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "helpers/LoopbackPlatform.h"
#include "net/platform/MadLumenRest.h"

namespace {

using Lumen::MadLumenRest;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using testing_helpers::LoopbackPlatform;
using testing_helpers::PlatformReply;
using testing_helpers::PlatformRequest;

constexpr char kPass[] = "Pa55-phr@s";
constexpr char kService[] = "realmtap-test";
// The text a callback gets for a failure, be it a refused call, an unreachable service, a bad
// status or an unreadable reply. It is JSON with success false, so a caller can parse it like a
// real reply.
constexpr char kFailure[] = "{\"success\": false}";

struct Reply {
    bool success = false;
    std::string text;
    std::thread::id thread;
};

// Settings, HTTP client, platform client and log sink are shared by the whole process, so SetUp
// saves the settings it overwrites and TearDown puts back what a test changed. The loopback
// service opens requests with the same pass phrase that the settings give the client.
class MadLumenRestTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* key : {"platform_url", "platform_service", "platform_pass_phrase"}) {
            saved_.emplace_back(key, Settings::getInstance().Get(key));
        }
        Settings::getInstance().Set("platform_url", platform_.Url());
        Settings::getInstance().Set("platform_service", kService);
        Settings::getInstance().Set("platform_pass_phrase", kPass);
        // Comes after the settings, so the client that the test gets works from them and counts
        // its tags from 1 with nothing pending.
        MadLumenRest::ResetForTesting();
        // The lambda captures nothing and finds the fixture through self, the pointer passed
        // beside it. TearDown has to remove the sink, since that pointer would otherwise outlive
        // the fixture.
        engine::SetLogSink(
            [](const std::string& line, void* self) {
                static_cast<MadLumenRestTest*>(self)->log_.push_back(line);
            },
            this);
    }

    void TearDown() override {
        // Opened first, in case a test ended early with a handler still waiting at the gate; that
        // thread could not finish otherwise.
        gate_.Open();
        Finish();
        auto& http = engine::HttpClient::getInstance();
        http.SetTimeouts(engine::HttpTimeouts{});
        http.SetTransport(nullptr);
        MadLumenRest::ResetForTesting();
        engine::SetLogSink(nullptr, nullptr);
        for (const auto& [key, value] : saved_) {
            Settings::getInstance().Set(key, value);
        }
    }

    // Waits for the worker, then runs the completions as the Director's tick would.
    void Finish() {
        // Waiting comes first because a completion is queued when its request ends; draining
        // earlier could miss it.
        engine::HttpClient::getInstance().WaitIdle();
        engine::DrainMainThreadQueue();
    }

    MadLumenRest::Callback Record() {
        return [this](bool success, const std::string& text) {
            replies_.push_back(Reply{success, text, std::this_thread::get_id()});
        };
    }

    bool LogHas(const std::string& line) const {
        for (const auto& entry : log_) {
            if (entry == line + "\n") {
                return true;
            }
        }
        return false;
    }

    // Declared before the platform so that it outlives the server's handler threads.
    testing_helpers::Gate gate_;
    LoopbackPlatform platform_{kPass};
    std::vector<std::pair<std::string, std::string>> saved_;
    std::vector<std::string> log_;
    std::vector<Reply> replies_;
};

TEST_F(MadLumenRestTest, BodyHoldsTheFieldsInOrderAndTheReplyComesOnTheMainThread) {
    const std::string data = "{\"userId\": \"u-42\", \"listCount\": 1}";
    EXPECT_TRUE(MadLumenRest::getInstance()->requestToFunction("getMailList", data, Record()));
    engine::HttpClient::getInstance().WaitIdle();
    EXPECT_TRUE(replies_.empty()) << "a reply ran before the main thread drained";
    engine::DrainMainThreadQueue();

    auto requests = platform_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const PlatformRequest& request = requests[0];
    // The data is 34 bytes long before sealing, and that is what the length field holds. The
    // character class has no + or =, so either one left bare in the sealed data would break the
    // match.
    EXPECT_THAT(request.rawBody, MatchesRegex("serviceName=realmtap-test&function=getMailList&"
                                              "data=[A-Za-z0-9/%]+&length=34"));
    ASSERT_EQ(request.fields.size(), 4u);
    EXPECT_EQ(request.fields[0].first, "serviceName");
    EXPECT_EQ(request.fields[1].first, "function");
    EXPECT_EQ(request.fields[2].first, "data");
    EXPECT_EQ(request.fields[3].first, "length");
    EXPECT_EQ(request.openResult, 64 + 32 + 1);
    EXPECT_EQ(request.data, data);
    // Only "+" and "=" of the base64 text are encoded, as %2b and %3d.
    std::string encoded = request.rawBody.substr(request.rawBody.find("&data=") + 6);
    encoded = encoded.substr(0, encoded.find('&'));
    std::string expected;
    for (char c : request.sealedData) {
        expected += c == '+' ? "%2b" : c == '=' ? "%3d" : std::string(1, c);
    }
    EXPECT_EQ(encoded, expected);

    ASSERT_EQ(replies_.size(), 1u);
    EXPECT_TRUE(replies_[0].success);
    EXPECT_EQ(replies_[0].text,
              "{\"success\": true, \"function\": \"getMailList\", \"echo\": " + data + "}");
    EXPECT_EQ(replies_[0].thread, std::this_thread::get_id());
    EXPECT_EQ(MadLumenRest::getInstance()->PendingCount(), 0u);

    EXPECT_TRUE(LogHas("response T5"));
    EXPECT_TRUE(LogHas("MadLumenRest::responseFromLumen() response code: 200"));
    EXPECT_TRUE(LogHas("MadLumenRest::responseFromLumen() requestFunctionName: getMailList"));
    for (const auto& line : log_) {
        EXPECT_THAT(line, ::testing::Not(HasSubstr(kPass))) << "the pass phrase reached the log";
    }
}

TEST_F(MadLumenRestTest, AServiceNameWithFormCharactersReachesTheServiceUnchanged) {
    const std::string service = "realm&tap=1%x";
    Settings::getInstance().Set("platform_service", service);
    MadLumenRest::ResetForTesting();
    MadLumenRest::getInstance()->requestToFunction("getCurrentTime", "{}", Record());
    Finish();
    auto requests = platform_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Left bare, the & would split the name into two fields and the % would look like the start of
    // an escape. Encoded, realm&tap=1%x travels as realm%26tap%3d1%25x and the body still has four
    // fields.
    EXPECT_THAT(requests[0].rawBody, ::testing::StartsWith("serviceName=realm%26tap%3d1%25x&"));
    ASSERT_EQ(requests[0].fields.size(), 4u);
    EXPECT_EQ(requests[0].serviceName, service);
    EXPECT_EQ(requests[0].function, "getCurrentTime");
    EXPECT_EQ(requests[0].data, "{}");
}

TEST_F(MadLumenRestTest, LengthFieldCountsTheBytesOfTheDataBeforeSealing) {
    auto* rest = MadLumenRest::getInstance();
    rest->requestToFunction("a", "0123456789", Record());
    // The text has 10 characters but the accented letter takes two bytes, so the length must be
    // 11.
    rest->requestToFunction("b", "{\"n\": \"\xc3\xa9\"}", Record());  // 2-byte UTF-8 letter
    Finish();
    auto requests = platform_.Requests();  // in arrival order: sort them by function
    std::sort(requests.begin(), requests.end(),
              [](const auto& a, const auto& b) { return a.function < b.function; });
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].length, "10");
    EXPECT_EQ(requests[1].length, "11");
    EXPECT_EQ(requests[1].data, "{\"n\": \"\xc3\xa9\"}");
}

TEST_F(MadLumenRestTest, QUrlEncodeKeepsItsByteSetAndEncodesTheRestInLowerCaseHex) {
    auto* rest = MadLumenRest::getInstance();
    EXPECT_EQ(rest->qURLencode("ab+/cd==", 8), "ab%2b/cd%3d%3d");
    std::string all;
    for (int byte = 1; byte < 256; ++byte) {
        all.push_back(static_cast<char>(byte));
    }
    std::string expected;
    for (int byte = 1; byte < 256; ++byte) {
        // std::isalnum depends on the locale and may accept bytes above 127, so the limit keeps
        // the expected set to ASCII letters and digits.
        bool kept = std::isalnum(byte) != 0 && byte < 128;
        kept = kept || byte == '-' || byte == '.' || byte == '/' || byte == ':' || byte == '@' ||
               byte == '\\' || byte == '_';
        char hex[4];
        std::snprintf(hex, sizeof(hex), "%%%02x", byte);
        expected += kept ? std::string(1, static_cast<char>(byte)) : std::string(hex);
    }
    log_.clear();
    EXPECT_EQ(rest->qURLencode(all.c_str(), static_cast<int>(all.size())), expected);
    // 766 is 255 * 3 + 1: the size if every byte grew to three characters, plus one for a
    // terminating zero. The result is shorter, because 62 letters and digits and 7 marks stay
    // single: 69 + 186 * 3 = 627.
    EXPECT_TRUE(LogHas("url encode length: 766"));
    EXPECT_TRUE(LogHas("encode size:" + std::to_string(expected.size())));
    // Copying stops at the first zero byte.
    EXPECT_EQ(rest->qURLencode("a b\0cd", 6), "a%20b");
}

TEST_F(MadLumenRestTest, TagsCountRequestsAndEachCallbackGetsItsOwnReply) {
    auto fake = std::make_shared<engine::FakeHttpTransport>();
    engine::HttpClient::getInstance().SetTransport(fake);
    Lumen::MadLumenCrypto service(kPass);
    fake->SetHandler([&service](const engine::HttpRequest& request) {
        // Echo the data length field back so each reply says which request it answers.
        std::string length = request.body.substr(request.body.rfind('=') + 1);
        std::string sealed;
        service.aesEncrypt256("{\"len\": " + length + "}", sealed);
        return engine::FakeHttpTransport::Reply(200, sealed);
    });

    auto* rest = MadLumenRest::getInstance();
    std::vector<std::string> first, second, third;
    rest->requestToFunction("getMailList", "{1}", [&](bool ok, const std::string& text) {
        // Flag and text are joined into one string, so a "1" in front of the text below means
        // success, and a second call would show as an extra element.
        first.push_back(std::to_string(ok) + text);
    });
    rest->requestToFunction("getMailList", "{22}", [&](bool ok, const std::string& text) {
        second.push_back(std::to_string(ok) + text);
    });
    rest->requestToFunction("deleteMail", "{333}", [&](bool ok, const std::string& text) {
        third.push_back(std::to_string(ok) + text);
    });
    // Callbacks leave the table on the main thread, so three are pending here even if the workers
    // have already finished.
    EXPECT_EQ(rest->PendingCount(), 3u);
    Finish();

    // Sent at once, each on its own thread: they reach the service in any order.
    auto requests = fake->Requests();
    std::sort(requests.begin(), requests.end(),
              [](const auto& a, const auto& b) { return a.tag < b.tag; });
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].tag, "1");
    EXPECT_EQ(requests[1].tag, "2");
    EXPECT_EQ(requests[2].tag, "3");
    EXPECT_EQ(requests[0].userText, "getMailList");
    EXPECT_EQ(requests[2].userText, "deleteMail");
    EXPECT_EQ(requests[0].method, engine::HttpMethod::Post);
    EXPECT_EQ(requests[0].url, platform_.Url());
    EXPECT_TRUE(requests[0].headers.empty());
    EXPECT_EQ(first, std::vector<std::string>{"1{\"len\": 3}"});
    EXPECT_EQ(second, std::vector<std::string>{"1{\"len\": 4}"});
    EXPECT_EQ(third, std::vector<std::string>{"1{\"len\": 5}"});
    EXPECT_EQ(rest->PendingCount(), 0u);

    // A second delivery of an answered tag finds no callback and is dropped.
    engine::HttpResponse again;
    again.status = 200;
    again.tag = "1";
    rest->responseFromLumen(again);
    EXPECT_EQ(first.size(), 1u);
}

TEST_F(MadLumenRestTest, FailedAndUnreadableRepliesGiveTheFailureText) {
    struct Case {
        const char* name;
        PlatformReply reply;
    };
    Lumen::MadLumenCrypto stranger("other-pass");
    std::string strangerSeal;
    stranger.aesEncrypt256("{\"success\": true}", strangerSeal);
    // The last flag is true where the body goes out as written and false where the service seals
    // it first. The first two rows carry a properly sealed success, so the status alone must fail
    // them. strangerSeal is well formed but made with another pass phrase, and [1, 2, 3] opens
    // correctly but has no } after which the reply could be cut.
    const Case cases[] = {
        {"500 with a sealed body", {500, "{\"success\": true}", false}},
        {"404", {404, "{\"success\": true}", false}},
        {"not a sealed message", {200, "{\"success\": true}", true}},
        {"empty body", {200, "", true}},
        {"sealed under another pass phrase", {200, strangerSeal, true}},
        {"no closing brace", {200, "[1, 2, 3]", false}},
    };
    for (const auto& c : cases) {
        replies_.clear();
        platform_.SetHandler([&c](const PlatformRequest&) { return c.reply; });
        EXPECT_TRUE(
            MadLumenRest::getInstance()->requestToFunction("confirmCoupon", "{}", Record()));
        Finish();
        ASSERT_EQ(replies_.size(), 1u) << c.name;
        EXPECT_FALSE(replies_[0].success) << c.name;
        EXPECT_EQ(replies_[0].text, kFailure) << c.name;
    }
    EXPECT_EQ(MadLumenRest::getInstance()->PendingCount(), 0u);
}

TEST_F(MadLumenRestTest, ReplyIsCutAfterItsLastBraceBeforeTheZeroPadding) {
    const std::string object = "{\"success\": true, \"detail\": {\"a\": 1}}";
    // Each text must come back as object. The reply ends at its first zero byte and is then cut
    // after the last brace left. In the third text that order matters: looking for the last brace
    // first would keep the two after the zero. Its length is given explicitly because a string
    // built from the literal alone would be empty.
    const std::string texts[] = {
        object + std::string(5, '\0'),      // trailing zero bytes
        object + "\n  ",                    // trailing blanks
        object + std::string("\0}}\0", 4),  // a brace after the first zero byte is not text
    };
    for (const auto& text : texts) {
        replies_.clear();
        platform_.SetHandler([&text](const PlatformRequest&) {
            return PlatformReply{200, text, false};
        });
        MadLumenRest::getInstance()->requestToFunction("userDataRestore", "{}", Record());
        Finish();
        ASSERT_EQ(replies_.size(), 1u);
        EXPECT_TRUE(replies_[0].success);
        EXPECT_EQ(replies_[0].text, object);
    }
}

TEST_F(MadLumenRestTest, EmptyDataIsRefusedAtOnceWithoutARequest) {
    auto* rest = MadLumenRest::getInstance();
    bool called = false;
    // An empty text is turned down inside the call: the result is false and the callback runs
    // without a drain. Callers must be ready for the callback before requestToFunction has
    // returned.
    bool result = rest->requestToFunction("getCurrentTime", "", [&](bool ok, const std::string& t) {
        EXPECT_FALSE(called) << "called twice";
        called = true;
        EXPECT_FALSE(ok);
        EXPECT_EQ(t, kFailure);
    });
    EXPECT_FALSE(result);
    EXPECT_TRUE(called) << "the refusal must reach the callback before requestToFunction returns";
    EXPECT_TRUE(LogHas("request error"));
    EXPECT_EQ(rest->PendingCount(), 0u);
    EXPECT_FALSE(rest->getHttpRequest("getCurrentTime", "").has_value());
    Finish();
    EXPECT_TRUE(platform_.Requests().empty());

    // The next real request still carries tag "1": a refusal does not count.
    auto fake = std::make_shared<engine::FakeHttpTransport>();
    engine::HttpClient::getInstance().SetTransport(fake);
    rest->requestToFunction("getCurrentTime", "{}", Record());
    Finish();
    ASSERT_EQ(fake->Requests().size(), 1u);
    EXPECT_EQ(fake->Requests()[0].tag, "1");
}

TEST_F(MadLumenRestTest, WithoutAnAddressOrAPassPhraseNothingIsSent) {
    for (const char* unset : {"platform_url", "platform_pass_phrase"}) {
        // Both values are set again before one is blanked, so each is tested as the single missing
        // setting.
        Settings::getInstance().Set("platform_url", platform_.Url());
        Settings::getInstance().Set("platform_pass_phrase", kPass);
        Settings::getInstance().Set(unset, "");
        MadLumenRest::ResetForTesting();
        auto* rest = MadLumenRest::getInstance();
        int calls = 0;
        EXPECT_FALSE(rest->requestToFunction("getCurrentTime", "{}",
                                             [&](bool ok, const std::string& t) {
                                                 ++calls;
                                                 EXPECT_FALSE(ok);
                                                 EXPECT_EQ(t, kFailure);
                                             }))
            << unset;
        EXPECT_EQ(calls, 1) << unset;
        EXPECT_TRUE(
            LogHas("platform service not configured (platform_url or platform_pass_phrase unset)"))
            << unset;
        Finish();
        EXPECT_TRUE(platform_.Requests().empty()) << unset;
    }
}

TEST_F(MadLumenRestTest, UnreachableOrSilentServiceFailsEachCallbackOnce) {
    {
        testing_helpers::RefusingPort refusing;
        Settings::getInstance().Set("platform_url", refusing.Url("/lumen"));
        MadLumenRest::ResetForTesting();
        MadLumenRest::getInstance()->requestToFunction("getCurrentTime", "{}", Record());
        Finish();
        ASSERT_EQ(replies_.size(), 1u);
        EXPECT_FALSE(replies_[0].success);
        EXPECT_EQ(replies_[0].text, kFailure);
        // Code 0 means that no HTTP response came, as opposed to an error status.
        EXPECT_TRUE(LogHas("MadLumenRest::responseFromLumen() response code: 0"));
    }

    // A service that never answers: the HTTP client's total time-out ends the request.
    replies_.clear();
    Settings::getInstance().Set("platform_url", platform_.Url());
    MadLumenRest::ResetForTesting();
    platform_.SetHandler([this](const PlatformRequest&) {
        gate_.Wait();
        return PlatformReply{200, "{}", false};
    });
    engine::HttpClient::getInstance().SetTimeouts(
        {std::chrono::milliseconds(2000), std::chrono::milliseconds(200)});
    auto* rest = MadLumenRest::getInstance();
    // Two requests go to one function, so its name cannot tell their callbacks apart; the tag can.
    // Both must fail, once each.
    rest->requestToFunction("getBannedUser", "{\"userId\": \"x\"}", Record());
    rest->requestToFunction("getBannedUser", "{\"userId\": \"y\"}", Record());
    Finish();
    // Opened after Finish, so both failures came from the time-out and not from late answers.
    gate_.Open();
    ASSERT_EQ(replies_.size(), 2u);
    for (const auto& reply : replies_) {
        EXPECT_FALSE(reply.success);
        EXPECT_EQ(reply.text, kFailure);
    }
    EXPECT_EQ(rest->PendingCount(), 0u);
}

TEST_F(MadLumenRestTest, PlatformCallIsNotHeldBehindASlowQueuedRequest) {
    auto fake = std::make_shared<engine::FakeHttpTransport>();
    engine::HttpClient::getInstance().SetTransport(fake);
    Lumen::MadLumenCrypto service(kPass);
    std::promise<void> platformDone;
    std::shared_future<void> platformSeen = platformDone.get_future().share();
    bool answeredWhileHeld = false;
    // The game request waits inside the handler until the platform request passes through it on
    // another thread. If the client ran them one behind the other, the wait would run out and
    // answeredWhileHeld would stay false.
    fake->SetHandler([&](const engine::HttpRequest& request) {
        if (request.tag == "GET_ENEMY") {
            // A game-server request held until the platform call has been performed; the bound
            // only keeps a client that holds the call behind it from hanging the run.
            answeredWhileHeld =
                platformSeen.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
            return engine::FakeHttpTransport::Reply(200, "team");
        }
        // A promise can be fulfilled once and a second set_value throws, so this handler fits a
        // single platform request.
        platformDone.set_value();
        std::string sealed;
        service.aesEncrypt256("{\"success\": true}", sealed);
        return engine::FakeHttpTransport::Reply(200, sealed);
    });
    std::vector<std::string> delivered;
    engine::HttpRequest game;
    game.url = "http://game/GetEnemy.php";
    game.method = engine::HttpMethod::Post;
    game.tag = "GET_ENEMY";
    engine::HttpClient::getInstance().Send(
        game, [&](const engine::HttpResponse& response) { delivered.push_back(response.tag); });
    MadLumenRest::getInstance()->requestToFunction(
        "getCurrentTime", "{}", [&](bool ok, const std::string&) {
            delivered.push_back(ok ? "platform ok" : "platform failed");
        });
    Finish();
    EXPECT_TRUE(answeredWhileHeld);
    // Completions run one after another in the drain, so the vector needs no lock, but their order
    // is not fixed. Sorted, GET_ENEMY comes first because capitals precede small letters.
    std::sort(delivered.begin(), delivered.end());
    EXPECT_EQ(delivered, (std::vector<std::string>{"GET_ENEMY", "platform ok"}));
}

}  // namespace
