#pragma once

// Shared set-up of the stat, stage and boost rule tests: a fresh game (helpers/GameFixture.h)
// with recording ports for the play scene, the boost buttons, the battle screen and the ads.
//   Rolls({50, 720})  -> the next 1..1000 combat rolls draw 50, then 720; a roll not scripted
//                        fails the test
//   Draws({RawForUniform(3, 1, 10)}) -> raw values of the process-wide generator (GetRandom)

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/Node.h"
#include "helpers/GameFixture.h"
#include "logic/ScreenPorts.h"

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

class RulesTest : public GameTest {
protected:
    void TearDown() override {
        playPort_.Release();
        GameTest::TearDown();
    }

    using GameTest::Draws;
    using GameTest::Rolls;
    void Rolls(std::initializer_list<int> rolls) { Rolls().Rolls1000(rolls); }
    void Draws(std::initializer_list<std::uint32_t> raw) { Draws().Add(raw); }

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

    std::vector<std::string> EffectsPlayed() const { return Effects(); }

    // The play scene is up (a bare layer standing in for it).
    void ShowPlayScene() {
        scene_.layer = playScene_.get();
        playPort_ = Ports::Play().Install(scene_);
    }

    static GameLogicManager* Logic() { return GameLogicManager::getInstance(); }
    static StatManager* Stats() { return StatManager::getInstance(); }
    static StatData* Player() { return StatManager::getInstance()->GetData(); }
    static ShopData* Inbox() { return ShopManager::getInstance()->GetData(); }

    FakeHost* host_ = &Host();
    RecordingScene scene_;
    engine::Ref<engine::Node> playScene_ = engine::Node::Create();
    RecordingAds ads_;
    PortGuard<PlayScreen> playPort_;
    PortGuard<BoostColumn> boostPort_ = Ports::Boosts().Install(scene_);
    PortGuard<BattleScreen> battlePort_ = Ports::Battle().Install(scene_);
    PortGuard<AdDisplay> adsPort_ = Ports::Ads().Install(ads_);
};
