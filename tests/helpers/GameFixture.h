#pragma once

// A fresh game for a test: the TestWorld (clock, fake host, recording audio, loud roll scripts,
// temporary store) and every manager of the rules holding the record a new install builds
// (LoadData on the empty store), with its run-time state reset. Every screen port is uninstalled
// (no screen is up) until a test installs one. On tear-down the run-time state is reset again and
// the world put back.
//
//     class MyTest : public GameTest {};
//     TEST_F(MyTest, Something) {
//         Rolls().Roll1000(50);              // the next combat roll
//         Stat()->nGem = 10;
//         ... EXPECT_EQ(Effects(), ...);
//     }
//
// The managers above the rules (AdManager) are not part of it; fixtures of those layers add them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "helpers/TestWorld.h"
#include "logic/CoolTimeManager.h"
#include "logic/GameCounters.h"
#include "logic/GameHelper.h"
#include "logic/GameLogicManager.h"
#include "logic/MoneyManager.h"
#include "logic/QuestManager.h"
#include "logic/ScoreManager.h"
#include "logic/ShopManager.h"
#include "logic/SkillManager.h"
#include "logic/StatManager.h"
#include "logic/TreasureManager.h"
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

// The managers of the rules and their records, in the order the application builds them. The one
// list the tests keep; `f` is called as f(manager, (Record*)nullptr) for each.
template <class F>
void ForEachRuleRecord(F&& f) {
    f(GameHelper::getInstance(), static_cast<GameHelperData*>(nullptr));
    f(CoolTimeManager::getInstance(), static_cast<CoolTimeData*>(nullptr));
    f(MoneyManager::getInstance(), static_cast<MoneyData*>(nullptr));
    f(ScoreManager::getInstance(), static_cast<ScoreData*>(nullptr));
    f(QuestManager::getInstance(), static_cast<QuestData*>(nullptr));
    f(StatManager::getInstance(), static_cast<StatData*>(nullptr));
    f(TreasureManager::getInstance(), static_cast<TreasureData*>(nullptr));
    f(SkillManager::getInstance(), static_cast<SkillData*>(nullptr));
    f(ShopManager::getInstance(), static_cast<ShopData*>(nullptr));
    f(GameLogicManager::getInstance(), static_cast<GameLogicData*>(nullptr));
}

namespace game_fixture {
template <class Manager>
void ResetTransientOf(Manager* manager) {
    if constexpr (requires { manager->ResetTransient(); }) {
        manager->ResetTransient();
    }
}
}  // namespace game_fixture

class GameTest : public ::testing::Test {
public:
    static constexpr std::time_t kNow = TestWorld::kNow;

    // Every record as a new install (or a launch on the current store) builds it.
    static void LoadAllRecords() {
        ForEachRuleRecord([](auto* manager, auto* recordType) {
            Load<std::remove_pointer_t<decltype(recordType)>>(manager);
        });
    }
    // One record read from the store as a launch reads it, the manager's run-time state reset.
    template <class Record, class Manager>
    static void Load(Manager* manager) {
        auto record = std::make_unique<Record>();
        record->LoadData();
        manager->ReplaceData(std::move(record));
        game_fixture::ResetTransientOf(manager);
    }
    // What a new process holds: no manager has a record.
    static void DropAllRecords() {
        ForEachRuleRecord([](auto* manager, auto*) { manager->ReplaceData(nullptr); });
    }
    static void ResetAllTransient() {
        ForEachRuleRecord([](auto* manager, auto*) { game_fixture::ResetTransientOf(manager); });
    }

protected:
    void SetUp() override { LoadAllRecords(); }
    void TearDown() override { ResetAllTransient(); }

    FakeHost& Host() { return world_.Host(); }
    RollScript& Rolls() { return world_.Rolls(); }
    RollScript& Draws() { return world_.Draws(); }
    std::vector<std::string> Effects() const { return world_.Effects(); }
    void ClearEffects() { world_.Audio().Clear(); }
    TempStore& Storage() { return world_.Store(); }

    static StatData* Stat() { return StatManager::getInstance()->GetData(); }
    static GameLogicData* Stage() { return GameLogicManager::getInstance()->GetData(); }
    static GameHelperData* Options() { return GameHelper::getInstance()->GetData(); }
    static CoolTimeData* Cool() { return CoolTimeManager::getInstance()->GetData(); }
    static TreasureData* Treasure() { return TreasureManager::getInstance()->GetData(); }
    static SkillData* Skill() { return SkillManager::getInstance()->GetData(); }
    static QuestData* Quest() { return QuestManager::getInstance()->GetData(); }
    static ShopData* Shop() { return ShopManager::getInstance()->GetData(); }

    TestWorld world_;
};
