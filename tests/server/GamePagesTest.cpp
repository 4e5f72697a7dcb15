// The game pages of the real server over HTTP: each with a well-formed request, and malformed
// ones that must change nothing.

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include "ServerTestSupport.h"

namespace server_tests {
namespace {

// Drives the server by form posts and admin commands, and judges it by the text its pages answer.
// Each test case runs once per storage backend on a fixture of its own, so it starts without teams
// or wars and may count on the first war having id 1. Steps within a test build on each other:
// teams are uploaded before they are searched for, and a war is started, reported to and ended
// before its results are read. Replies are fields joined by bars, which the helpers here take
// apart. The last test gathers its bad requests in a table and compares a fingerprint of the state
// taken before and after.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(separator, start);
        fields.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return fields;
        }
        start = end + 1;
    }
}

// Text that does not parse gives a null pointer, which cJSON_IsObject answers with false and
// cJSON_Delete ignores, so bad input needs no branch of its own. Valid JSON of another kind, such
// as an array, is false too.
bool IsJsonObject(const std::string& text) {
    cJSON* json = cJSON_Parse(text.c_str());
    bool object = cJSON_IsObject(json);
    cJSON_Delete(json);
    return object;
}

class GamePages : public ::testing::TestWithParam<std::string> {
protected:
    // The supporter limit is lowered to 2 so that the name check test reaches "ok|max" with its
    // third fan.
    GamePages() : server_(SettingsFor(GetParam(), {{"name_supporters_max", "2"}})) {}

    Reply Post(const std::string& page, const Fields& fields) {
        return PostPage(server_, page, fields);
    }
    // Returns void because ASSERT_EQ needs it. A failed assertion leaves only this helper: the
    // calling test is marked failed but goes on with its next line.
    void Admin(const std::vector<std::string>& words) {
        auto result = server_.Admin(words);
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }

    testing_helpers::RealmtapServerProcess server_;
};

TEST_P(GamePages, AnUploadedTeamIsServedToAnotherPlayerAsTheOpponent) {
    // The name holds "&" and "+", which have a meaning of their own in a form body, so it comes
    // back intact only if it is escaped on sending and decoded once on arrival.
    Fields team = TeamFields("player-a", "Alice & Bob+1", 2, 40);
    ASSERT_EQ(Post("InsertData.php", team).body, "ok");
    Reply reply = Post("GetEnemy.php",
                       {{"race", "2"}, {"level", "45"}, {"gameid", "player-b"}, {"temp", "1"}});
    ASSERT_EQ(reply.status, 200);
    // The asker is level 45, yet the reply carries the stored team's own level 40. The indexes 4
    // to 6 rely on the order in which TeamFields lists its fields.
    EXPECT_EQ(reply.body,
              "Alice & Bob+1|2|40|" + team[4].second + "|" + team[5].second + "|" + team[6].second);
    // The friend battle takes it too: it has a companion in attack mode.
    EXPECT_EQ(
        Post("GetEnemyFriend.php", {{"race", "2"}, {"level", "40"}, {"gameid", "player-b"}}).body,
        reply.body);
}

TEST_P(GamePages, TheAskerNeverMeetsItsOwnTeamAndABotStandsIn) {
    ASSERT_EQ(Post("InsertData.php", TeamFields("loner", "Loner", 3, 12)).status, 200);
    for (const char* page : {"GetEnemy.php", "GetEnemyFriend.php"}) {
        Reply reply = Post(page, {{"race", "3"}, {"level", "12"}, {"gameid", "loner"}});
        ASSERT_EQ(reply.status, 200) << page;
        std::vector<std::string> fields = Split(reply.body, '|');
        // Checked with ASSERT because the lines below index up to field 5.
        ASSERT_EQ(fields.size(), 6u) << reply.body;
        EXPECT_NE(fields[0], "Loner");
        EXPECT_EQ(fields[1], "3");
        EXPECT_EQ(fields[2], "12");
        EXPECT_TRUE(IsJsonObject(fields[3])) << fields[3];
        EXPECT_TRUE(IsJsonObject(fields[4])) << fields[4];
        EXPECT_NE(fields[4].find("\"bAttackMode\":true"), std::string::npos);
        EXPECT_EQ(Split(fields[5], '#').size(), 6u);
    }
}

TEST_P(GamePages, TheFriendBattleSkipsTeamsWithoutCompanionsAndFarLevels) {
    ASSERT_EQ(Post("InsertData.php", TeamFields("solo", "Solo", 1, 100, false)).status, 200);
    ASSERT_EQ(Post("InsertData.php", TeamFields("far", "Far", 1, 300)).status, 200);
    // The ordinary battle does offer Solo at this level, which shows that the friend battle below
    // passes it over for its missing companions and not for its race or level.
    EXPECT_EQ(Split(Post("GetEnemy.php", {{"race", "1"}, {"level", "100"}, {"gameid", "x"}}).body,
                    '|')[0],
              "Solo");
    std::string friendOpponent =
        Split(Post("GetEnemyFriend.php", {{"race", "1"}, {"level", "100"}, {"gameid", "x"}}).body,
              '|')[0];
    EXPECT_NE(friendOpponent, "Solo");
    EXPECT_NE(friendOpponent, "Far");
}

// "no" means the name is taken. After "ok" the second field tells of the supporter: "not" when
// none was named, "no" when the name is unknown, "max" when the supporter is full, otherwise the
// supporter's id.
TEST_P(GamePages, NameCheckAnswersEveryKind) {
    ASSERT_EQ(Post("InsertData.php", TeamFields("star-id", "Star", 1, 50)).status, 200);
    EXPECT_EQ(Post("NameChk.php", {{"name", "Star"}, {"temp", "1"}}).body, "no");
    EXPECT_EQ(Post("NameChk.php", {{"name", "Nova"}, {"temp", "1"}}).body, "ok|not");
    EXPECT_EQ(Post("NameChk.php", {{"name", "Nova"}}).body, "ok|not")
        << "no hold by default: the same player may check again";
    EXPECT_EQ(Post("NameChk.php", {{"name", "Comet"}, {"support_name", "Nobody"}}).body, "ok|no");
    // A check that names a supporter also counts towards the limit, so the order matters: Fan 1
    // and Fan 2 use up the two places and Fan 3 is turned away.
    EXPECT_EQ(Post("NameChk.php", {{"name", "Fan 1"}, {"support_name", "Star"}}).body,
              "ok|star-id");
    EXPECT_EQ(Post("NameChk.php", {{"name", "Fan 2"}, {"support_name", "Star"}}).body,
              "ok|star-id");
    EXPECT_EQ(Post("NameChk.php", {{"name", "Fan 3"}, {"support_name", "Star"}}).body, "ok|max");
    // An empty supporter name is treated like an absent one, not like an unknown player.
    EXPECT_EQ(Post("NameChk.php", {{"name", "Fan 4"}, {"support_name", ""}}).body, "ok|not");
}

TEST_P(GamePages, AWarRunsFromStatusToKillsToResultToARewardPaidOnce) {
    // The second field holds the kills of races 1, 2 and 3. The last is the war's id, 0 before the
    // first war and 1 from its start on, also after it has ended.
    EXPECT_EQ(Post("GetTime.php", {{"temp", "1"}}).body, "00:00:00|0:0:0|1|0");
    Admin({"war", "start"});
    std::vector<std::string> status = Split(Post("GetTime.php", {{"temp", "1"}}).body, '|');
    ASSERT_EQ(status.size(), 4u);
    EXPECT_EQ(status[0], "24:00:00");
    EXPECT_EQ(status[1], "0:0:0");
    EXPECT_EQ(status[3], "1");

    Reply kills = Post("InsertWarResult.php", {{"userid", "elf-1"},
                                               {"name", "Elfie"},
                                               {"myrace", "2"},
                                               {"race", "3"},
                                               {"destroy", "4"},
                                               {"temp", "1"}});
    ASSERT_EQ(kills.status, 200);
    // Kills are credited to "myrace", not to the race attacked: elf-1 of race 2 destroys 4 of race
    // 3, and the second number becomes 4.
    EXPECT_EQ(Split(kills.body, '|')[1], "0:4:0");
    EXPECT_EQ(Split(kills.body, '|')[2], "2");
    Post("InsertWarResult.php", {{"userid", "human-1"},
                                 {"name", "Hugo"},
                                 {"myrace", "1"},
                                 {"race", "2"},
                                 {"destroy", "1"}});
    Post("InsertWarResult.php", {{"userid", "elf-2"},
                                 {"name", "El:f|two"},
                                 {"myrace", "2"},
                                 {"race", "1"},
                                 {"destroy", "2"}});

    Fields result = {{"userid", "elf-2"}, {"name", "El:f|two"}, {"race", "2"}, {"warid", "1"}};
    EXPECT_EQ(Post("GetResult.php", result).status, 409) << "the war still runs";
    EXPECT_EQ(Post("GetReward.php", {{"userid", "elf-1"}, {"race", "2"}, {"warid", "1"}}).status,
              409);
    Admin({"war", "end"});

    // The reply opens with the winning race, 2, by 4 + 2 = 6 kills to 1. The entry marked -1 is
    // the asker's own: rank 2, 2 kills, name, reward 120. The others start with their race and
    // rank. The ":" and "|" in the name have become spaces, since both separate fields here.
    EXPECT_EQ(Post("GetResult.php", result).body,
              "2|-1:2:2:El f two:120|1:1:1:Hugo:100|2:1:4:Elfie:200|2:2:2:El f two:120");
    // Someone who reported no kills gets rank, kills and reward 0, under the name sent with the
    // request. The 26 characters compared end just before Hugo's name.
    EXPECT_EQ(Post("GetResult.php", With(result, "userid", "stranger")).body.substr(0, 26),
              "2|-1:0:0:El f two:0|1:1:1:");
    Reply reward = Post("GetReward.php", {{"userid", "elf-1"}, {"race", "2"}, {"warid", "1"}});
    EXPECT_EQ(reward.status, 200);
    EXPECT_EQ(reward.body, "200");
    // The same claim again is a conflict, 409, while a player without a part in the war or an
    // unknown war id is 404.
    EXPECT_EQ(Post("GetReward.php", {{"userid", "elf-1"}, {"race", "2"}, {"warid", "1"}}).status,
              409);
    EXPECT_EQ(Post("GetReward.php", {{"userid", "stranger"}, {"race", "2"}, {"warid", "1"}}).status,
              404);
    EXPECT_EQ(Post("GetReward.php", {{"userid", "elf-1"}, {"race", "2"}, {"warid", "7"}}).status,
              404);
    EXPECT_EQ(Post("GetTime.php", {}).body, "00:00:00|1:6:0|2|1") << "the last war, over";

    Reply late = Post(
        "InsertWarResult.php",
        {{"userid", "elf-1"}, {"name", "Elfie"}, {"myrace", "2"}, {"race", "3"}, {"destroy", "9"}});
    EXPECT_EQ(late.status, 200);
    EXPECT_EQ(late.body, "00:00:00|1:6:0|2|1") << "a report after the end counts for nothing";
}

TEST_P(GamePages, DeletingATemporaryIdForgetsItsTeam) {
    // The game's temporary ids are "KIV" and digits.
    ASSERT_EQ(Post("InsertData.php", TeamFields("KIV4517000000007", "Tempo", 1, 5)).status, 200);
    EXPECT_EQ(
        Split(Post("GetEnemy.php", {{"race", "1"}, {"level", "5"}, {"gameid", "x"}}).body, '|')[0],
        "Tempo");
    EXPECT_EQ(Post("DeleteTempData.php", {{"tempid", "KIV4517000000007"}, {"temp", "1"}}).body,
              "ok");
    EXPECT_NE(
        Split(Post("GetEnemy.php", {{"race", "1"}, {"level", "5"}, {"gameid", "x"}}).body, '|')[0],
        "Tempo");
    // The player's fixed id takes the name over with its first upload.
    ASSERT_EQ(Post("InsertData.php", TeamFields("fixed-7", "Tempo", 1, 5)).status, 200);
    EXPECT_EQ(Post("NameChk.php", {{"name", "New"}, {"support_name", "Tempo"}}).body, "ok|fixed-7");
}

TEST_P(GamePages, ABannedPlayersWritesAreRefused) {
    Admin({"ban", "cheater"});
    EXPECT_EQ(Post("InsertData.php", TeamFields("cheater", "Cheater", 1, 5)).status, 403);
    // The war has to be running here, because a report outside a war is answered 200 and ignored;
    // the 403 then comes from the ban alone.
    Admin({"war", "start"});
    EXPECT_EQ(Post("InsertWarResult.php", {{"userid", "cheater"},
                                           {"name", "C"},
                                           {"myrace", "1"},
                                           {"race", "2"},
                                           {"destroy", "3"}})
                  .status,
              403);
    EXPECT_EQ(Split(Post("GetTime.php", {}).body, '|')[1], "0:0:0");
}

// The body is kept as raw text, already encoded, so that a case can also hold broken escapes that
// FormBody would not produce.
struct Malformed {
    const char* what;
    std::string page;
    std::string body;
    int status;
};

TEST_P(GamePages, MalformedRequestsAreRefusedAndChangeNothing) {
    ASSERT_EQ(Post("InsertData.php", TeamFields("existing", "Existing", 1, 5)).status, 200);
    Admin({"war", "start"});
    Post("InsertWarResult.php",
         {{"userid", "w"}, {"name", "W"}, {"myrace", "1"}, {"race", "2"}, {"destroy", "1"}});
    Admin({"war", "end"});
    // Taken after the setup, so that the existing team and the finished war with one fighter are
    // part of what must stay the same.
    std::string before = StateFingerprint(server_);

    // These three are well formed, and each case built on them spoils one thing, so the expected
    // status can be put down to that one fault.
    Fields team = TeamFields("new-player", "Newcomer", 2, 7);
    Fields war = {{"userid", "u"}, {"name", "N"}, {"myrace", "1"}, {"race", "2"}, {"destroy", "2"}};
    Fields reward = {{"userid", "w"}, {"race", "1"}, {"warid", "1"}};
    std::vector<Malformed> cases;
    for (const char* key :
         {"gameid", "name", "race", "level", "statdata", "frienddata", "buffstr", "g_date"}) {
        cases.push_back({key, "InsertData.php", FormBody(Without(team, key)), 400});
    }
    cases.push_back({"race 4", "InsertData.php", FormBody(With(team, "race", "4")), 400});
    cases.push_back({"level 0", "InsertData.php", FormBody(With(team, "level", "0")), 400});
    // Starts with digits on purpose: a parser that stops at the first letter would take it for
    // level 12.
    cases.push_back({"level text", "InsertData.php", FormBody(With(team, "level", "12a")), 400});
    cases.push_back({"statdata not JSON", "InsertData.php",
                     FormBody(With(team, "statdata", "{\"nLevel\":")), 400});
    cases.push_back(
        {"frienddata an array", "InsertData.php", FormBody(With(team, "frienddata", "[1]")), 400});
    // A bar would shift the fields of every opponent reply that carries this name.
    cases.push_back({"bar in name", "InsertData.php", FormBody(With(team, "name", "a|b")), 400});
    cases.push_back(
        {"long name", "InsertData.php", FormBody(With(team, "name", std::string(101, 'n'))), 400});
    cases.push_back({"empty id", "InsertData.php", FormBody(With(team, "gameid", "")), 400});
    // Still a valid JSON object, so only its length can be the reason. It is refused with 400 as a
    // field, while the 300000 bytes of padding in the next case exceed the limit on the whole body
    // and give 413.
    cases.push_back(
        {"huge record", "InsertData.php",
         FormBody(With(team, "statdata", "{\"x\":\"" + std::string(70000, 'x') + "\"}")), 400});
    cases.push_back(
        {"huge body", "InsertData.php", FormBody(team) + "&pad=" + std::string(300000, 'p'), 413});
    cases.push_back({"bad escape", "InsertData.php", FormBody(team) + "&x=%zz", 400});
    cases.push_back({"cut escape", "InsertData.php", FormBody(team) + "%4", 400});
    cases.push_back({"name missing", "NameChk.php", "temp=1", 400});
    cases.push_back({"name empty", "NameChk.php", "name=&temp=1", 400});
    cases.push_back(
        {"long supporter", "NameChk.php", "name=Free&support_name=" + std::string(101, 's'), 400});
    cases.push_back({"enemy race 0", "GetEnemy.php", "race=0&level=5&gameid=x", 400});
    cases.push_back({"enemy no id", "GetEnemyFriend.php", "race=1&level=5", 400});
    cases.push_back({"enemy no level", "GetEnemy.php", "race=1&gameid=x", 400});
    // The war is over by now, when a well-formed report gets 200, so a 400 shows that the fields
    // are checked whether or not a war runs.
    for (const char* key : {"userid", "name", "myrace", "race", "destroy"}) {
        cases.push_back({key, "InsertWarResult.php", FormBody(Without(war, key)), 400});
    }
    cases.push_back({"own race", "InsertWarResult.php", FormBody(With(war, "race", "1")), 400});
    cases.push_back({"no kills", "InsertWarResult.php", FormBody(With(war, "destroy", "0")), 400});
    cases.push_back(
        {"too many kills", "InsertWarResult.php", FormBody(With(war, "destroy", "1001")), 400});
    for (const char* key : {"userid", "race", "warid"}) {
        cases.push_back({key, "GetReward.php", FormBody(Without(reward, key)), 400});
    }
    cases.push_back({"war id text", "GetReward.php", FormBody(With(reward, "warid", "one")), 400});
    cases.push_back({"result no war", "GetResult.php", "userid=w&name=W&race=1", 400});
    cases.push_back({"temp id missing", "DeleteTempData.php", "temp=1", 400});
    cases.push_back({"unknown page", "Nope.php", FormBody(team), 404});
    cases.push_back({"not a page", "../platform", "", 404});

    for (const Malformed& c : cases) {
        Reply reply = PostRaw(server_.port(), "/game/" + c.page, c.body);
        EXPECT_EQ(reply.status, c.status) << c.what << " on " << c.page << ": " << reply.body;
        EXPECT_FALSE(reply.body.empty()) << c.what << ": a refusal says why";
    }
    httplib::Client client("127.0.0.1", server_.port());
    auto get = client.Get("/game/GetTime.php");
    // The result is empty when no response arrived, so this has to hold before the status is read.
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 404) << "the pages take posts only";
    EXPECT_EQ(StateFingerprint(server_), before);
}

INSTANTIATE_TEST_SUITE_P(Backends, GamePages, ::testing::ValuesIn(Backends()));

}  // namespace
}  // namespace server_tests
