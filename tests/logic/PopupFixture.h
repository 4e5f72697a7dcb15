#pragma once

// Shared set-up of the popup and player-service tests: a fresh game (helpers/GameFixture.h), a
// running scene with one layer installed as the play scene's, known image sizes, text lookups
// that answer "<key>!" (so a test sees that a text was looked up by its key), and recording
// ports for the play scene, the title scene, the server clients, the application and the ads.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Settings.h"
#include "engine/Assets.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "helpers/GameFixture.h"
#include "helpers/PopupStage.h"
#include "host/FakeHost.h"
#include "logic/GameHelper.h"
#include "logic/GameLogicManager.h"
#include "logic/ScreenPorts.h"
#include "logic/ShopManager.h"
#include "logic/StatManager.h"
#include "store/records/GameHelperData.h"
#include "store/records/GameLogicData.h"
#include "store/records/ShopData.h"
#include "store/records/StatData.h"

// Records every call the dialogs and services make through the ports.
struct RecordingPorts : PlayScreen, TitleScreen, ServerClient, AppObject, AdDisplay {
    std::vector<std::string> calls;
    engine::Node* layer = nullptr;
    engine::Node* PopupLayer() override { return layer; }
    void ShowOption() override { calls.push_back("ShowOption"); }
    void UpdateGem() override { calls.push_back("UpdateGem"); }
    void Restart() override { calls.push_back("Restart"); }
    void GetDataFromServerF() override { calls.push_back("GetDataFromServerF"); }
    void DeleteTempIdData() override { calls.push_back("DeleteTempIdData"); }
    void SetDataToLumen(bool flag) override {
        calls.push_back(std::string("SetDataToLumen ") + (flag ? "true" : "false"));
    }
    void GetDataFromLumen(bool flag) override {
        calls.push_back(std::string("GetDataFromLumen ") + (flag ? "true" : "false"));
    }
    void SaveDataAll() override { calls.push_back("SaveDataAll"); }
    void HideBannerAd() override { calls.push_back("HideBannerAd"); }
    void ShowBannerAd() override { calls.push_back("ShowBannerAd"); }
    void ShowMiddleAd(int placement) override {
        calls.push_back("ShowMiddleAd " + std::to_string(placement));
    }
    void HideMiddleAd() override { calls.push_back("HideMiddleAd"); }
};

class PopupTest : public GameTest {
protected:
    static constexpr engine::Size kBoard = popup_stage::kBoard;
    static constexpr engine::Size kButton = popup_stage::kButton;
    static constexpr engine::Size kToastBoard{330, 100};

    void SetUp() override {
        GameTest::SetUp();
        host_->AnswerWith("getStringFromKey",
                          [](const std::vector<std::string>& args) { return args.at(0) + "!"; });

        popup_stage::RegisterPopupImages();
        engine::ImageCatalog::Register("Warning_bg.png", kToastBoard);
        layer_ = popup_stage::RunSceneWithLayer(&scene_);

        ports_.layer = layer_.get();
        playPort_ = Ports::Play().Install(ports_);
        serverPort_ = Ports::Server().Install(ports_);
        appPort_ = Ports::App().Install(ports_);
        adsPort_ = Ports::Ads().Install(ports_);
    }

    void TearDown() override {
        playPort_.Release();
        titlePort_.Release();
        serverPort_.Release();
        appPort_.Release();
        adsPort_.Release();
        engine::Director::getInstance()->Reset();
        engine::ImageCatalog::Reset();
        GameTest::TearDown();
    }

    static GameHelper* Helper() { return GameHelper::getInstance(); }
    static GameHelperData* Settings() { return GameHelper::getInstance()->GetData(); }
    static engine::Director* Director() { return engine::Director::getInstance(); }
    static StatData* Player() { return StatManager::getInstance()->GetData(); }
    static ShopData* Inbox() { return ShopManager::getInstance()->GetData(); }
    std::vector<std::string> EffectsPlayed() const { return Effects(); }

    // The board of the popup shown on `parent` under `tag`.
    static engine::Sprite* Board(engine::Node* parent, int tag = POPUP_TAG_POPUP) {
        engine::Node* backdrop = parent->GetChildByTag(tag);
        if (backdrop == nullptr) {
            return nullptr;
        }
        for (const auto& child : backdrop->Children()) {
            if (auto* sprite = dynamic_cast<engine::Sprite*>(child.get())) {
                if (sprite->ImageName() == "popup.png") {
                    return sprite;
                }
            }
        }
        return nullptr;
    }

    // The popup's buttons, left to right.
    static std::vector<engine::MenuItemImage*> Buttons(engine::Node* board) {
        std::vector<engine::MenuItemImage*> out;
        for (const auto& child : board->Children()) {
            if (auto* menu = dynamic_cast<engine::Menu*>(child.get())) {
                for (const auto& item : menu->Children()) {
                    if (auto* button = dynamic_cast<engine::MenuItemImage*>(item.get())) {
                        out.push_back(button);
                    }
                }
            }
        }
        return out;
    }

    // Every text the player sees under `node`, in drawing order.
    static std::vector<std::string> VisibleTexts(const engine::Node* node) {
        std::vector<std::string> out;
        popup_stage::CollectLabelTexts(node, out, /*visibleOnly=*/true);
        return out;
    }

    // A tap in the middle of a node, in screen points.
    static void TapOn(const engine::Node* node) {
        engine::Rect box = node->WorldBoundingBox();
        Director()->Tap({box.MidX(), box.MidY()});
    }

    FakeHost* host_ = &Host();
    // The play scene goes (the layer stays on screen, no longer the play scene's).
    void LeavePlayScene() { playPort_.Release(); }
    // The title scene is up.
    void ShowTitleScene() { titlePort_ = Ports::Title().Install(ports_); }

    RecordingPorts ports_;
    PortGuard<PlayScreen> playPort_;
    PortGuard<TitleScreen> titlePort_;
    PortGuard<ServerClient> serverPort_;
    PortGuard<AppObject> appPort_;
    PortGuard<AdDisplay> adsPort_;
    engine::Ref<engine::Scene> scene_;
    engine::Ref<engine::Layer> layer_;
};
