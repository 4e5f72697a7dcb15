#include <gtest/gtest.h>

#include "ServerTestSupport.h"

namespace server_tests {
namespace {

// The name check carries no user id: a player who checks a free name again (after "supporter not
// found", or when the first reply did not arrive) must be told it is free again, or a new player
// could never get past the title.
class NameRetry : public ::testing::TestWithParam<std::string> {};

TEST_P(NameRetry, AFreeNameCheckedAgainIsStillFree) {
    testing_helpers::ServerSettings settings;
    settings.extra = BackendSettings(GetParam());
    testing_helpers::RealmtapServerProcess server(settings);
    const Reply first = PostPage(server, "NameChk.php",
                                 {{"name", "Wanderer"}, {"support_name", "Nobody"}, {"temp", "1"}});
    const Reply again = PostPage(server, "NameChk.php", {{"name", "Wanderer"}, {"temp", "2"}});
    EXPECT_EQ(first.body, "ok|no");
    EXPECT_EQ(again.body, "ok|not");
}

INSTANTIATE_TEST_SUITE_P(Backends, NameRetry, ::testing::ValuesIn(Backends()));

}  // namespace
}  // namespace server_tests
