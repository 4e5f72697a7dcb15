// The game-server requests: their pages, form bodies in key order, the gates, the user id, and
// the tag dispatch of the replies, against a scripted HTTP server on loopback.

#include <gmock/gmock.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "NetFixture.h"
#include "helpers/LoopbackServer.h"
#include "net/FormBody.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sends the game's own server requests to a small HTTP server in the test process and checks both
// ends: what was posted, and which calls, popups, log lines and saved data the reply led to. A
// test scripts its replies first, then calls Server(), then Finish(), and only after that reads
// the recorded requests or ports_.calls. The server's handler writes each post down as a
// PageRequest while the test thread reads copies, so both sides share one mutex. The fixture
// points the settings at this server and stops the clock, which makes whole form bodies
// comparable. Where the transport itself has to fail, a test swaps the address in the settings for
// a refusing port or for CutShortServer.
struct PageRequest {
    std::string page;
    std::string body;                                         // as posted
    std::vector<std::pair<std::string, std::string>> fields;  // decoded, in order
    std::string contentType;
};

// A stand-in game server: every page under /game/ answers the scripted status and body.
class ScriptedGameServer {
public:
    ScriptedGameServer() {
        // The pattern's one group captures the page name, so a post to /game/GetTime.php is
        // recorded as "GetTime.php". One handler serves all pages, and the scripted replies are
        // looked up by that same name.
        server_.server().Post(R"(/game/([A-Za-z]+\.php))",
                              [this](const httplib::Request& req, httplib::Response& res) {
                                  PageRequest request;
                                  request.page = req.matches[1];
                                  request.body = req.body;
                                  request.contentType = req.get_header_value("Content-Type");
                                  request.fields = Decode(req.body);
                                  // The handler runs on a thread of the HTTP server. The request
                                  // is decoded into a local before the lock is taken; from here on
                                  // the lock covers both the recorded list and the reply table.
                                  std::lock_guard lock(mutex_);
                                  requests_.push_back(request);
                                  auto reply = replies_.find(request.page);
                                  // A page without a scripted reply answers 200, so a test that
                                  // only looks at what was posted needs no Reply call.
                                  if (reply == replies_.end()) {
                                      res.status = 200;
                                      res.set_content("", "text/plain");
                                  } else {
                                      res.status = reply->second.first;
                                      res.set_content(reply->second.second, "text/plain");
                                  }
                              });
        server_.Start();
    }

    std::string Base() const { return server_.Url("/game/"); }
    // The reply stays in force for every later post to the page until another call replaces it;
    // Clear does not remove it.
    void Reply(const std::string& page, int status, const std::string& body) {
        std::lock_guard lock(mutex_);
        replies_[page] = {status, body};
    }
    // Returns a copy made under the lock, so the caller can walk it while the handler goes on
    // adding requests.
    std::vector<PageRequest> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Forgets the recorded requests only, so that index 0 is again the next one to arrive.
    void Clear() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }
    // The keys of one request in the order they were posted, repeats included. An index past the
    // last request throws std::out_of_range from at(), which fails the test instead of reading
    // beyond the list.
    std::vector<std::string> Keys(std::size_t index) const {
        std::vector<std::string> keys;
        // The copy needs a name: looping straight over Requests().at(index).fields would leave the
        // loop with a reference into a temporary already destroyed.
        const auto requests = Requests();
        for (const auto& [key, value] : requests.at(index).fields) {
            keys.push_back(key);
        }
        return keys;
    }
    // The value of the first field with this key. The marker "<absent>" lets a test tell a key
    // that was never posted from one posted without a value.
    std::string Field(std::size_t index, const std::string& key) const {
        const auto requests = Requests();
        for (const auto& [name, value] : requests.at(index).fields) {
            if (name == key) {
                return value;
            }
        }
        return "<absent>";
    }

private:
    // Splits the raw body at '&' and each pair at its first '=', and only then decodes the value,
    // so an encoded %26 or %3D inside a value cannot split it. For "name=Tom+%26+Jerry&temp=5" the
    // result is name with "Tom & Jerry", then temp with "5". Keys are kept as posted, without
    // decoding.
    static std::vector<std::pair<std::string, std::string>> Decode(const std::string& body) {
        std::vector<std::pair<std::string, std::string>> fields;
        std::size_t start = 0;
        while (start < body.size()) {
            std::size_t end = body.find('&', start);
            if (end == std::string::npos) {
                end = body.size();
            }
            const std::string pair = body.substr(start, end - start);
            // Without a '=' this is npos, and substr(0, npos) then takes the whole pair as the
            // key.
            const std::size_t equals = pair.find('=');
            fields.emplace_back(
                pair.substr(0, equals),
                httplib::detail::decode_url(
                    equals == std::string::npos ? "" : pair.substr(equals + 1), true));
            // After the last pair end equals body.size(), so start moves past it and the loop
            // ends.
            start = end + 1;
        }
        return fields;
    }

    // Guards requests_ and replies_. It is mutable so that the const reader Requests can lock it.
    mutable std::mutex mutex_;
    std::vector<PageRequest> requests_;
    // Page name to the status and body it answers with.
    std::map<std::string, std::pair<int, std::string>> replies_;
    testing_helpers::LoopbackServer server_;  // last: stops before the rest goes
};

class GameServerTest : public NetTest {
protected:
    // The base fixture is set up first, since the settings and player data changed here are its
    // own. The stopped clock is what the tests find as temp=1700000000 and g_date, and the id,
    // name and race set here come back as gameid or userid, name, and race or myrace in the posted
    // bodies.
    void SetUp() override {
        NetTest::SetUp();
        Settings::getInstance().Set("game_server_url", game_.Base());
        engine::WallClock::Set(1'700'000'000);
        GameHelperData* settings = Settings_();
        settings->strTempUserId = "KIV451700000000003";
        settings->strUserName = "Arin";
        settings->nChrType = 2;
    }

    // Built with the fixture object, before SetUp runs, so its address is known when SetUp writes
    // it into the settings.
    ScriptedGameServer game_;
};

// Makes ten calls without waiting in between, then compares them by index, so the order of the
// calls here and of the checks below must stay in step.
TEST_F(GameServerTest, EveryRequestPostsItsPageWithTheKeysInOrder) {
    ServerHelper* server = Server();
    server->CheckName("Arin", "Bo");
    server->GetEnemmyFromServer(3, 120, false);
    // The last argument picks the page: false asks GetEnemy.php, true asks GetEnemyFriend.php.
    server->GetEnemmyFromServer(1, 7, true);
    server->GetRaceWarTimeAndDestroy();
    // The first argument is the race the report is about and the second the kills: it is posted as
    // race=3 and destroy=2, while the player's own race 2 goes out as myrace.
    server->InsertRaceWarResult(3, 2);
    server->GetRewardFromRaceWar(14);
    server->GetResultFromRaceWar(14);
    // Uses the same page and keys as GetResultFromRaceWar; on the wire only the war id 13 sets it
    // apart from the call before.
    server->GetResultFromRaceWar2(13);
    server->DeleteTempIdData("KIV4417000000001");
    server->InsertUserData();
    Finish();

    const auto requests = game_.Requests();
    // An assertion rather than an expectation, because the checks below index into the list.
    ASSERT_EQ(requests.size(), 10u);
    // Queued requests run one after another, in the order they were made.
    std::vector<std::string> pages;
    for (const auto& request : requests) {
        pages.push_back(request.page);
        EXPECT_EQ(request.contentType, "application/x-www-form-urlencoded") << request.page;
    }
    EXPECT_THAT(
        pages, ElementsAre("NameChk.php", "GetEnemy.php", "GetEnemyFriend.php", "GetTime.php",
                           "InsertWarResult.php", "GetReward.php", "GetResult.php", "GetResult.php",
                           "DeleteTempData.php", "InsertData.php"));
    EXPECT_EQ(requests[0].body, "name=Arin&support_name=Bo&temp=1700000000");
    EXPECT_EQ(requests[1].body, "race=3&level=120&gameid=KIV451700000000003&temp=1700000000");
    EXPECT_EQ(requests[3].body, "temp=1700000000");
    EXPECT_EQ(requests[4].body,
              "userid=KIV451700000000003&name=Arin&myrace=2&race=3&destroy=2&temp=1700000000");
    EXPECT_EQ(requests[5].body, "userid=KIV451700000000003&race=2&warid=14&temp=1700000000");
    EXPECT_EQ(requests[6].body,
              "userid=KIV451700000000003&name=Arin&race=2&warid=14&temp=1700000000");
    EXPECT_EQ(requests[7].body,
              "userid=KIV451700000000003&name=Arin&race=2&warid=13&temp=1700000000");
    EXPECT_EQ(requests[8].body, "tempid=KIV4417000000001&temp=1700000000");
    // The team upload carries long generated texts, so its key order is checked here and its
    // values one by one against the objects they are built from, after decoding.
    EXPECT_THAT(game_.Keys(9), ElementsAre("gameid", "name", "race", "level", "statdata",
                                           "frienddata", "buffstr", "g_date"));
    EXPECT_EQ(game_.Field(9, "level"), std::to_string(Player()->nLevel));
    EXPECT_EQ(game_.Field(9, "statdata"), Player()->DataToString());
    EXPECT_EQ(game_.Field(9, "frienddata"), SkillManager::getInstance()->GetData()->DataToString());
    EXPECT_EQ(game_.Field(9, "buffstr"), TreasureManager::getInstance()->MakeBuffStrForBattle());
    EXPECT_EQ(game_.Field(9, "g_date"), "1700000000");
}

// The names hold the characters that mean something in a form body. Unless they are encoded, '&'
// would end the field, '+' would arrive as a blank and "%41" as "A".
TEST_F(GameServerTest, TypedTextsReachTheServerUnchangedAndAnEmptySupporterIsLeftOut) {
    const std::vector<std::string> names = {"Tom & Jerry", "a+b=c", "two  blanks",
                                            "%41 100%",    "이름",  "quote\"back\\slash"};
    for (const auto& name : names) {
        Server()->CheckName(name, "");
    }
    Server()->CheckName("Arin", "Sup & Port+");
    Finish();
    const auto requests = game_.Requests();
    ASSERT_EQ(requests.size(), names.size() + 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // With no supporter the key support_name is missing altogether, not posted without a
        // value.
        EXPECT_THAT(game_.Keys(i), ElementsAre("name", "temp")) << names[i];
        EXPECT_EQ(game_.Field(i, "name"), names[i]);
    }
    // The supporter's request was queued after the six names, so its index is names.size().
    EXPECT_EQ(game_.Field(names.size(), "support_name"), "Sup & Port+");
    // Pins the encoded form itself, since decoding on the server side would accept other spellings
    // too: a blank becomes '+' and '&' becomes %26.
    EXPECT_EQ(FormBody::EncodeValue("Tom & Jerry"), "Tom+%26+Jerry");
}

TEST_F(GameServerTest, TheTemporaryIdUntilTheFixedIdIsLearnedThenTheFixedId) {
    // No account yet: the temporary id is sent.
    Server()->GetEnemmyFromServer(1, 5, false);
    Finish();
    EXPECT_EQ(game_.Field(0, "gameid"), "KIV451700000000003");
    EXPECT_FALSE(Settings_()->bIdFix);

    // The account appears: the id is fixed before the next request, the temporary id's data is
    // deleted, and the fixed id is sent from then on.
    host_->Answer("GetGoogleIdFromJava", "g-777");
    Server()->GetEnemmyFromServer(1, 5, false);
    Finish();
    EXPECT_TRUE(Settings_()->bIdFix);
    // The list was not cleared, so index 0 is still the request made under the temporary id; the
    // delete and the second opponent request follow as 1 and 2.
    const auto requests = game_.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].page, "DeleteTempData.php");
    EXPECT_EQ(game_.Field(1, "tempid"), "KIV451700000000003");
    EXPECT_EQ(game_.Field(2, "gameid"), "g-777");
}

TEST_F(GameServerTest, NothingIsSentWhileBannedOrOffline) {
    // Each pass closes one gate and leaves the other open: pass 0 is banned but online, pass 1 is
    // not banned but offline. Either one alone has to stop all eight requests.
    for (int gate = 0; gate < 2; ++gate) {
        Settings_()->bB = gate == 0;
        GameHelper::getInstance()->bOnline = gate != 0 ? false : true;
        ServerHelper* server = Server();
        server->InsertUserData();
        server->GetEnemmyFromServer(1, 1, true);
        server->GetRaceWarTimeAndDestroy();
        server->InsertRaceWarResult(1, 1);
        server->GetRewardFromRaceWar(1);
        server->GetResultFromRaceWar(1);
        server->GetResultFromRaceWar2(1);
        server->DeleteTempIdData("x");
        Finish();
        EXPECT_THAT(game_.Requests(), IsEmpty()) << (gate == 0 ? "banned" : "offline");
    }
}

// A new player goes to the background (or the play scene's first attack fires) before choosing
// a name: the server refuses a team without one, so none is sent until there is a name.
TEST_F(GameServerTest, TheTeamIsNotUploadedBeforeThePlayerHasAName) {
    const struct {
        const char* name;
        bool sent;
    } cases[] = {{"", false}, {" ", false}, {"   ", false}, {"Arin", true}, {" A ", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("name \"") + c.name + "\"");
        // Drops the request of the case before, so the count and index 0 below belong to this name
        // only.
        game_.Clear();
        Settings_()->strUserName = c.name;
        Server()->InsertUserData();
        Finish();
        const auto requests = game_.Requests();
        // Blanks alone do not count as a name. " A " does, and the check below expects it with its
        // outer blanks kept.
        ASSERT_EQ(requests.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(game_.Field(0, "name"), c.name);
        }
    }
}

// The name check owes the title scene exactly one reply, whatever stops the request.
TEST_F(GameServerTest, TheNameCheckAlwaysCompletesOnceEvenWhenItCannotBeSent) {
    ShowTitleScene();
    struct Case {
        const char* why;
        bool banned;
        bool online;
        const char* url;
    };
    // The case with a url must stay last: the setting is not put back, and a nullptr case after it
    // would run against the changed address.
    const Case cases[] = {{"banned", true, true, nullptr},
                          {"offline", false, false, nullptr},
                          {"no game server", false, true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ports_.calls.clear();
        log_.clear();
        Settings_()->bB = c.banned;
        GameHelper::getInstance()->bOnline = c.online;
        if (c.url != nullptr) {
            Settings::getInstance().Set("game_server_url", c.url);
        }
        Server()->CheckName("Arin", "");
        EXPECT_THAT(ports_.calls, IsEmpty()) << "the failure waits for the next tick";
        // A single tick by hand, not Finish, shows that the failure arrives on the very next tick.
        engine::Director::getInstance()->Tick(1.0 / 60);
        EXPECT_THAT(ports_.calls, ElementsAre("GetResultChkName "));
        // Runs whatever is still pending; the list must stay at one entry, which shows that no
        // second reply follows.
        Finish();
        EXPECT_THAT(ports_.calls, ElementsAre("GetResultChkName "));
        EXPECT_TRUE(LogHas("FFFF112"));
        // The log markers show how far the request got: a ban stops it after FFFF112, being
        // offline after FFFF113, and only the case without a game server gets as far as FFFF114.
        EXPECT_EQ(LogHas("FFFF113"), !c.banned);
        EXPECT_EQ(LogHas("FFFF114"), !c.banned && c.online);
    }
    EXPECT_THAT(game_.Requests(), IsEmpty());
}

TEST_F(GameServerTest, TheNameReplyReachesTheTitleSceneWhateverItsStatus) {
    ShowTitleScene();
    game_.Reply("NameChk.php", 200, "ok|max");
    Server()->CheckName("Arin", "Bo");
    Finish();
    // The body of a 500 reply is handed on like any other, so the title scene gets "broken" and
    // has to deal with it itself.
    game_.Reply("NameChk.php", 500, "broken");
    Server()->CheckName("Arin", "Bo");
    Finish();
    EXPECT_THAT(ports_.calls, ElementsAre("GetResultChkName ok|max", "GetResultChkName broken"));
    EXPECT_TRUE(LogHas("CHK_NAME: ok|max"));
}

// The reply is still received and logged; only the call to the title scene is left out when that
// scene is not running.
TEST_F(GameServerTest, TheNameReplyWithNoTitleSceneGoesNowhere) {
    game_.Reply("NameChk.php", 200, "no");
    Server()->CheckName("Arin", "");
    Finish();
    EXPECT_THAT(ports_.calls, IsEmpty());
    EXPECT_TRUE(LogHas("CHK_NAME: no"));
}

// Five requests lead to six calls, because the kill report also triggers MakeReMapForRaceWar. The
// flag at the end of a call tells apart replies that share a handler: true for the war time and
// false for the kill report, false for GetResultFromRaceWar and true for GetResultFromRaceWar2,
// though those two receive the same text.
TEST_F(GameServerTest, RepliesAreRoutedByTagToTheirRules) {
    ShowPlayScene();
    game_.Reply("GetEnemy.php", 200, "AI");
    game_.Reply("GetTime.php", 200, "01:00:05|3:7:2|2|15");
    game_.Reply("InsertWarResult.php", 200, "00:10:00|4:7:2|2|15");
    game_.Reply("GetResult.php", 200, "1|-1:3:5:Arin:20");
    Server()->GetEnemmyFromServer(1, 1, false);
    Server()->GetRaceWarTimeAndDestroy();
    Server()->InsertRaceWarResult(1, 1);
    Server()->GetResultFromRaceWar(15);
    Server()->GetResultFromRaceWar2(15);
    Finish();
    EXPECT_THAT(ports_.calls, ElementsAre("MakeBattleEnemyFromServer AI",
                                          "SetRaceWarTimeNDestroy 01:00:05|3:7:2|2|15 true",
                                          "SetRaceWarTimeNDestroy 00:10:00|4:7:2|2|15 false",
                                          "MakeReMapForRaceWar",
                                          "MakeSetDataRaceWarResult 1|-1:3:5:Arin:20 false",
                                          "MakeSetDataRaceWarResult 1|-1:3:5:Arin:20 true"));
    EXPECT_THAT(PopupTexts(), IsEmpty());
}

TEST_F(GameServerTest, AFailedOpponentOrWarTimeRequestReturnsToTheGameWithTheServerError) {
    for (const char* page : {"GetEnemy.php", "GetTime.php"}) {
        SCOPED_TRACE(page);
        // Closes the popup of the pass before; otherwise the old server_err! text would satisfy
        // the check below.
        GameHelper::getInstance()->ClosePopup();
        ports_.calls.clear();
        game_.Reply(page, 500, "oops");
        // Switched on in each pass so that the check after the loop, which sees the state left by
        // GetTime.php, proves that the failure switched it off.
        GameLogicManager::getInstance()->battleMode = true;
        ShowPlayScene();
        if (std::string(page) == "GetEnemy.php") {
            Server()->GetEnemmyFromServer(1, 1, false);
        } else {
            Server()->GetRaceWarTimeAndDestroy();
        }
        Finish();
        EXPECT_THAT(ports_.calls, ElementsAre("ReturnToGame"));
        EXPECT_THAT(PopupTexts(), ::testing::Contains("server_err!"));
    }
    // The war time failure also ends the side mode and restarts the game's music.
    EXPECT_FALSE(GameLogicManager::getInstance()->battleMode);
    // The cast to a reference throws std::bad_cast if the tests run with another audio backend, so
    // a wrong setup fails here and not on a null pointer.
    auto& audio = dynamic_cast<engine::HeadlessAudio&>(engine::CurrentAudio());
    EXPECT_EQ(audio.CurrentMusic(), "BGM.mp3");
}

// The same failing reply as in the test before, but without ShowPlayScene: there is no game to
// return to, so neither the call nor the popup may appear.
TEST_F(GameServerTest, AFailedOpponentRequestOffThePlaySceneDoesNothing) {
    game_.Reply("GetEnemy.php", 500, "oops");
    Server()->GetEnemmyFromServer(1, 1, false);
    Finish();
    EXPECT_THAT(ports_.calls, IsEmpty());
    EXPECT_THAT(PopupTexts(), IsEmpty());
}

// The failed report is not posted again by the request code; the game is told through one
// InsertResultRaceWar call, and sending again is left to it.
TEST_F(GameServerTest, AFailedKillReportIsSentAgainByTheRaceWar) {
    game_.Reply("InsertWarResult.php", 503, "");
    Server()->InsertRaceWarResult(2, 1);
    Finish();
    EXPECT_THAT(ports_.calls, ElementsAre("InsertResultRaceWar"));
}

TEST_F(GameServerTest, TheWarRewardLandsInTheInboxOnlyWhenItIsAPositiveNumber) {
    struct Case {
        int status;
        const char* body;
        int entries;
    };
    // The second case pairs a good number with a failed status, so both conditions count: the
    // status must be good and the text a number above zero.
    const Case cases[] = {{200, "30", 1}, {500, "30", 0}, {200, "", 0},
                          {200, "0", 0},  {200, "-5", 0}, {200, "<html>", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        // Empties the list in memory so that each case counts its own entries.
        Inbox()->arGiftRewardList.clear();
        game_.Reply("GetReward.php", c.status, c.body);
        Server()->GetRewardFromRaceWar(9);
        Finish();
        ASSERT_EQ(static_cast<int>(Inbox()->arGiftRewardList.size()), c.entries);
        if (c.entries == 1) {
            const auto& entry = Inbox()->arGiftRewardList.front();
            EXPECT_EQ(entry->nRewardType, MONEY_GEM);
            EXPECT_EQ(entry->nReward, 30);
            EXPECT_EQ(entry->msg, "racewar_reward!");
            // A separate object that loads from the store shows that the reward was saved with the
            // reply, without the test saving anything.
            ShopData stored;
            stored.LoadData();
            EXPECT_EQ(stored.arGiftRewardList.size(), 1u) << "kept in the store at once";
        }
    }
}

// Nothing listens at this address, so there is no HTTP status and the log shows 0. Both requests
// still finish: the name check with nothing after its prefix, the kill report through the same
// call as after a 503.
TEST_F(GameServerTest, ATransportFailureIsAFailedReply) {
    testing_helpers::RefusingPort refusing;
    Settings::getInstance().Set("game_server_url", refusing.Url("/game/"));
    ShowTitleScene();
    Server()->CheckName("Arin", "");
    Server()->InsertRaceWarResult(1, 1);
    Finish();
    EXPECT_THAT(ports_.calls, ElementsAre("GetResultChkName ", "InsertResultRaceWar"));
    EXPECT_TRUE(LogHas("SERVER: statusCode - 0"));
}

// A server on loopback that answers every connection with the same raw bytes and hangs up: a
// reply that promises more body than it sends.
class CutShortServer {
public:
    // The port in the zeroed address is 0, which lets the system pick a free one; getsockname then
    // reads back which it was. The thread starts last, when the socket and the port are ready for
    // it.
    explicit CutShortServer(std::string reply) : reply_(std::move(reply)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // The calls depend on each other in this order, and || stops at the first that fails.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cut-short server: cannot listen");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // Shutting down the listening socket makes the accept that Serve waits in fail, which ends the
    // thread and lets join return. A std::thread destroyed without being joined would end the
    // whole test program.
    ~CutShortServer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/game/"; }

private:
    // Serves one connection at a time until accept fails. The request is read to its end first,
    // because closing a socket with unread data can reset the connection and lose the reply. With
    // 100 bytes before the blank line and a Content-Length of 30 it waits for 134 bytes.
    void Serve() {
        for (;;) {
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) {
                return;
            }
            std::string request;
            char buffer[4096];
            // Read the whole request (headers and the form body) before answering.
            while (request.find("\r\n\r\n") == std::string::npos ||
                   request.size() < request.find("\r\n\r\n") + 4 + BodyLength(request)) {
                const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
                // The client closed or the read failed: this leaves only the reading loop, and the
                // reply is still sent.
                if (got <= 0) {
                    break;
                }
                request.append(buffer, static_cast<std::size_t>(got));
            }
            ::send(client, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }
    // Called only once the blank line has arrived, so the number is complete; stoul stops at the
    // line end behind it. The 16 is the length of "Content-Length: ", which must be spelled
    // exactly so, and without that header the body counts as 0 bytes.
    static std::size_t BodyLength(const std::string& request) {
        const auto at = request.find("Content-Length: ");
        return at == std::string::npos ? 0 : std::stoul(request.substr(at + 16));
    }

    std::string reply_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// The reply announces 50 bytes but carries only the 7 of "30|4711". Status 200 has already arrived
// by then, yet the reply must count as failed: the fragment reaches neither the title scene nor
// the inbox, and the log shows status 0 as for a refused connection.
TEST_F(GameServerTest, AReplyCutShortOnTheWayIsAFailureWithNoBody) {
    CutShortServer cut(
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 50\r\n"
        "Connection: close\r\n\r\n30|4711");
    Settings::getInstance().Set("game_server_url", cut.Base());
    ShowTitleScene();
    Server()->CheckName("Arin", "Bo");
    Server()->GetRewardFromRaceWar(3);
    Finish();
    EXPECT_THAT(ports_.calls, ElementsAre("GetResultChkName "));
    EXPECT_THAT(Inbox()->arGiftRewardList, IsEmpty());
    EXPECT_TRUE(LogHas("SERVER: statusCode - 0"));
}

}  // namespace
