#pragma once

// Shared set-up of the network client tests: settings pointing at loopback servers, a FakeHost
// (texts answer "<key>!", the save encoding is the identity), fresh loaded records in a temporary
// store, a running scene whose layer stands in for the play scene, recording ports for every
// screen and rule the replies reach, and the log captured.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/Settings.h"
#include "engine/Assets.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Http.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "engine/MessageBox.h"
#include "engine/Scene.h"
#include "helpers/GameFixture.h"
#include "helpers/PopupStage.h"
#include "helpers/TempStore.h"
#include "host/FakeHost.h"
#include "logic/CoolTimeManager.h"
#include "logic/GameHelper.h"
#include "logic/GameLogicManager.h"
#include "logic/ScreenPorts.h"
#include "logic/ShopManager.h"
#include "logic/SkillManager.h"
#include "logic/StatManager.h"
#include "logic/TreasureManager.h"
#include "net/ServerHelper.h"
#include "net/platform/MadLumenRest.h"
#include "services/ShopGrants.h"
#include "store/records/CoolTimeData.h"
#include "store/records/GameHelperData.h"
#include "store/records/GameLogicData.h"
#include "store/records/ShopData.h"
#include "store/records/SkillData.h"
#include "store/records/StatData.h"
#include "store/records/TreasureData.h"

// Every call the replies make to a screen, a side mode, the application or the shop, in order.
struct RecordingPorts : PlayScreen, TitleScreen, BattleModes, AppObject, ShopPurchases {
    std::vector<std::string> calls;
    engine::Node* layer = nullptr;

    engine::Node* PopupLayer() override { return layer; }
    void UpdateGold() override { calls.push_back("UpdateGold"); }
    void UpdateOrb() override { calls.push_back("UpdateOrb"); }
    void UpdateGem() override { calls.push_back("UpdateGem"); }

    void GetResultChkName(const std::string& body) override {
        calls.push_back("GetResultChkName " + body);
    }

    void MakeBattleEnemyFromServer(const std::string& text) override {
        calls.push_back("MakeBattleEnemyFromServer " + text);
    }
    void ReturnToGame() override { calls.push_back("ReturnToGame"); }
    void SetRaceWarTimeNDestroy(const std::string& text, bool fromStatus) override {
        calls.push_back("SetRaceWarTimeNDestroy " + text + (fromStatus ? " true" : " false"));
    }
    void MakeReMapForRaceWar() override { calls.push_back("MakeReMapForRaceWar"); }
    void InsertResultRaceWar() override { calls.push_back("InsertResultRaceWar"); }
    void MakeSetDataRaceWarResult(const std::string& text, bool fromButton) override {
        calls.push_back("MakeSetDataRaceWarResult " + text + (fromButton ? " true" : " false"));
    }

    std::string payload;        // what DataForClude gives
    bool acceptPayload = true;  // what LoadDataByCloud answers
    std::string DataForClude() override { return payload; }
    bool LoadDataByCloud(const std::string& text) override {
        calls.push_back("LoadDataByCloud " + text);
        return acceptPayload;
    }
    void InitSetting() override { calls.push_back("InitSetting"); }
    void RunIntroScene() override { calls.push_back("RunIntroScene"); }
    void RunTitleScene() override { calls.push_back("RunTitleScene"); }

    void BuyDoneAdBuff(int kind) override {
        calls.push_back("BuyDoneAdBuff " + std::to_string(kind));
    }
    void BuyDonePackage(int package) override {
        calls.push_back("BuyDonePackage " + std::to_string(package));
    }
};

class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* key :
             {"game_server_url", "platform_url", "platform_service", "platform_pass_phrase"}) {
            saved_.emplace_back(key, Settings::getInstance().Get(key));
            Settings::getInstance().Set(key, "");
        }
        auto host = std::make_unique<FakeHost>();
        host_ = host.get();
        host_->AnswerWith("getStringFromKey",
                          [](const std::vector<std::string>& args) { return args.at(0) + "!"; });
        host_->Echo("Encode_data");
        host_->Echo("Decode_data");
        SetCurrentHost(std::move(host));
        engine::SetCurrentAudio(nullptr);
        engine::ClearMessageBoxesShown();

        popup_stage::RegisterPopupImages();
        layer_ = popup_stage::RunSceneWithLayer(&scene_);
        ports_.layer = layer_.get();

        // Every record as a new install builds it, each manager's run-time state reset.
        GameTest::LoadAllRecords();
        ServerHelper::getInstance()->ResetForTesting();
        Lumen::MadLumenRest::ResetForTesting();

        battlePort_ = Ports::BattleRules().Install(ports_);
        appPort_ = Ports::App().Install(ports_);
        shopPort_ = Ports::Purchases().Install(ports_);

        engine::SetLogSink([](const std::string& line,
                              void* self) { static_cast<NetTest*>(self)->log_.push_back(line); },
                           this);
    }

    void TearDown() override {
        Finish();
        engine::SetLogSink(nullptr, nullptr);
        playPort_.Release();
        titlePort_.Release();
        battlePort_.Release();
        appPort_.Release();
        shopPort_.Release();
        Lumen::MadLumenRest::ResetForTesting();
        GameHelper::getInstance()->ResetTransient();
        engine::Director::getInstance()->Resume();
        engine::Director::getInstance()->Reset();
        engine::ImageCatalog::Reset();
        engine::WallClock::Reset();
        engine::SetCurrentAudio(nullptr);
        SetCurrentHost(nullptr);
        for (const auto& [key, value] : saved_) {
            Settings::getInstance().Set(key, value);
        }
    }

    // Runs the network until nothing is left in flight: each round waits for the HTTP client and
    // then delivers its completions as a Director tick would (a reply may send the next request).
    static void Finish(int rounds = 20) {
        for (int i = 0; i < rounds; ++i) {
            engine::HttpClient::getInstance().WaitIdle();
            engine::DrainMainThreadQueue();
        }
    }

    // Mailed purchases paid by the game's own grants instead of being recorded.
    void UseShopGrants() {
        shopPort_.Release();
        ShopGrants::getInstance();
    }

    // The play scene / the title scene is up.
    void ShowPlayScene() { playPort_ = Ports::Play().Install(ports_); }
    void ShowTitleScene() { titlePort_ = Ports::Title().Install(ports_); }

    bool LogHas(const std::string& line) const {
        for (const auto& entry : log_) {
            if (entry == line + "\n") {
                return true;
            }
        }
        return false;
    }

    // The texts of the popup now shown on the play layer (empty: none).
    std::vector<std::string> PopupTexts() const {
        std::vector<std::string> out;
        engine::Node* backdrop = layer_->GetChildByTag(POPUP_TAG_POPUP);
        if (backdrop != nullptr) {
            popup_stage::CollectLabelTexts(backdrop, out, /*visibleOnly=*/false);
        }
        return out;
    }

    static GameHelperData* Settings_() { return GameHelper::getInstance()->GetData(); }
    static StatData* Player() { return StatManager::getInstance()->GetData(); }
    static ShopData* Inbox() { return ShopManager::getInstance()->GetData(); }
    static ServerHelper* Server() { return ServerHelper::getInstance(); }

    TempStore store_;
    FakeHost* host_ = nullptr;
    RecordingPorts ports_;
    engine::Ref<engine::Scene> scene_;
    engine::Ref<engine::Layer> layer_;
    std::vector<std::string> log_;

private:
    std::vector<std::pair<std::string, std::string>> saved_;
    PortGuard<PlayScreen> playPort_;
    PortGuard<TitleScreen> titlePort_;
    PortGuard<BattleModes> battlePort_;
    PortGuard<AppObject> appPort_;
    PortGuard<ShopPurchases> shopPort_;
};
