// realmtap-cli play against the real reference server on loopback: the name check of the way in
// is the server's, and a name another player holds is not taken twice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CliRun.h"
#include "helpers/RealmtapServerProcess.h"
#include "helpers/TempDir.h"

namespace {

class PlayServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir_ + "/config")
            << "assets_dir = " << REALMTAP_SOURCE_DIR << "/assets\ndevice_language = en\n"
            << "device_country = US\ngame_server_url = " << server_.GameUrl() << "\n"
            << "platform_url = " << server_.PlatformUrl() << "\n"
            << "platform_service = " << server_.ServiceName() << "\n"
            << "platform_pass_phrase = " << server_.PassPhrase() << "\n";
    }

    cli_test::CliResult Cli(const std::string& arguments) {
        return cli_test::RunCli(cli_test::Words("--config " + dir_ + "/config " + arguments));
    }
    std::string Store(const std::string& name) const { return dir_ + "/" + name; }

    testing_helpers::RealmtapServerProcess server_;
    TempDir folder_{"realmtap-play-server"};
    std::string dir_ = folder_.Path();
};

TEST_F(PlayServerTest, ASecondNewPlayerIsRefusedTheTakenNameAndChoosesAnother) {
    for (const char* store : {"first", "second"}) {
        ASSERT_EQ(Cli(std::string("save init --store ") + Store(store)).code, 0);
    }
    // The first player's name is checked, then held by the summary the play scene uploads.
    cli_test::CliResult first = Cli("play --store " + Store("first") + " --seconds 60");
    ASSERT_EQ(first.code, 0) << first.err;
    ASSERT_NE(first.out.find("took the way in"), std::string::npos) << first.out;
    EXPECT_NE(
        Cli("save show --store " + Store("first") + " H_D").out.find("\"strUserName\":\"Player\""),
        std::string::npos);

    cli_test::CliResult second = Cli("play --store " + Store("second") + " --seconds 60");
    ASSERT_EQ(second.code, 0) << second.err;
    ASSERT_NE(second.out.find("took the way in"), std::string::npos)
        << second.out << Cli("save show --store " + Store("second") + " H_D").out;
    const std::string settings = Cli("save show --store " + Store("second") + " H_D").out;
    EXPECT_NE(settings.find("\"strUserName\":\"PlayerB\""), std::string::npos) << settings;
}

}  // namespace
