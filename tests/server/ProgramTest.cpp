// The program itself: its start-up checks and its admin commands on a running server.

#include <gtest/gtest.h>

#include <fstream>

#include "ServerTestSupport.h"

namespace server_tests {
namespace {

using testing_helpers::RealmtapServerProcess;

// The parameter is a backend name from Backends(), which SettingsFor turns into config lines, so
// each case below runs once on SQLite and once on PostgreSQL.
class Program : public ::testing::TestWithParam<std::string> {};

TEST_P(Program, AMissingRequiredSettingStopsItWithAMessage) {
    // Only the folder of this object is used: the faulty configs and the run folder lie in it,
    // while RunProgram launches the program itself.
    RealmtapServerProcess unused(SettingsFor(GetParam()), false);
    const std::vector<std::string> required = {"server_listen", "server_database",
                                               "platform_service", "platform_pass_phrase"};
    // Each pass writes a file with three of the four settings, so the one left out is the fault
    // the message has to name. For the key server_database the file holds server_listen,
    // platform_service and platform_pass_phrase.
    for (const std::string& key : required) {
        std::string path = unused.Folder() + "/without-" + key + ".conf";
        std::ofstream config(path);
        for (const std::string& other : required) {
            if (other != key) {
                config << other << " = "
                       << (other == "server_listen" ? "127.0.0.1:0" : unused.Folder() + "/x")
                       << "\n";
            }
        }
        // Closing flushes the file before the program reads it. A file still in the buffer would
        // look empty, and the case would no longer be about one missing setting.
        config.close();
        auto result = RealmtapServerProcess::RunProgram(
            {RealmtapServerProcess::Binary(), "--config", path}, unused.Folder() + "/run");
        EXPECT_EQ(result.exitCode, 2) << key;
        EXPECT_NE(result.err.find(key), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "") << key;
    }
    auto noFile = RealmtapServerProcess::RunProgram(
        {RealmtapServerProcess::Binary(), "--config", unused.Folder() + "/absent.conf"},
        unused.Folder() + "/run");
    EXPECT_EQ(noFile.exitCode, 2);
    EXPECT_NE(noFile.err.find("absent.conf"), std::string::npos) << noFile.err;
    auto noConfig = RealmtapServerProcess::RunProgram({RealmtapServerProcess::Binary()},
                                                      unused.Folder() + "/run");
    EXPECT_EQ(noConfig.exitCode, 2);
}

TEST_P(Program, ThePassPhraseIsNeverLogged) {
    RealmtapServerProcess server(SettingsFor(GetParam()));
    // Refused requests are logged; none of it may carry the pass phrase.
    PostRaw(server.port(), "/platform", "serviceName=x&function=y&data=z&length=1");
    // The length 2 is that of the plain text "{}", counted as CallPlatform counts it, so the
    // envelope is well formed and only the pass phrase and the function name are wrong.
    PostRaw(server.port(), "/platform",
            PlatformBody(server.ServiceName(), "nope", Seal("wrong", "{}"), 2));
    CallPlatform(server, "getCurrentTime", "{}");
    server.Admin({"players"});
    server.Stop();
    // This keeps the next two checks meaningful: an empty log would also be free of the pass
    // phrase.
    EXPECT_NE(server.Log().find("refused"), std::string::npos);
    EXPECT_EQ(server.Log().find(server.PassPhrase()), std::string::npos);
    EXPECT_EQ(server.StartLines().find(server.PassPhrase()), std::string::npos);
}

TEST_P(Program, ARequestPathCannotWriteLinesOrEscapesIntoTheLog) {
    RealmtapServerProcess server(SettingsFor(GetParam()));
    // The path is decoded before it is logged: %0A is a line break, %1B a terminal escape.
    EXPECT_EQ(PostRaw(server.port(), "/a%0Arefused%20POST%20/forged%1b[31m", "").status, 404);
    server.Stop();
    const std::string log = server.Log();
    // In the log %20 has become a plain space, but %0A is spelled out as the four characters \x0a
    // and %1b as \x1b, so the whole request stays on one line.
    EXPECT_NE(log.find("refused POST /a\\x0arefused POST /forged\\x1b[31m: 404 no such page\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("\nrefused POST /forged"), std::string::npos) << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
}

TEST_P(Program, AdminCommandsWorkWhileTheServerRuns) {
    RealmtapServerProcess server(SettingsFor(GetParam()));
    ASSERT_EQ(PostPage(server, "InsertData.php", TeamFields("p-1", "Pia", 2, 33)).status, 200);
    auto players = server.Admin({"players"});
    EXPECT_EQ(players.exitCode, 0);
    EXPECT_NE(players.out.find("1 player"), std::string::npos) << players.out;
    // The upload's race number 2 is printed as "elf".
    EXPECT_NE(players.out.find("p-1  Pia  elf  level 33"), std::string::npos) << players.out;

    EXPECT_EQ(server.Admin({"coupon", "add", "C1", "Gem_10", "--uses", "3"}).exitCode, 0);
    // Exit code 1 means that the words were understood but the present state refuses them; words
    // that make no valid command give 2, as in the next case.
    EXPECT_EQ(server.Admin({"coupon", "add", "C1", "Gem_10"}).exitCode, 1) << "exists already";
    EXPECT_EQ(server.Admin({"war", "end"}).exitCode, 1) << "no war runs";
    auto started = server.Admin({"war", "start"});
    EXPECT_EQ(started.exitCode, 0);
    // 14 is the length of "war 1 started,"; what follows it is not compared.
    EXPECT_EQ(started.out.substr(0, 14), "war 1 started,");
    // This has to run between the start and the end of the war. The first nine characters are
    // skipped, not compared, and a body shorter than that makes substr throw, which fails the
    // case.
    EXPECT_EQ(PostPage(server, "GetTime.php", {}).body.substr(9), "0:0:0|1|1");
    EXPECT_EQ(server.Admin({"war", "end"}).out, "war 1 ended\n");
    auto ban = server.Admin({"ban", "p-1"});
    EXPECT_EQ(ban.out, "p-1 banned\n");
    EXPECT_EQ(server.Admin({"ban", "p-1"}).out, "p-1 was banned already\n");
    EXPECT_NE(server.Admin({"players"}).out.find("banned"), std::string::npos);
    EXPECT_EQ(server.Admin({"unban", "p-1"}).out, "p-1 unbanned\n");
    auto mail = server.Admin({"mail", "send", "p-1", "Gem_5", "Welcome back"});
    EXPECT_EQ(mail.exitCode, 0) << mail.err;
    // The mail was written by the admin command and is read back through the running server, so
    // the two must share one database.
    EXPECT_NE(CallPlatform(server, "getMailList", "{\"userId\": \"p-1\", \"listCount\": 1}")
                  .text.find("Welcome back"),
              std::string::npos);
}

TEST_P(Program, AdminRefusesWhatTheGameCouldNotUse) {
    RealmtapServerProcess server(SettingsFor(GetParam()));
    const std::vector<std::vector<std::string>> refused = {
        {},
        {"coupon"},
        {"coupon", "add", "CODE"},
        {"coupon", "add", "CODE", "Gem"},  // no amount: the game would grant nothing
        {"coupon", "add", "CODE", "Gem_0"},
        {"coupon", "add", "CODE", "Gem_10", "--uses", "0"},
        {"coupon", "add", "CODE", "Gem_10", "--uses"},
        {"mail", "send", "u"},
        {"mail", "send", "u", "nothing"},
        {"ban"},
        {"war", "begin"},
        {"players", "all"},
        {"drop", "tables"},
    };
    // Taken before the first refused command and compared after the last, so a command that prints
    // its usage but still writes something fails the case.
    std::string before = StateFingerprint(server);
    for (const auto& words : refused) {
        auto result = server.Admin(words);
        // The first entry has no words at all, so words[0] may be read only after the empty check.
        EXPECT_EQ(result.exitCode, 2) << (words.empty() ? "(none)" : words[0]);
        EXPECT_NE(result.err.find("usage:"), std::string::npos);
    }
    EXPECT_EQ(StateFingerprint(server), before);
}

// The index in a case's name follows the order of Backends(): /0 is SQLite and /1 is PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Backends, Program, ::testing::ValuesIn(Backends()));

}  // namespace
}  // namespace server_tests
