/*
 * Checks the layer that keeps each record's text under its key: saving, loading, clearing and
 * setting aside text that cannot be read. A cleared key holds the marker NODATA, which reads as
 * absent, and text passes through the host's encoding on its way in and out. The tests look at the
 * raw stored text as well as at what GameData returns.
 */
#include "store/GameData.h"

#include "RecordFixture.h"

namespace {

using GameDataTest = RecordTest;

TEST_F(GameDataTest, AbsentUntilSavedAndAgainAfterClear) {
    GameData& data = *GameData::getInstance();
    EXPECT_FALSE(data.IsInitData("T_D"));
    EXPECT_EQ(data.GetDataStr("T_D"), "");
    EXPECT_EQ(data.LoadData("T_D"), nullptr);

    Dictionary dic;
    SetIntForDictionary("nLevel", 3, &dic);
    data.SaveData("T_D", &dic);
    EXPECT_TRUE(data.IsInitData("T_D"));
    EXPECT_EQ(data.GetDataStr("T_D"), R"({"nLevel":3})");

    // Flushed: a restart sees it.
    store.Reopen();
    EXPECT_EQ(GetIntFromDictionary("nLevel", data.LoadData("T_D").get()), 3);

    data.ClearData("T_D");
    EXPECT_FALSE(data.IsInitData("T_D"));
    EXPECT_EQ(Stored("T_D"), "NODATA");
}

// Being present does not mean being readable: "garbage" counts as present, yet LoadData gives null
// for it, so callers must check the pointer too.
TEST_F(GameDataTest, OnlyExactlyNoDataCountsAsAbsent) {
    GameData& data = *GameData::getInstance();
    Put("A", "NODATA");
    Put("B", "NODATA ");
    Put("C", "");
    Put("D", "garbage");
    EXPECT_FALSE(data.IsInitData("A"));
    EXPECT_TRUE(data.IsInitData("B"));
    EXPECT_TRUE(data.IsInitData("C"));
    EXPECT_TRUE(data.IsInitData("D"));
    EXPECT_EQ(data.LoadData("D"), nullptr);
}

TEST_F(GameDataTest, StoredTextGoesThroughTheHostEncoding) {
    FakeHost& host = InstallWrappingHost();
    GameData& data = *GameData::getInstance();
    EXPECT_FALSE(data.IsInitData("M_D"));

    Dictionary dic;
    SetDoubleForDictionary("nCoin", 0.5, &dic);
    data.SaveData("M_D", &dic);
    EXPECT_EQ(Stored("M_D"), R"(enc({"nCoin":0.500000}))");
    EXPECT_EQ(data.GetDataStr("M_D"), R"({"nCoin":0.500000})");
    EXPECT_TRUE(data.IsInitData("M_D"));
    EXPECT_FALSE(host.CallsOf("Decode_data").empty());

    data.ClearData("M_D");
    // The marker is encoded like other text, so it has to be decoded before it is compared with
    // NODATA.
    EXPECT_EQ(Stored("M_D"), "enc(NODATA)");
    EXPECT_FALSE(data.IsInitData("M_D"));
}

TEST_F(GameDataTest, UnreadableTextIsKeptUnderAFreeSideKey) {
    GameData& data = *GameData::getInstance();
    Put("G_D", "{broken");
    EXPECT_EQ(data.KeepUnreadable("G_D"), "G_D.unreadable.1");
    // This text is valid JSON but a list, not a dictionary. It gets number 2 because 1 is taken,
    // so the first kept text is not overwritten.
    Put("G_D", "[\"second\"]");
    EXPECT_EQ(data.KeepUnreadable("G_D"), "G_D.unreadable.2");
    store.Reopen();
    EXPECT_EQ(Stored("G_D.unreadable.1"), "{broken");
    EXPECT_EQ(Stored("G_D.unreadable.2"), "[\"second\"]");
}

}  // namespace
