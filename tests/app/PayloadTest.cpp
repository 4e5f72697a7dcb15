/*
 * Exercises the backup text that DataForClude builds and LoadDataByCloud reads back: its exact
 * layout, the log line it leaves, a restore over newer data, the refusal of damaged payloads and a
 * restore with no records in memory. The tests begin with InitSetting, because the managers hand
 * out their data only from loaded records. They then take a payload and compare it, the store or
 * the managers' data with what they expect. The managers are process-wide, so a value set through
 * getInstance is the one the application saves.
 */
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "engine/Log.h"
#include "logic/GameHelper.h"
#include "logic/ShopManager.h"
#include "logic/StatManager.h"
#include "services/AdManager.h"
#include "store/records/GameHelperData.h"
#include "store/records/StatData.h"

namespace {

TEST_F(AppTest, DataForCludeIsTheElevenStoredRecordsInPayloadOrder) {
    app_->InitSetting();
    // Nine seconds after InitSetting, so the TIME_FLAG of kStart + 9 expected below can only come
    // from a save that DataForClude makes itself.
    engine::WallClock::Set(kStart + 9);
    std::string payload = app_->DataForClude();

    // The exact layout: store keys in payload order, each record's stored JSON, ", " between.
    std::string expected = "{";
    const char* order[] = {"A_D", "M_D", "S_D",  "C_D", "Q_D", "T_D",
                           "R_D", "I_D", "SH_D", "G_D", "H_D"};
    for (const char* key : order) {
        // Before the first record the text is just the opening brace, size 1, so no separator is
        // written there.
        if (expected.size() > 1)
            expected += ", ";
        expected += std::string("\"") + key + "\":" + GameData::getInstance()->GetDataStr(key);
    }
    expected += "}";
    EXPECT_EQ(payload, expected);
    // Saved just before: the stamp of this moment, members in the record's own order.
    const std::string head = R"({"A_D":{"nAdcnt":0,"Ad_Show_Ok":true,"ShowOfferWall":true,)"
                             R"("nBuffCnt":0,"TIME_FLAG":)" +
                             std::to_string(kStart + 9) + R"(}, "M_D":{)";
    EXPECT_EQ(payload.substr(0, head.size()), head);
    EXPECT_EQ(payload.back(), '}');
    auto parsed = JsonConverter::getInstance()->dictionaryFrom(payload);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->size(), 11u);
}

TEST_F(AppTest, ConstructionAndTheBackupPayloadAreLogged) {
    std::vector<std::string> lines;
    // The callback captures nothing; the vector reaches it through the void pointer. As that
    // points to a local, the sink has to be removed before this test returns.
    engine::SetLogSink(
        [](const std::string& line, void* sink) {
            static_cast<std::vector<std::string>*>(sink)->push_back(line);
        },
        &lines);
    app_->InitSetting();
    const std::string payload = app_->DataForClude();
    // Copied before the clear, so that lines afterwards holds nothing but the output of the second
    // GameApplication.
    const std::vector<std::string> backup = lines;
    lines.clear();
    { GameApplication another; }
    engine::SetLogSink(nullptr, nullptr);

    ASSERT_FALSE(backup.empty());
    EXPECT_EQ(backup.back(), "DataForClude " + payload + "\n");
    EXPECT_EQ(lines, std::vector<std::string>{"START 1\n"});
}

TEST_F(AppTest, ARestoredPayloadReplacesNewerDeviceData) {
    app_->InitSetting();
    StatManager::getInstance()->GetData()->nSilver = 1000;
    GameHelper::getInstance()->GetData()->strUserName = "Backup";
    const std::string payload = app_->DataForClude();

    engine::WallClock::Set(kStart + 3600);  // the device plays on and saves newer data
    StatManager::getInstance()->GetData()->nSilver = 5e9;
    GameHelper::getInstance()->GetData()->strUserName = "Newer";
    app_->SaveDataAll();

    std::string error;
    ASSERT_TRUE(app_->LoadDataByCloud(payload, &error)) << error;
    // Stored at once, before the caller's InitSetting.
    auto stat = GameData::getInstance()->LoadData("T_D");
    EXPECT_EQ(GetDoubleFromDictionary("nSilver", stat.get()), 1000);
    app_->InitSetting();
    EXPECT_EQ(StatManager::getInstance()->GetData()->nSilver, 1000);
    EXPECT_EQ(GameHelper::getInstance()->GetData()->strUserName, "Backup");
}

TEST_F(AppTest, ABadPayloadIsRefusedAndTheStoreStaysAsItWas) {
    app_->InitSetting();
    StatManager::getInstance()->GetData()->nSilver = 4242;
    const std::string good = app_->DataForClude();
    // Taken after DataForClude, which saves the records on its way; an earlier snapshot would lack
    // the 4242 and differ from the store in every round below.
    const auto storedBefore = store_.Store().Values();

    // Parses the good payload afresh on each call, so one case's edit does not reach the next.
    auto without = [&](const std::string& key) {
        auto dic = JsonConverter::getInstance()->dictionaryFrom(good);
        dic->Remove(key);
        return JsonConverter::getInstance()->strFrom(dic);
    };
    auto replaced = [&](const std::string& key, Value value) {
        auto dic = JsonConverter::getInstance()->dictionaryFrom(good);
        dic->Set(key, std::move(value));
        return JsonConverter::getInstance()->strFrom(dic);
    };
    const std::string bad[] = {
        "",
        "not json",
        "[1, 2, 3]",
        "\"text\"",
        "{}",
        good.substr(0, good.size() / 2),  // cut off in transit
        good + "x",
        without("A_D"),  // the first record restored
        without("H_D"),  // the last record restored
        replaced("G_D", Value::Int(5)),
        replaced("T_D", Value()),
        // a name that would be stored cut short at the NUL character
        [&] {
            std::string text = good;
            const std::string name = "\"strUserName\":\"";
            // The backslash is doubled, so the payload carries the six characters of a JSON escape
            // and no NUL byte; the NUL appears only when the name is decoded.
            return text.insert(text.find(name) + name.size(), "ab\\u0000cd");
        }(),
    };
    for (const auto& payload : bad) {
        std::string error;
        EXPECT_FALSE(app_->LoadDataByCloud(payload, &error)) << payload.substr(0, 60);
        EXPECT_FALSE(error.empty());
        // Compares the whole store, which also catches a partial restore: one that wrote as it
        // went would have replaced ten records before it missed H_D.
        EXPECT_EQ(store_.Store().Values(), storedBefore) << payload.substr(0, 60);
    }
    // Unknown extra members are no reason to refuse a complete backup.
    EXPECT_TRUE(app_->LoadDataByCloud(replaced("EXTRA", Value::Int(1))));
}

TEST_F(AppTest, ARestoreBeforeInitSettingLoadsTheRecordsFirst) {
    app_->InitSetting();
    StatManager::getInstance()->GetData()->nGem = 999;
    const std::string payload = app_->DataForClude();

    TempStore other;  // another device, never launched: no manager holds a record yet
    DropAllRecords();
    GameApplication fresh;
    ASSERT_TRUE(fresh.LoadDataByCloud(payload));
    fresh.InitSetting();
    EXPECT_EQ(StatManager::getInstance()->GetData()->nGem, 999);
    for (const auto& key : GameApplication::RecordKeys()) {
        EXPECT_TRUE(GameData::getInstance()->IsInitData(key)) << key;
    }
}

}  // namespace
