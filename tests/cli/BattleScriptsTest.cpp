// realmtap-cli play --script enters, plays and leaves each side mode with the scripts of
// docs/scripts, against the real reference server; the automatic player never enters a mode and
// leaves one a script left running once the script is over.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "CliRun.h"
#include "helpers/RealmtapServerProcess.h"
#include "helpers/TempDir.h"

namespace {

// The backup payload `payload` with the members of `patch` (record by record) put in.
std::string Patched(const std::string& payload, const std::string& patch) {
    cJSON* all = cJSON_Parse(payload.c_str());
    cJSON* changes = cJSON_Parse(patch.c_str());
    cJSON* record = nullptr;
    cJSON_ArrayForEach(record, changes) {
        cJSON* target = cJSON_GetObjectItemCaseSensitive(all, record->string);
        cJSON* member = nullptr;
        cJSON_ArrayForEach(member, record) {
            cJSON_DeleteItemFromObjectCaseSensitive(target, member->string);
            cJSON_AddItemToObject(target, member->string, cJSON_Duplicate(member, true));
        }
    }
    char* text = cJSON_PrintUnformatted(all);
    std::string out = text;
    cJSON_free(text);
    cJSON_Delete(all);
    cJSON_Delete(changes);
    return out;
}

class BattleScriptsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir_ + "/config")
            << "assets_dir = " << REALMTAP_SOURCE_DIR << "/assets\ndevice_language = en\n"
            << "device_country = US\ngame_server_url = " << server_.GameUrl() << "\n"
            << "platform_url = " << server_.PlatformUrl() << "\n"
            << "platform_service = " << server_.ServiceName() << "\n"
            << "platform_pass_phrase = " << server_.PassPhrase() << "\n";
        // A player at stage 60, strong, with a companion in the battle deck and the opening
        // notices seen: every mode is open.
        ASSERT_EQ(Cli("save init --store " + Store()).code, 0);
        const std::string patch = R"({
            "G_D": {"nNowStage": 60, "nBestStage": 60},
            "T_D": {"nAttack": 1e9, "nHPMax": 1e12, "nHPNow": 1e12, "nGem": 500, "nGold": 500},
            "H_D": {"strUserName": "Arin", "nChrType": 1, "bRG": true, "bDG": true, "bBG": true,
                    "bGG": true, "bReviewOK": true, "bBR": true, "bFirstLaunch": false},
            "I_D": {"arFriendList": [{"nItemId": 1, "nRaceId": 1, "nRaceType": 1, "nChrLevel": 1,
                    "nGrade": 1, "nStep": 0, "nReborn": 0, "nName": "Vex", "nAttack": 1e9,
                    "bBuy": true, "bAttackMode": true, "nPriceType": 1, "nPrice": 0,
                    "nCooltime": 4}], "bFirstFriend": true}
        })";
        std::ofstream(dir_ + "/payload.json")
            << Patched(Cli("save export --store " + Store()).out, patch);
        ASSERT_EQ(Cli("save import --store " + Store() + " " + dir_ + "/payload.json").code, 0);
    }

    cli_test::CliResult Cli(const std::string& arguments) {
        return cli_test::RunCli(cli_test::Words("--config " + dir_ + "/config " + arguments));
    }
    std::string Store() const { return dir_ + "/store"; }

    testing_helpers::RealmtapServerProcess server_;
    TempDir folder_{"realmtap-battle-scripts"};
    std::string dir_ = folder_.Path();
};

// The dumps of a run: each one's text.
std::vector<std::string> Dumps(const std::string& out) {
    std::vector<std::string> dumps;
    for (std::size_t at = out.find("dump at"); at != std::string::npos;) {
        const std::size_t next = out.find("dump at", at + 1);
        dumps.push_back(out.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return dumps;
}

TEST_F(BattleScriptsTest, EachModeIsEnteredPlayedAndLeft) {
    struct Case {
        const char* script;
        const char* during;  // a text the mode shows while it runs
    };
    for (const Case& c :
         {Case{"group-battle", "battle_top_ui.png"}, Case{"friend-battle", "battle_top_ui.png"},
          Case{"race-war", "war_map.png"}, Case{"dungeon", "castle_icon.png"}}) {
        SCOPED_TRACE(c.script);
        const cli_test::CliResult run =
            Cli("play --store " + Store() + " --script " + REALMTAP_SOURCE_DIR + "/docs/scripts/" +
                c.script + ".txt");
        ASSERT_EQ(run.code, 0) << run.err;
        const std::vector<std::string> dumps = Dumps(run.out);
        ASSERT_GE(dumps.size(), 2u) << run.out;
        EXPECT_NE(dumps.front().find("BattleStage"), std::string::npos) << dumps.front();
        EXPECT_NE(dumps.front().find(c.during), std::string::npos) << dumps.front();
        // Left: normal play, the deck back on its info tab.
        EXPECT_EQ(dumps.back().find("BattleStage"), std::string::npos) << dumps.back();
    }
}

TEST_F(BattleScriptsTest, TheAutomaticPlayerLeavesAModeAScriptLeftRunning) {
    std::ofstream(dir_ + "/enter.txt") << "start play\nat 1 tap 332 380\nat 1.5 tap 262 215\n"
                                       << "at 2 dump\n";
    const cli_test::CliResult run =
        Cli("play --store " + Store() + " --seconds 60 --script " + dir_ + "/enter.txt");
    ASSERT_EQ(run.code, 0) << run.err;
    ASSERT_NE(run.out.find("castle_icon.png"), std::string::npos) << run.out;
    // Once the script was over the player went back to the stage's enemies and killed some.
    const std::size_t kills = run.out.find("kills: ");
    ASSERT_NE(kills, std::string::npos) << run.out;
    EXPECT_NE(run.out.substr(kills, 9), "kills: 0\n") << run.out;

    // Without a script it never enters one: ten minutes at stage 60 with every mode open leave
    // the battle runs (full again after the day the clock moved into) and the war's entries as
    // they were.
    const cli_test::CliResult plain = Cli("play --store " + Store() + " --seconds 600");
    ASSERT_EQ(plain.code, 0) << plain.err;
    const std::string after = Cli("save show --store " + Store() + " G_D").out;
    for (const char* member :
         {"\"nPvPCnt\":10,", "\"nPvPCntF\":10,", "\"nH\":0,", "\"nE\":0,", "\"nD\":0,"}) {
        EXPECT_NE(after.find(member), std::string::npos) << member << after;
    }
}

}  // namespace
