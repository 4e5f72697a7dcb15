// The config file as an operator writes it: every fault of a file reported in one run, a relative
// database beside the file, and the shipped sample naming every setting with its true default.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "ServerConfig.h"
#include "helpers/RealmtapServerProcess.h"
#include "helpers/TempDir.h"

namespace server_tests {
namespace {

using testing_helpers::RealmtapServerProcess;

// Returns the whole file as text. A file that cannot be opened gives an empty string, not an
// error.
std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ServerConfigFile, EveryFaultOfTheFileIsReportedInOneRun) {
    TempDir dir;
    const std::string path = dir.Path() + "/server.conf";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // program starts. Its four lines hold seven faults: four required settings are missing, two
    // values are bad and one name is unknown. The misspelt server_listn counts twice, as an
    // unknown name and as the missing server_listen.
    std::ofstream(path) << "storage = sqlite\n"
                           "war_schedule = sometimes\n"
                           "server_threads = many\n"
                           "server_listn = 127.0.0.1:0\n";
    auto run = RealmtapServerProcess::RunProgram(
        {RealmtapServerProcess::Binary(), "--config", path}, dir.Path() + "/run");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    for (const char* fault :
         {"the setting server_listen is missing", "the setting server_database is missing",
          "the setting platform_service is missing", "the setting platform_pass_phrase is missing",
          "the setting war_schedule must be auto or admin",
          "the setting server_threads must be a whole number from 1 to 4096",
          "server_listn is not a setting of the server"}) {
        // The match runs from the program's name to the line break, so each fault must stand on a
        // line of its own that also names the config file.
        EXPECT_NE(run.err.find("realmtap-server: " + path + ": " + fault + "\n"), std::string::npos)
            << fault << "\n"
            << run.err;
    }
}

TEST(ServerConfigFile, ARelativeDatabaseLiesBesideTheConfigAndOnlyItsOwnerReadsIt) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path() + "/etc/data");
    std::filesystem::create_directories(dir.Path() + "/elsewhere");
    const std::string path = dir.Path() + "/etc/server.conf";
    std::ofstream(path) << "server_listen = 127.0.0.1:0\nserver_database = data/server.sqlite\n"
                           "platform_service = s\nplatform_pass_phrase = p\n";
    // Named from another folder, as a relative path.
    realmtap_server::ServerConfig config;
    std::string error;
    const std::filesystem::path before = std::filesystem::current_path();
    // The working folder belongs to the whole process. It is put back straight after the load,
    // ahead of ASSERT_TRUE, which leaves the function on failure and would strand later cases in a
    // folder of this one.
    std::filesystem::current_path(dir.Path() + "/elsewhere");
    const bool loaded =
        realmtap_server::LoadServerConfig("../etc/server.conf", false, config, error);
    std::filesystem::current_path(before);
    ASSERT_TRUE(loaded) << error;
    // The path comes out absolute and without the "../" of the name the config was loaded by;
    // resolved against the working folder it would lie under elsewhere.
    EXPECT_EQ(config.database, dir.Path() + "/etc/data/server.sqlite");

    // With a permissive umask the admin command creates the database for the owner alone.
    const mode_t previous = umask(022);
    // The child process inherits the umask. A file created with mode 0666 would end up as 0644
    // under 022, so the 0600 expected below has to come from the program itself.
    auto run = RealmtapServerProcess::RunProgram(
        {RealmtapServerProcess::Binary(), "admin", "--config", path, "players"}, dir / "run");
    umask(previous);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    struct stat info {};
    ASSERT_EQ(stat(config.database.c_str(), &info), 0);
    // The mask keeps the permission bits and drops the file type, which st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // SQLite keeps these two files beside the database only in write-ahead mode and normally
    // removes them when the last connection closes, so they are checked only if present.
    for (const char* beside : {"-wal", "-shm"}) {
        if (stat((config.database + beside).c_str(), &info) == 0) {
            EXPECT_EQ(info.st_mode & 0777, 0600u) << beside;
        }
    }
}

// The sample documents every setting, each commented-out one with its true default: uncommented
// as it stands (and with a pass phrase) it loads, and gives the same values as leaving it out.
TEST(ServerConfigFile, TheSampleNamesEverySettingWithItsDefault) {
    const std::string sample = Read(std::string(REALMTAP_SOURCE_DIR) + "/packaging/server.conf");
    // Matches a setting with or without a "#" directly before it: "#key = 5" gives "key" and "5",
    // and "key =" gives an empty value. Prose with a space after the "#" does not match.
    const std::regex line(R"(^#?([a-z_0-9]+) = ?(.*)$)");
    std::set<std::string> named;
    std::string uncommented;
    std::istringstream lines(sample);
    for (std::string text; std::getline(lines, text);) {
        std::smatch match;
        if (std::regex_match(text, match, line)) {
            named.insert(match[1]);
            std::string value = match[2];
            if (match[1] == "platform_pass_phrase") {
                value = "a pass phrase";
            }
            uncommented += std::string(match[1]) + " = " + value + "\n";
        }
    }
    for (const std::string& key : realmtap_server::ServerSettingKeys()) {
        EXPECT_EQ(named.count(key), 1u) << key << " is not in packaging/server.conf";
    }
    // The loop has shown that every known setting is named, so an equal count means that the
    // sample names no others. A setting named twice counts once, as named is a set.
    EXPECT_EQ(named.size(), realmtap_server::ServerSettingKeys().size());
    // The header's table of settings is where a new one is first written down.
    const std::string header = Read(std::string(REALMTAP_SOURCE_DIR) + "/server/ServerConfig.h");
    // Takes the first word of a header comment line indented by exactly three spaces. Any other
    // line of that shape, such as prose starting with a lower-case word, would be taken for a
    // setting too.
    const std::regex headerLine(R"(^//   ([a-z_0-9]+) )");
    std::istringstream headerLines(header);
    for (std::string text; std::getline(headerLines, text);) {
        std::smatch match;
        if (std::regex_search(text, match, headerLine)) {
            EXPECT_EQ(named.count(match[1]), 1u)
                << match[1] << " is in ServerConfig.h but not a known setting of the sample";
        }
    }

    TempDir dir;
    // Here the commented-out settings stay comments and only the pass phrase is filled in; ".*"
    // stops at the end of the line, so the settings after it survive.
    std::ofstream(dir.Path() + "/as-shipped.conf") << std::regex_replace(
        sample, std::regex("platform_pass_phrase =.*"), "platform_pass_phrase = a pass phrase");
    std::ofstream(dir.Path() + "/every-line.conf") << uncommented;
    realmtap_server::ServerConfig shipped, everyLine;
    std::string error;
    ASSERT_TRUE(
        realmtap_server::LoadServerConfig(dir.Path() + "/as-shipped.conf", false, shipped, error))
        << error;
    ASSERT_TRUE(
        realmtap_server::LoadServerConfig(dir.Path() + "/every-line.conf", false, everyLine, error))
        << error;
    // A default-constructed config holds the built-in values, so a sample value that differs from
    // its default fails on its own line below. A new setting with a default needs a line here as
    // well, or only its name is checked.
    const realmtap_server::ServerConfig defaults;
    EXPECT_EQ(everyLine.storage, defaults.storage);
    EXPECT_EQ(everyLine.postgresPoolSize, defaults.postgresPoolSize);
    EXPECT_EQ(everyLine.warSchedule.automatic, defaults.warSchedule.automatic);
    EXPECT_EQ(everyLine.warSchedule.lengthMs, defaults.warSchedule.lengthMs);
    EXPECT_EQ(everyLine.supportersMax, defaults.supportersMax);
    EXPECT_EQ(everyLine.nameHoldMs, defaults.nameHoldMs);
    EXPECT_EQ(everyLine.threads, defaults.threads);
    EXPECT_EQ(everyLine.ioThreads, defaults.ioThreads);
    EXPECT_EQ(everyLine.queueLength, defaults.queueLength);
    EXPECT_EQ(everyLine.maxBodyBytes, defaults.maxBodyBytes);
    EXPECT_EQ(everyLine.opponentSeed, defaults.opponentSeed);
    // The sample's database also resolves to the folder of the config that was loaded, not to the
    // working folder.
    EXPECT_EQ(shipped.database, dir.Path() + "/server.sqlite");
}

}  // namespace
}  // namespace server_tests
