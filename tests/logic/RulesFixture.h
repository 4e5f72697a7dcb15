#pragma once

// Shared set-up of the stat, stage and boost rule tests: fresh in-memory records for every
// manager the rules reach, a FakeHost, headless audio, and scripted randomness:
//   Rolls({50, 720})  -> the next freshly seeded generators draw 50, then 720 (1..1000 rolls);
//                        an unscripted roll draws 1000, which triggers nothing
//   Draws({RawForUniform(3, 1, 10)}) -> raw values of the process-wide generator (GetRandom)

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Random.h"
#include "host/FakeHost.h"
#include "logic/CoolTimeManager.h"
#include "logic/GameHelper.h"
#include "logic/GameLogicManager.h"
#include "logic/QuestManager.h"
#include "logic/ScreenPorts.h"
#include "logic/ShopManager.h"
#include "logic/SkillManager.h"
#include "logic/StatManager.h"
#include "logic/TreasureManager.h"
#include "store/records/CoolTimeData.h"
#include "store/records/GameHelperData.h"
#include "store/records/GameLogicData.h"
#include "store/records/QuestData.h"
#include "store/records/ShopData.h"
#include "store/records/SkillData.h"
#include "store/records/StatData.h"
#include "store/records/TreasureData.h"

// Records what the rules ask of the play scene, the boost buttons and the battle screen.
struct RecordingScene : PlayScreen, BoostColumn, BattleScreen {
    std::vector<std::string> calls;
    engine::Node* layer = nullptr;
    engine::Node* PopupLayer() override { return layer; }
    void StartAutoTouch() override { calls.push_back("StartAutoTouch"); }
    void StopAutoTouch() override { calls.push_back("StopAutoTouch"); }
    void ShowRewardList(int tab) override {
        calls.push_back("ShowRewardList " + std::to_string(tab));
    }
    void Restart() override { calls.push_back("Restart"); }
    void UpdateMyHP() override { calls.push_back("UpdateMyHP"); }
    void Build(BOOST_TYPE boost, engine::Node*) override {
        calls.push_back("Build " + std::to_string(boost));
    }
    void SetOpacity(BOOST_TYPE boost, int opacity) override {
        calls.push_back("Opacity " + std::to_string(boost) + " " + std::to_string(opacity));
    }
    void SetLabel(BOOST_TYPE boost, const BoostLabel& label) override {
        calls.push_back("Label " + std::to_string(boost) + " " + label.text);
    }
};

// The ad layer as the rules see it: a video is ready when `ready`; a started video is recorded
// and marks the video as playing, as the real one does.
struct RecordingAds : AdDisplay {
    bool ready = false;
    std::vector<std::pair<int, VIDEO_GRANT>> videos;  // placement, grant
    bool HasVideoAd() override { return ready; }
    void ShowVideoAd(int placement, VIDEO_GRANT grant) override {
        videos.emplace_back(placement, grant);
        GameHelper::getInstance()->bVideoShowing = true;
    }
};

class RulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto host = std::make_unique<FakeHost>();
        host_ = host.get();
        SetCurrentHost(std::move(host));
        engine::SetCurrentAudio(nullptr);

        GameHelper::getInstance()->ReplaceData(std::make_unique<GameHelperData>());
        GameHelper::getInstance()->ResetTransient();
        CoolTimeManager::getInstance()->ReplaceData(std::make_unique<CoolTimeData>());
        QuestManager::getInstance()->ReplaceData(std::make_unique<QuestData>());
        StatManager::getInstance()->ReplaceData(std::make_unique<StatData>());
        StatManager::getInstance()->ResetTransient();
        auto treasures = std::make_unique<TreasureData>();
        treasures->arTreasureList = TreasureData::MakeTreasureList();
        TreasureManager::getInstance()->ReplaceData(std::move(treasures));
        SkillManager::getInstance()->ReplaceData(std::make_unique<SkillData>());
        ShopManager::getInstance()->ReplaceData(std::make_unique<ShopData>());
        GameLogicManager::getInstance()->ReplaceData(std::make_unique<GameLogicData>());
        GameLogicManager::getInstance()->ResetTransient();
        boostPort_ = Ports::Boosts().Install(scene_);
        adsPort_ = Ports::Ads().Install(ads_);
        battlePort_ = Ports::Battle().Install(scene_);

        engine::SetFreshRandomFactory([this] {
            int roll = 1000;
            if (!rolls_.empty()) {
                roll = rolls_.front();
                rolls_.pop_front();
            }
            ++rollsUsed_;
            return std::make_unique<engine::ScriptedBits>(
                std::vector<std::uint32_t>{engine::RawForUniform(roll, 1, 1000)});
        });
    }

    void TearDown() override {
        playPort_.Release();
        boostPort_.Release();
        battlePort_.Release();
        adsPort_.Release();
        GameLogicManager::getInstance()->ResetTransient();
        GameHelper::getInstance()->ResetTransient();
        engine::Director::getInstance()->Resume();  // a notice pauses the engine
        engine::SetFreshRandomFactory({});
        engine::SetProcessRandom(nullptr);
        engine::WallClock::Reset();
        engine::SetCurrentAudio(nullptr);
        SetCurrentHost(nullptr);
    }

    void Rolls(std::initializer_list<int> rolls) { rolls_.insert(rolls_.end(), rolls); }
    void Draws(std::vector<std::uint32_t> raw) {
        engine::SetProcessRandom(std::make_unique<engine::ScriptedBits>(std::move(raw)));
    }

    // The player owns the treasure of `type` with effect `value`.
    static void OwnTreasure(const std::string& type, double value) {
        TreasureData* data = TreasureManager::getInstance()->GetData();
        for (auto& item : data->arTreasureList) {
            if (item->strTreasure_type == type) {
                item->nVal = value;
                auto owned = std::make_shared<TreasureBuyItem>();
                owned->nTreasure_id = item->nTreasure_id;
                owned->bPickDone = true;
                data->arTreasureBuyList.push_back(owned);
                return;
            }
        }
        FAIL() << "no treasure type " << type;
    }

    static std::vector<std::string> EffectsPlayed() {
        return dynamic_cast<engine::HeadlessAudio&>(engine::CurrentAudio()).EffectsPlayed();
    }

    // The play scene is up (a bare layer standing in for it).
    void ShowPlayScene() {
        scene_.layer = playScene_.get();
        playPort_ = Ports::Play().Install(scene_);
    }

    static GameLogicManager* Logic() { return GameLogicManager::getInstance(); }
    static GameLogicData* Stage() { return GameLogicManager::getInstance()->GetData(); }
    static StatManager* Stats() { return StatManager::getInstance(); }
    static StatData* Player() { return StatManager::getInstance()->GetData(); }
    static ShopData* Inbox() { return ShopManager::getInstance()->GetData(); }

    FakeHost* host_ = nullptr;
    RecordingScene scene_;
    PortGuard<PlayScreen> playPort_;
    PortGuard<BoostColumn> boostPort_;
    PortGuard<BattleScreen> battlePort_;
    RecordingAds ads_;
    PortGuard<AdDisplay> adsPort_;
    engine::Ref<engine::Node> playScene_ = engine::Node::Create();
    std::deque<int> rolls_;
    int rollsUsed_ = 0;
};
