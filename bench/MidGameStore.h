#pragma once

// A realistic mid-game store shared by the benchmarks: a player at stage 60 with ten companions
// (three of them in the battle deck), every treasure owned at level 5, the auto boost running.
// It is made at a fixed wall-clock second, so the play that starts from it (its clock starts
// where the store was left) meets the same day checks and hot-time windows whenever the
// benchmark is launched, and every launch measures the same game.

#include <filesystem>
#include <memory>
#include <string>

#include "Scratch.h"
#include "app/GameApplication.h"
#include "app/HeadlessPlay.h"
#include "app/SaveTool.h"
#include "common/Enums.h"
#include "engine/Clock.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "logic/GameHelper.h"
#include "logic/GameLogicManager.h"
#include "logic/SkillManager.h"
#include "logic/StatManager.h"
#include "logic/TreasureManager.h"
#include "store/records/GameHelperData.h"
#include "store/records/GameLogicData.h"
#include "store/records/SkillData.h"
#include "store/records/StatData.h"
#include "store/records/TreasureData.h"

namespace bench {

// Ten bought companions of the three races, the first three in the battle deck; the i-th strikes
// for attackStep * (i + 1) and cost `price` silver.
inline void GiveTenCompanions(double attackStep, double price) {
    SkillData* skills = SkillManager::getInstance()->GetData();
    skills->arFriendList.clear();
    for (int i = 0; i < 10; ++i) {
        auto item = std::make_shared<FriendItem>();
        item->nItemId = 1000 + i;
        item->nRaceType = 1 + i % 3;
        item->nChrLevel = 5 + i;
        item->nGrade = 1 + i % 7;
        item->nName = "Companion " + std::to_string(i);
        item->nAttack = attackStep * (i + 1);
        item->bBuy = true;
        item->bAttackMode = i < 3;
        item->nPriceType = MONEY_SILVER;
        item->nPrice = price;
        item->nCooltime = 2.5;
        skills->arFriendList.push_back(item);
    }
}

// Every treasure picked and raised to `level`.
inline void OwnEveryTreasure(int level) {
    TreasureData* treasures = TreasureManager::getInstance()->GetData();
    treasures->arTreasureBuyList.clear();
    for (auto& treasure : treasures->arTreasureList) {
        treasure->nNowLevel = level;
        auto bought = std::make_shared<TreasureBuyItem>();
        bought->nTreasure_id = treasure->nTreasure_id;
        bought->bPickDone = true;
        treasures->arTreasureBuyList.push_back(bought);
    }
}

class MidGameStore : QuietLog {
public:
    MidGameStore() {
        dir_ = MakeScratchFolder("realmtap-bench-play");
        engine::WallClock::Set(HeadlessPlayOptions::kDefaultClock);
        std::string error, keptAs;
        SaveTool(Base()).Init(false, &keptAs, &error);

        engine::KeyValueStore::OpenShared(SaveTool::StoreFile(Base()));
        GameApplication app;
        app.InitSetting();
        GameHelperData* settings = GameHelper::getInstance()->GetData();
        settings->nNameDone = true;
        settings->nCateDone = true;
        settings->strUserName = "Bench";
        settings->bGDPR_P = true;

        StatData* player = StatManager::getInstance()->GetData();
        player->nLevel = 60;
        player->nGrade = 4;
        player->nChrLevel = 6;
        player->nAttack = 150;
        player->nHPMax = player->nHPNow = 3000;
        player->nSilver = 3.0e7;

        GameLogicData* stage = GameLogicManager::getInstance()->GetData();
        stage->nNowStage = 60;
        stage->nStateStep = 1;
        stage->nTotalStep = 296;
        stage->bGameAuto = true;
        stage->nAutoTime = 0;

        GiveTenCompanions(20.0, 3.2e6);
        // A store that has played carries the companion record's one-time repair already; without
        // the mark every run would pay that repair's save (two syncs) on its first scene.
        SkillManager::getInstance()->GetData()->bPatch = true;
        OwnEveryTreasure(5);
        app.SaveDataAll();
        engine::KeyValueStore::OpenShared("");
        engine::WallClock::Reset();
    }
    ~MidGameStore() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string Base() const { return dir_ + "/base"; }
    // A fresh copy of the mid-game store for one run.
    std::string FreshCopy() const {
        const std::string run = dir_ + "/run";
        std::error_code ignored;
        std::filesystem::remove_all(run, ignored);
        std::filesystem::create_directories(run);
        std::filesystem::copy_file(SaveTool::StoreFile(Base()), SaveTool::StoreFile(run));
        return run;
    }

private:
    std::string dir_;
};

}  // namespace bench
