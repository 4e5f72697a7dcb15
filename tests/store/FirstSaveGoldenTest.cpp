// The stored text of every record after a first launch and its first save, compared with files
// kept beside the tests. The first save is the first time the built-in tables (treasures, quests,
// scores, cool-times, the video ladder) reach the device, so these files pin every row of them:
// a changed default or table value shows here as a changed saved format.
//
// After an intended format change, rewrite the files with
//     REALMTAP_UPDATE_GOLDEN=1 build/dev/tests/store_tests --gtest_filter='FirstSave.*'
// and review the difference like any other change.

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "RecordFixture.h"
#include "store/records/AdData.h"
#include "store/records/CoolTimeData.h"
#include "store/records/GameHelperData.h"
#include "store/records/GameLogicData.h"
#include "store/records/MoneyData.h"
#include "store/records/QuestData.h"
#include "store/records/ScoreData.h"
#include "store/records/ShopData.h"
#include "store/records/SkillData.h"
#include "store/records/StatData.h"
#include "store/records/TreasureData.h"

namespace {

using FirstSave = RecordTest;

std::string GoldenPath(const std::string& key) {
    return std::string(REALMTAP_SOURCE_DIR) + "/tests/store/golden/" + key + ".json";
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(FirstSave, EveryRecordStoresTheTextKeptInItsGoldenFile) {
    const std::vector<std::function<std::unique_ptr<StoredRecord>()>> records = {
        [] { return std::make_unique<GameHelperData>(); },
        [] { return std::make_unique<CoolTimeData>(); },
        [] { return std::make_unique<MoneyData>(); },
        [] { return std::make_unique<AdData>(); },
        [] { return std::make_unique<ScoreData>(); },
        [] { return std::make_unique<QuestData>(); },
        [] { return std::make_unique<StatData>(); },
        [] { return std::make_unique<TreasureData>(); },
        [] { return std::make_unique<SkillData>(); },
        [] { return std::make_unique<ShopData>(); },
        [] { return std::make_unique<GameLogicData>(); },
    };
    const bool update = std::getenv("REALMTAP_UPDATE_GOLDEN") != nullptr;
    for (const auto& make : records) {
        auto record = make();
        record->LoadData();
        record->SaveData();
        const std::string key = record->GetKey();
        const std::string stored = Stored(key) + "\n";
        if (update) {
            std::ofstream(GoldenPath(key), std::ios::binary) << stored;
            continue;
        }
        EXPECT_EQ(stored, ReadFile(GoldenPath(key))) << key << " differs from " << GoldenPath(key);
    }
}

}  // namespace
