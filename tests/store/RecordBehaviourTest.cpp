// The standard behaviour every record shares: save with the time flag, newer-wins and forced
// replacement, use before loading, missing members, unreadable stored text.

#include "RecordFixture.h"
#include "store/records/CoolTimeData.h"
#include "store/records/GameHelperData.h"
#include "store/records/GameLogicData.h"
#include "store/records/ShopData.h"
#include "store/records/StatData.h"

namespace {

using RecordBehaviour = RecordTest;

std::string StatJson(int timeFlag, int level) {
    return R"({"nLevel":)" + std::to_string(level) + R"(,"TIME_FLAG":)" + std::to_string(timeFlag) +
           "}";
}

TEST_F(RecordBehaviour, SetDataTakesOnlyANewerRecordUnlessForced) {
    StatData record;
    record.LoadData();
    record.SaveData();  // TIME_FLAG = kNow
    const std::string before = Stored("T_D");

    struct Case {
        int timeFlag;
        bool force;
        bool taken;
    };
    const Case cases[] = {
        {kNow, false, false},
        {kNow - 1, false, false},
        {kNow + 1, false, true},
        {kNow - 100, true, true},
    };
    int level = 40;
    for (const Case& c : cases) {
        StatData target;
        target.LoadData();
        ASSERT_EQ(GetIntFromDictionary("TIME_FLAG", target.GetDic()), kNow);
        EXPECT_EQ(target.SetData(StatJson(c.timeFlag, level), c.force), c.taken) << c.timeFlag;
        EXPECT_EQ(target.nLevel, c.taken ? level : 1) << c.timeFlag;
        // Taking a record stores nothing by itself.
        EXPECT_EQ(Stored("T_D"), before);
        ++level;
    }
}

TEST_F(RecordBehaviour, ATakenRecordReplacesTheWholeDictionary) {
    StatData record;
    record.LoadData();
    ASSERT_TRUE(record.SetData(R"({"nGold":5,"extra":"kept","TIME_FLAG":1})", true));
    EXPECT_EQ(record.nGold, 5);
    EXPECT_EQ(record.nLevel, -1);  // absent in the taken record
    EXPECT_EQ(record.nGem, 0);
    record.SaveData();
    auto stored = StoredDic("T_D");
    EXPECT_EQ(GetStringFromDictionary("extra", stored.get()), "kept");
    EXPECT_EQ(GetIntFromDictionary("TIME_FLAG", stored.get()), kNow);
}

TEST_F(RecordBehaviour, TextThatIsNotARecordLeavesTheRecordAsItIs) {
    StatData record;
    record.LoadData();
    record.nGold = 777;
    for (const char* text : {"", "{oops", "[1]", "NODATA"}) {
        EXPECT_FALSE(record.SetData(text, true)) << text;
        EXPECT_TRUE(record.IsLoaded());
    }
    EXPECT_EQ(record.nGold, 777);
}

TEST_F(RecordBehaviour, UseBeforeLoadingShowsTheErrorAndStoresNothing) {
    StatData record;
    EXPECT_FALSE(record.SetData(StatJson(1, 2), true));
    record.DicToData();
    record.DataToDic();
    record.SaveData();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Error: Call LoadData before call SetData",
                                                    "Error: Call LoadData before call DicToData",
                                                    "Error: Call LoadData before call DataToDic",
                                                    "Error: Call LoadData before call DataToDic"}));
    EXPECT_FALSE(store.Store().Has("T_D"));
    EXPECT_FALSE(record.IsLoaded());
}

TEST_F(RecordBehaviour, MissingMembersTakeTheAccessorsAbsentValues) {
    Put("T_D", R"({"nGold":10,"TIME_FLAG":5})");
    Put("H_D", R"({"bEffect":true,"TIME_FLAG":5})");
    Put("G_D", R"({"arStageEnemyList":[{"nRaceId":3}],"TIME_FLAG":5})");
    StatData stat;
    stat.LoadData();
    EXPECT_EQ(stat.nGem, 0);     // double
    EXPECT_EQ(stat.nLevel, -1);  // int
    EXPECT_EQ(stat.nGold, 10);
    GameHelperData helper;
    helper.LoadData();
    EXPECT_FALSE(helper.bSound);  // music off
    EXPECT_TRUE(helper.bEffect);
    EXPECT_EQ(helper.strUserId, "");
    GameLogicData logic;
    logic.LoadData();
    EXPECT_EQ(logic.nNowStage, -1);
    EXPECT_EQ(logic.nNowEnemyHP, 0);
    ASSERT_EQ(logic.arStageEnemyList.size(), 1u);
    EXPECT_EQ(logic.arStageEnemyList[0]->nRaceId, 3);
    EXPECT_EQ(logic.arStageEnemyList[0]->nName, "");
    EXPECT_EQ(logic.arStageEnemyList[0]->nLevel, -1);
    // Loading a stored record stores nothing.
    EXPECT_EQ(Stored("T_D"), R"({"nGold":10,"TIME_FLAG":5})");
}

TEST_F(RecordBehaviour, NumbersKeepTheirSavedPrecision) {
    StatData record;
    record.LoadData();
    record.nSilver = 1.23456789e61;
    record.nGem = 2.9;
    record.SaveData();
    EXPECT_NE(Stored("T_D").find(R"("nSilver":1.234568e+61)"), std::string::npos);
    auto again = Reload<StatData>();
    EXPECT_EQ(again->nSilver, 1.234568e61);
    EXPECT_EQ(again->nGem, 2.9);
    EXPECT_EQ(GetIntFromDictionary("nGem", again->GetDic()), 2);
}

TEST_F(RecordBehaviour, TutorialIsAlwaysSavedAsZeroAndNeverRead) {
    Put("H_D", R"({"nTutorial":7,"TIME_FLAG":5})");
    GameHelperData record;
    record.LoadData();
    EXPECT_EQ(record.nTutorial, 0);
    record.nTutorial = 9;
    record.SaveData();
    EXPECT_EQ(GetIntFromDictionary("nTutorial", StoredDic("H_D").get()), 0);
}

TEST_F(RecordBehaviour, ClearDataMarksTheRecordAbsentButKeepsMemory) {
    StatData record;
    record.LoadData();
    record.nGold = 55;
    record.SaveData();
    record.ClearData();
    EXPECT_FALSE(GameData::getInstance()->IsInitData("T_D"));
    EXPECT_EQ(record.nGold, 55);
    EXPECT_EQ(record.DataToString(), "NODATA");
    // The next launch starts from the defaults again.
    EXPECT_EQ(Reload<StatData>()->nGold, 300);
}

TEST_F(RecordBehaviour, UnreadableStoredTextIsKeptAndTheDefaultsLoad) {
    const std::string broken = R"({"nGold":999999,"nLevel":)";
    Put("T_D", broken);
    StatData record;
    record.LoadData();
    EXPECT_TRUE(record.IsLoaded());
    EXPECT_EQ(record.nGold, 300);
    EXPECT_EQ(GetIntFromDictionary("TIME_FLAG", StoredDic("T_D").get()), 0);
    store.Reopen();
    EXPECT_EQ(Stored("T_D.unreadable.1"), broken);

    // A second damaged record does not overwrite the first copy.
    Put("T_D", "[\"not an object\"]");
    StatData again;
    again.LoadData();
    EXPECT_EQ(Stored("T_D.unreadable.1"), broken);
    EXPECT_EQ(Stored("T_D.unreadable.2"), "[\"not an object\"]");
}

TEST_F(RecordBehaviour, StoredValueTheHostCannotDecodeIsKeptAsStored) {
    // Plain JSON stored while the host had no encoding, read by a host that has one.
    Put("T_D", R"({"nGold":42,"TIME_FLAG":5})");
    InstallWrappingHost();
    StatData record;
    record.LoadData();
    EXPECT_EQ(record.nGold, 300);
    EXPECT_EQ(Stored("T_D.unreadable.1"), R"({"nGold":42,"TIME_FLAG":5})");
    EXPECT_EQ(Stored("T_D").rfind("enc({", 0), 0u);
}

TEST_F(RecordBehaviour, RecordsRoundTripThroughTheHostEncoding) {
    InstallWrappingHost();
    {
        StatData record;
        record.LoadData();
        record.nReborn = 3;
        record.SaveData();
    }
    EXPECT_EQ(Stored("T_D").rfind("enc({\"nImgId\":0", 0), 0u);
    EXPECT_EQ(Reload<StatData>()->nReborn, 3);
}

// A damaged store can hold a list far longer than the rules ever build (a 100,000-entry
// cool-time list made every play slow and every save rewrite megabytes): such a list is cut on
// load and the stored text kept aside, as for any damaged value; a list within bounds is as is.
TEST_F(RecordBehaviour, ListsLongerThanTheRulesBuildAreCutOnLoadAndTheOriginalKept) {
    auto coolTimes = [](std::size_t count) {
        std::string text = R"({"arCoolTimeList":[)";
        for (std::size_t i = 0; i < count; ++i) {
            text += std::string(i ? "," : "") + R"({"CoolTime_id":"X)" + std::to_string(i) +
                    R"(","nCoolTime":60})";
        }
        return text + R"(],"nLastPrevTime":1600000000,"TIME_FLAG":5})";
    };
    const struct {
        std::size_t stored;
        std::size_t loaded;  // before the built-ins are merged in
        bool keptAside;
    } cases[] = {{0, 0, false}, {256, 256, false}, {257, 256, true}, {100000, 256, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        store.Store().Remove("C_D.oversized.1");
        const std::string original = coolTimes(c.stored);
        Put("C_D", original);
        CoolTimeData record;
        record.LoadData();
        // The six built-in cool-times are merged in after the cut.
        EXPECT_EQ(record.arCoolTimeList.size(), c.loaded + 6);
        EXPECT_EQ(record.nLastPrevTime, 1600000000);
        if (c.stored > 0) {
            EXPECT_EQ(record.arCoolTimeList.front()->CoolTime_id, "X0");
        }
        EXPECT_EQ(Stored("C_D.oversized.1"), c.keptAside ? original : "");
        if (c.keptAside) {
            // The store holds the cut record from now on: the next launch loads it quickly.
            EXPECT_LT(Stored("C_D").size(), 64u * 1024);
        }
    }

    // A restored backup is held to the same bound.
    ShopData shop;
    shop.LoadData();
    std::string gifts = R"({"arGiftRewardList":[)";
    for (int i = 0; i < 5000; ++i) {
        gifts += std::string(i ? "," : "") + R"({"nID":)" + std::to_string(i + 1) + "}";
    }
    gifts += R"(],"TIME_FLAG":2000000000})";
    ASSERT_TRUE(shop.SetData(gifts, false));
    EXPECT_EQ(shop.arGiftRewardList.size(), 256u);
}

}  // namespace
