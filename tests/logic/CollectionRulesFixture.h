#pragma once

// The companion, treasure, quest, cool-time and inbox rule tests: a fresh game
// (helpers/GameFixture.h) whose play scene, once opened, records its currency redraws.
//   fresh_->Add(raw) / Roll1000(v)  -> every freshly seeded generator (engine::FreshRandom)
//   process_->Add(raw)              -> the process-wide generator (QuillCommon::GetRandom)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Node.h"
#include "helpers/GameFixture.h"
#include "logic/ScreenPorts.h"

// The play scene as the collection rules see it: a bare layer for popups, the currency redraws
// (recorded in `counters`) and the main deck, which may be sliding.
class RecordingPlay : public PlayScreen {
public:
    engine::Node* PopupLayer() override { return layer.get(); }
    void UpdateGold() override { counters.push_back("silver"); }
    void UpdateOrb() override { counters.push_back("gold"); }
    void UpdateGem() override { counters.push_back("gem"); }
    bool IsDeckSliding() override { return sliding; }
    engine::Ref<engine::Node> layer = engine::Node::Create();
    std::vector<std::string> counters;
    bool sliding = false;
};

class CollectionRulesTest : public GameTest {
protected:
    void TearDown() override {
        playPort_.Release();
        GameTest::TearDown();
    }

    // Every record as a new install (or a launch on the current store) builds it.
    static void LoadAll() { LoadAllRecords(); }

    // The play scene is up (notices, counters, the battle deck and companion hits need it):
    // `play_` is installed as its port.
    void OpenPlayScene() {
        scene_ = play_->layer;
        playPort_ = Ports::Play().Install(*play_);
    }

    FakeHost* host_ = &Host();
    RollScript* fresh_ = &Rolls();    // engine::FreshRandom
    RollScript* process_ = &Draws();  // QuillCommon::GetRandom
    RecordingPlay defaultPlay_;
    RecordingPlay* play_ = &defaultPlay_;  // the play scene OpenPlayScene installs
    engine::Ref<engine::Node> scene_;
    PortGuard<PlayScreen> playPort_;
};
