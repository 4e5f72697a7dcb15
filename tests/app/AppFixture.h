#pragma once

// A fresh application on an empty temporary store, with the fake host, recording audio, fixed
// clock and loud roll scripts of helpers/GameFixture.h. Every global it changes is put back.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "common/PlayerOptions.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "helpers/GameFixture.h"
#include "host/FakeHost.h"
#include "host/Host.h"
#include "logic/CoolTimeManager.h"
#include "logic/GameHelper.h"
#include "logic/GameLogicManager.h"
#include "logic/MoneyManager.h"
#include "logic/QuestManager.h"
#include "logic/ScoreManager.h"
#include "logic/ShopManager.h"
#include "logic/SkillManager.h"
#include "logic/StatManager.h"
#include "logic/TreasureManager.h"
#include "services/AdManager.h"
#include "store/GameData.h"
#include "store/JsonConverter.h"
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

// What a new process holds: no manager has a record before the first InitSetting.
inline void DropAllRecords() {
    GameTest::DropAllRecords();
    AdManager::getInstance()->ReplaceData(nullptr);
}

// Records the frame and callout steps into one list, in order.
struct StepLog {
    std::vector<std::string> steps;
};

class RecordingFrame : public AppFrame {
public:
    explicit RecordingFrame(StepLog& log, bool hasView = true) : log_(log), hasView_(hasView) {}
    bool HasView() override { return hasView_; }
    void CreateView(const std::string& title) override {
        log_.steps.push_back("CreateView " + title);
    }
    void SetSearchPaths(const std::vector<std::string>& paths) override {
        std::string joined;
        for (const auto& path : paths)
            joined += " " + path;
        log_.steps.push_back("SetSearchPaths" + joined);
    }
    void SetAnimationInterval(double seconds) override {
        log_.steps.push_back("SetAnimationInterval " + std::to_string(seconds));
    }
    void SetDesignResolution(float width, float height) override {
        log_.steps.push_back("SetDesignResolution " + std::to_string(int(width)) + "x" +
                             std::to_string(int(height)));
    }
    void SetContentScaleFactor(float factor) override {
        log_.steps.push_back("SetContentScaleFactor " + std::to_string(factor));
    }
    void StopAnimation() override { log_.steps.push_back("StopAnimation"); }
    void StartAnimation() override { log_.steps.push_back("StartAnimation"); }
    void PauseScheduler() override { log_.steps.push_back("PauseScheduler"); }
    void ResumeScheduler() override { log_.steps.push_back("ResumeScheduler"); }

private:
    StepLog& log_;
    bool hasView_;
};

// Records the callouts; the cool-time stamp goes through to the real manager so that its effect
// on the saved record can be checked.
class RecordingCallouts : public AppCallouts {
public:
    explicit RecordingCallouts(StepLog& log) : log_(log) {}
    void SaveLastPrevTime() override {
        log_.steps.push_back("SaveLastPrevTime");
        AppCallouts::SaveLastPrevTime();
    }
    void InsertUserData() override {
        // What the upload would see: the stored record must already be the saved one.
        log_.steps.push_back("InsertUserData TIME_FLAG=" + std::to_string(StoredTimeFlag("T_D")));
    }
    void HotTimePush() override { log_.steps.push_back("HotTimePush"); }
    void GetCurrentServerTime() override { log_.steps.push_back("GetCurrentServerTime"); }
    void SetAd() override { log_.steps.push_back("SetAd"); }
    void RunIntroScene() override { log_.steps.push_back("RunIntroScene"); }

    static int StoredTimeFlag(const std::string& key) {
        auto dic = GameData::getInstance()->LoadData(key);
        return GetIntFromDictionary("TIME_FLAG", dic.get());
    }

private:
    StepLog& log_;
};

class AppTest : public GameTest {
protected:
    static constexpr std::time_t kStart = kNow;

    // A new process: no record yet, the application about to launch.
    void SetUp() override {
        DropAllRecords();
        app_ = std::make_unique<GameApplication>();
        app_->SetFrame(std::make_unique<RecordingFrame>(log_));
        app_->SetCallouts(std::make_unique<RecordingCallouts>(log_));
    }
    void TearDown() override {
        app_.reset();
        SetPlayerOptions(nullptr);
        engine::Director::getInstance()->Reset();
        GameTest::TearDown();
    }

    // Stores `json` as the record `key`, as an older version of the game would have left it.
    static void StoreRaw(const std::string& key, const std::string& json) {
        auto dic = JsonConverter::getInstance()->dictionaryFrom(json);
        ASSERT_TRUE(dic) << json;
        GameData::getInstance()->SaveData(key, dic);
    }
    std::vector<std::string> AudioOps() const {
        std::vector<std::string> ops;
        for (const auto& call : audio_->Calls())
            ops.push_back(call.op);
        return ops;
    }

    TempStore& store_ = Storage();
    FakeHost* host_ = &Host();
    engine::HeadlessAudio* audio_ = &world_.Audio();
    StepLog log_;
    std::unique_ptr<GameApplication> app_;
};
