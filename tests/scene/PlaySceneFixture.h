#pragma once

// The play scene on the headless engine, on the shared fresh game (helpers/GameFixture.h): the
// records of a new install, a FakeHost whose text lookups answer "<key>!" (so a test sees which
// text was asked for), recording audio, scripted combat rolls, virtual time at the desktop's 60
// ticks a second, and taps in design points.
//
//   Rolls({50})    -> the next combat roll (1..1000) is 50; an unscripted roll is 1000, which
//                     triggers nothing (no critical, no dodge, no bonus, no revival)
//   Start()        -> the play scene, built and running; Game() is its layer
//   Advance(2.5)   -> 150 ticks
//   TapAt(200, 400), Back()

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "common/QuillCommon.h"
#include "engine/Assets.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/TreeDump.h"
#include "helpers/GameFixture.h"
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
#include "net/ServerHelper.h"
#include "scene/Game.h"
#include "services/AdManager.h"
#include "store/records/AdData.h"
#include "store/records/CoolTimeData.h"
#include "store/records/GameHelperData.h"
#include "store/records/GameLogicData.h"
#include "store/records/QuestData.h"
#include "store/records/ShopData.h"
#include "store/records/SkillData.h"
#include "store/records/StatData.h"
#include "store/records/TreasureData.h"

// Counts what the scene asks of the application and the platform client.
struct RecordingPlatform : AppObject, ServerClient {
    int saves = 0;
    int uploads = 0;
    void SaveDataAll() override { ++saves; }
    void SetDataToLumen(bool) override { ++uploads; }
};

class PlaySceneTest : public GameTest {
protected:
    static constexpr double kTick = 1.0 / 60.0;

    void SetUp() override {
        GameTest::SetUp();
        host_ = &Host();
        Host().AnswerWith("getStringFromKey",
                          [](const std::vector<std::string>& args) { return args.at(0) + "!"; });
        engine::Director::getInstance()->Reset();
        // Images the tests tap need a size; everything else may stay missing (drawn blank).
        engine::ImageCatalog::Reset();
        for (const char* image :
             {"button2_on.png", "button2_off.png", "button3_on.png", "button3_off.png",
              "button3_on_t.png", "button3_off_t.png", "Bottom_tap_1.png", "Bottom_tap_2.png",
              "Bottom_tap_3.png", "Bottom_tap_4.png", "Bottom_tap_5.png", "Bottom_tap_blank.png",
              "level_hot.png", "middle_hide_btn.png", "help_button.png", "blank_chr.png",
              "exit.png"}) {
            engine::ImageCatalog::Register(image, {60, 30});
        }
        engine::ImageCatalog::Register("popup.png", {260, 180});
        engine::ImageCatalog::Register("popup_2.png", {300, 340});
        engine::ImageCatalog::Register("Black_blank.png", {394, 700});
        AdManager::getInstance()->ReplaceData(std::make_unique<AdData>());
        AdManager::getInstance()->ResetTransient();

        // The platform client installs itself as the server port when first used; the recorder
        // installed after it is the one the scene reaches.
        ServerHelper::getInstance();
        serverPort_ = Ports::Server().Install(platform_);

        // A scene draws hundreds of values in a minute of play (combat rolls, voices, positions),
        // so instead of the world's exact scripts: combat rolls come from Rolls() here and are
        // 1000 when unscripted, which triggers nothing (no critical, no dodge, no bonus, no
        // revival); cosmetic draws (positions, jolts, enemy ids behind the first) take their
        // lowest value.
        engine::SetProcessRandom(std::make_unique<engine::ScriptedBits>(std::vector<uint32_t>{}));
        engine::SetFreshRandomFactory([this] {
            int roll = 1000;
            if (!rolls_.empty()) {
                roll = rolls_.front();
                rolls_.pop_front();
            }
            return std::make_unique<engine::ScriptedBits>(
                std::vector<std::uint32_t>{engine::RawForUniform(roll, 1, 1000)});
        });
    }

    void TearDown() override {
        engine::Director::getInstance()->Reset();
        engine::ImageCatalog::Reset();
        GameTest::TearDown();
    }

    // The play scene, built and running, with its first enemy ready to be hit.
    void Start() {
        engine::Director::getInstance()->RunWithScene(::Game::createScene());
        Advance(0.2);
    }

    static ::Game* Game() { return ::Game::Current(); }

    static void Advance(double seconds) {
        const int ticks = static_cast<int>(std::lround(seconds / kTick));
        for (int i = 0; i < ticks; ++i) {
            engine::Director::getInstance()->Tick(kTick);
        }
    }

    static void TapAt(float x, float y) { engine::Director::getInstance()->Tap({x, y}); }
    static void Back() { engine::Director::getInstance()->KeyReleased(engine::KeyCode::Back); }
    static void TapOn(const engine::Node* node) {
        const engine::Rect box = node->WorldBoundingBox();
        TapAt(box.MidX(), box.MidY());
    }

    void Rolls(std::initializer_list<int> rolls) { rolls_.insert(rolls_.end(), rolls); }

    static std::string Dump() {
        return engine::DumpTree(*engine::Director::getInstance()->RunningScene());
    }

    // Sprites of the running scene that show (or asked for) `image`.
    static std::vector<engine::Sprite*> SpritesOf(const std::string& image) {
        std::vector<engine::Sprite*> out;
        for (engine::Node* node : engine::FindInTree(
                 *engine::Director::getInstance()->RunningScene(), [&](engine::Node& n) {
                     auto* sprite = dynamic_cast<engine::Sprite*>(&n);
                     return sprite != nullptr &&
                            (sprite->RequestedImage() == image || sprite->ImageName() == image);
                 })) {
            out.push_back(static_cast<engine::Sprite*>(node));
        }
        return out;
    }

    // The label showing exactly `text`, or nullptr.
    static engine::Label* LabelWith(const std::string& text) {
        return dynamic_cast<engine::Label*>(
            engine::FindText(*engine::Director::getInstance()->RunningScene(), text));
    }

    // The button whose caption reads `caption` (a label inside a menu item), or nullptr.
    static engine::MenuItem* ButtonWith(const std::string& caption) {
        engine::Label* label = LabelWith(caption);
        for (engine::Node* n = label; n != nullptr; n = n->Parent()) {
            if (auto* item = dynamic_cast<engine::MenuItem*>(n)) {
                return item;
            }
        }
        return nullptr;
    }

    // The button under `root` whose caption reads `caption`, or nullptr.
    static engine::MenuItem* ButtonIn(engine::Node* root, const std::string& caption) {
        if (root == nullptr) {
            return nullptr;
        }
        for (engine::Node* n = engine::FindText(*root, caption); n != nullptr; n = n->Parent()) {
            if (auto* item = dynamic_cast<engine::MenuItem*>(n)) {
                return item;
            }
        }
        return nullptr;
    }
    // The topmost popup panel on the play layer (the last node tagged 6), or nullptr.
    static engine::Node* TopPopup() {
        const auto popups = Game()->GetChildrenByTag(POPUP_TAG_POPUP);
        return popups.empty() ? nullptr : popups.back();
    }

    // The notice or choice popup on the play layer shows `text`.
    static bool PopupShows(const std::string& text) {
        for (engine::Node* popup : Game()->GetChildrenByTag(POPUP_TAG_POPUP)) {
            if (engine::FindText(*popup, text) != nullptr) {
                return true;
            }
        }
        return false;
    }
    static bool ToastShows(const std::string& text) {
        engine::Node* toast = Game()->GetChildByTag(POPUP_TAG_TOAST);
        return toast != nullptr && engine::FindText(*toast, text) != nullptr;
    }

    int Played(const std::string& effect) const {
        const auto effects = Effects();
        return static_cast<int>(std::count(effects.begin(), effects.end(), effect));
    }

    static GameLogicManager* Logic() { return GameLogicManager::getInstance(); }
    static StatManager* Stats() { return StatManager::getInstance(); }
    static StatData* Player() { return StatManager::getInstance()->GetData(); }
    static GameHelperData* Settings() { return GameHelper::getInstance()->GetData(); }
    static GameHelper* Helper() { return GameHelper::getInstance(); }
    static double EnemyHP() { return GameLogicManager::getInstance()->GetNowEnemyHPNow(); }

    FakeHost* host_ = nullptr;  // the world's host
    RecordingPlatform platform_;
    PortGuard<AppObject> appPort_ = Ports::App().Install(platform_);
    PortGuard<ServerClient> serverPort_;
    std::deque<int> rolls_;
};
