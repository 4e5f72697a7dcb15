// A game server that answers the battle modes with texts that are not what they should be (cut
// short, fields missing, numbers out of range or past 32 bits, an error page) or fails: each mode
// ends cleanly with the "server_err" notice, pays nothing for the broken battle and leaves the
// play scene in normal play.

#include <httplib.h>

#include "helpers/LoopbackServer.h"
#include "scene/battle/BattleFixture.h"

namespace {

struct BrokenCase {
    const char* name;
    const char* page;
    int status;
    const char* body;
};

class BrokenReplies : public BattleTest, public ::testing::WithParamInterface<BrokenCase> {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        const BrokenCase& c = GetParam();
        game_.server().Post(".*", [c](const httplib::Request& request, httplib::Response& reply) {
            if (request.path == std::string("/game/") + c.page) {
                reply.status = c.status;
                reply.set_content(c.body, "text/plain");
            } else if (request.path == "/game/GetTime.php") {
                reply.set_content("00:10:00|1:2:3|1|1", "text/plain");
            } else {
                reply.set_content("ok", "text/plain");
            }
        });
        game_.Start();
        Settings::getInstance().Set("game_server_url", game_.Url("/game/"));
        Logic()->GetData()->nNowStage = 30;
        Start();
    }

    testing_helpers::LoopbackServer game_;
};

TEST_P(BrokenReplies, TheModeEndsWithTheServerErrorAndNormalPlayGoesOn) {
    const BrokenCase& c = GetParam();
    const double orbs = Player()->nGold, gems = Player()->nGem;
    const std::string page = c.page;
    if (page == "GetEnemy.php") {
        Game()->EnterBattleReal(1);
    } else if (page == "GetTime.php") {
        Game()->EnterRaceWar();
    } else {
        Game()->EnterRaceWar();
        Settle();
        ASSERT_TRUE(Game()->WarMapShown());
        Logic()->GetData()->nWarId = 5;
        Game()->Battle().raceWar.ShowLastResult();
    }
    Settle();
    Advance(4);
    Settle();
    EXPECT_TRUE(AnyPopupShows("server_err!")) << Dump();
    Helper()->ClosePopup();
    if (page == "GetResult.php") {
        // The board does not open; the map stays as it was.
        EXPECT_FALSE(Game()->Battle().board.Shown());
        EXPECT_TRUE(Game()->WarMapShown());
        Game()->Battle().raceWar.CloseRaceWar();
    }
    ExpectNormalPlay();
    EXPECT_EQ(Player()->nGold, orbs);
    EXPECT_EQ(Player()->nGem, gems);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BrokenReplies,
    ::testing::Values(
        BrokenCase{"TeamCutShort", "GetEnemy.php", 200, "Arin|1|5|{\"nImgId\":1"},
        BrokenCase{"TeamRaceOutOfRange", "GetEnemy.php", 200, "Arin|9|5|{}|{}|0#0#0#0#0#0"},
        BrokenCase{"TeamLevelPast32Bits", "GetEnemy.php", 200,
                   "Arin|1|4294967296|{}|{}|0#0#0#0#0#0"},
        BrokenCase{"TeamRecordsNeverRead", "GetEnemy.php", 200, "Arin|1|5|{|{|0#0#0#0#0#0"},
        BrokenCase{"TeamErrorPage", "GetEnemy.php", 500, "Internal Server Error"},
        BrokenCase{"StatusEmpty", "GetTime.php", 200, ""},
        BrokenCase{"StatusTimeShort", "GetTime.php", 200, "01:00|1:2:3|1|1"},
        BrokenCase{"StatusPast32Bits", "GetTime.php", 200, "999999:00:00|1:2:3|1|1"},
        BrokenCase{"StatusLeadingRaceOutOfRange", "GetTime.php", 200, "01:00:00|1:2:3|7|1"},
        BrokenCase{"StatusFailed", "GetTime.php", 503, "busy"},
        BrokenCase{"ResultRowShort", "GetResult.php", 200, "1|-1:3:5:Arin"},
        BrokenCase{"ResultNoWinner", "GetResult.php", 200, "0|-1:3:5:Arin:20"},
        BrokenCase{"ResultRewardPast32Bits", "GetResult.php", 200, "1|-1:3:5:Arin:2147483648"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
