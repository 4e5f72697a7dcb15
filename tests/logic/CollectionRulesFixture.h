#pragma once

// A fresh save in a temporary store with every manager the companion, treasure, quest and
// cool-time rules touch, a recording host and audio, a fixed wall clock and scripted randomness.

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Node.h"
#include "engine/Random.h"
#include "helpers/TempStore.h"
#include "host/FakeHost.h"
#include "logic/CoolTimeManager.h"
#include "logic/GameCounters.h"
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

// Raw values handed out in order to every generator made while it is installed, so a rule that
// makes several "freshly seeded" generators still reads one script.
class RollScript {
public:
    void Add(std::uint32_t raw) { values_.push_back(raw); }
    // A roll of `value` in [low, high] as UniformInt reads it.
    void Roll(std::int64_t value, std::int64_t low, std::int64_t high) {
        Add(engine::RawForUniform(value, low, high));
    }
    void Roll1000(int value) { Roll(value, 1, 1000); }
    std::uint32_t Next() {
        if (next_ >= values_.size()) {
            ADD_FAILURE() << "the rule drew more random values than were scripted";
            return 0;
        }
        return values_[next_++];
    }
    size_t Left() const { return values_.size() - next_; }

private:
    std::vector<std::uint32_t> values_;
    size_t next_ = 0;
};

class ScriptBits : public engine::RandomBits {
public:
    explicit ScriptBits(std::shared_ptr<RollScript> script) : script_(std::move(script)) {}
    std::uint32_t Next() override { return script_->Next(); }

private:
    std::shared_ptr<RollScript> script_;
};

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

class CollectionRulesTest : public ::testing::Test {
protected:
    static constexpr std::time_t kNow = 1700000000;

    void SetUp() override {
        engine::WallClock::Set(kNow);
        auto host = std::make_unique<FakeHost>();
        host_ = host.get();
        host_->Echo("Encode_data");
        host_->Echo("Decode_data");
        SetCurrentHost(std::move(host));
        auto audio = std::make_unique<engine::HeadlessAudio>();
        audio_ = audio.get();
        previousAudio_ = engine::SetCurrentAudio(std::move(audio));
        fresh_ = std::make_shared<RollScript>();
        engine::SetFreshRandomFactory([script = fresh_] {
            return std::unique_ptr<engine::RandomBits>(new ScriptBits(script));
        });
        process_ = std::make_shared<RollScript>();
        engine::SetProcessRandom(std::make_unique<ScriptBits>(process_));
        store_ = std::make_unique<TempStore>();
        LoadAll();
    }

    void TearDown() override {
        GameHelper* helper = GameHelper::getInstance();
        helper->ResetTransient();
        playPort_.Release();
        engine::SetFreshRandomFactory({});
        engine::SetProcessRandom(nullptr);
        engine::WallClock::Reset();
        engine::SetCurrentAudio(std::move(previousAudio_));
        SetCurrentHost(nullptr);
        scene_.reset();
        store_.reset();
    }

    // Every record as a new install (or a launch on the current store) builds it.
    void LoadAll() {
        Load<StatData>(StatManager::getInstance());
        Load<GameLogicData>(GameLogicManager::getInstance());
        Load<GameHelperData>(GameHelper::getInstance());
        Load<CoolTimeData>(CoolTimeManager::getInstance());
        Load<TreasureData>(TreasureManager::getInstance());
        Load<SkillData>(SkillManager::getInstance());
        Load<QuestData>(QuestManager::getInstance());
        Load<ShopData>(ShopManager::getInstance());
    }

    template <class Record, class Manager>
    static void Load(Manager* manager) {
        auto record = std::make_unique<Record>();
        record->LoadData();
        manager->ReplaceData(std::move(record));
        manager->ResetTransient();
    }

    // The play scene is up (notices, counters, the battle deck and companion hits need it):
    // `play_` is installed as its port.
    void OpenPlayScene() {
        scene_ = play_->layer;
        playPort_ = Ports::Play().Install(*play_);
    }

    static StatData* Stat() { return StatManager::getInstance()->GetData(); }
    static GameLogicData* Stage() { return GameLogicManager::getInstance()->GetData(); }
    static GameHelperData* Options() { return GameHelper::getInstance()->GetData(); }
    static CoolTimeData* Cool() { return CoolTimeManager::getInstance()->GetData(); }
    static TreasureData* Treasure() { return TreasureManager::getInstance()->GetData(); }
    static SkillData* Skill() { return SkillManager::getInstance()->GetData(); }
    static QuestData* Quest() { return QuestManager::getInstance()->GetData(); }
    static ShopData* Shop() { return ShopManager::getInstance()->GetData(); }

    std::vector<std::string> Effects() const { return audio_->EffectsPlayed(); }
    void ClearEffects() { audio_->Clear(); }

    FakeHost* host_ = nullptr;
    engine::HeadlessAudio* audio_ = nullptr;
    std::shared_ptr<RollScript> fresh_;    // engine::FreshRandom
    std::shared_ptr<RollScript> process_;  // QuillCommon::GetRandom
    RecordingPlay defaultPlay_;
    RecordingPlay* play_ = &defaultPlay_;  // the play scene OpenPlayScene installs
    engine::Ref<engine::Node> scene_;
    PortGuard<PlayScreen> playPort_;

private:
    std::unique_ptr<engine::Audio> previousAudio_;
    std::unique_ptr<TempStore> store_;
};
