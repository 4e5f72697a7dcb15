/*
 * Starts a real server process on each backend and checks that it announces its address and
 * database, answers a page request and exits with code 0.
 */
#include <gtest/gtest.h>

#include "ServerTestSupport.h"

namespace server_tests {
namespace {

class ServerStart : public ::testing::TestWithParam<std::string> {};

TEST_P(ServerStart, PrintsWhereItListensAndItsDatabase) {
    testing_helpers::ServerSettings settings;
    settings.extra = BackendSettings(GetParam());
    testing_helpers::RealmtapServerProcess server(settings);
    // The newline after the port makes the match exact: without it, 808 would also match 8080.
    EXPECT_NE(server.StartLines().find(
                  "listening on http://127.0.0.1:" + std::to_string(server.port()) + "\n"),
              std::string::npos);
    EXPECT_NE(server.StartLines().find("database: "), std::string::npos);
    EXPECT_EQ(PostPage(server, "GetTime.php", {{"temp", "1"}}).status, 200);
    EXPECT_EQ(server.Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerStart, ::testing::ValuesIn(Backends()));

}  // namespace
}  // namespace server_tests
