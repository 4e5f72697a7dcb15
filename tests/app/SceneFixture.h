/*
 * Gives scene tests a running application and the means to drive and inspect it. SetUp fills the
 * process-wide slots for clock, host, audio, random source and image sizes before it builds
 * GameApplication and loads the records; TearDown ends the scene first and then empties those
 * slots. Tests move time with Advance, look at the node tree through Find, FindImage and Shows,
 * and act through TapOn and TypeInto, which send touches through the Director instead of calling
 * the nodes' handlers.
 */
#pragma once

// The application's scenes on the headless engine: a fresh store, a host whose text lookups answer
// "<key>!" (so a test sees which text was asked for), recording audio, a fixed wall clock, the
// art sizes the scenes' buttons need to be touchable, and virtual time at the desktop's 60 Hz.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "app/Intro.h"
#include "app/Main.h"
#include "common/PlayerOptions.h"
#include "common/Settings.h"
#include "engine/Assets.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/EditBox.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/MessageBox.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/TreeDump.h"
#include "helpers/TempStore.h"
#include "host/FakeHost.h"
#include "host/Host.h"
#include "logic/GameHelper.h"
#include "logic/GameLogicManager.h"
#include "logic/StatManager.h"
#include "store/GameData.h"
#include "store/records/GameHelperData.h"
#include "store/records/GameLogicData.h"
#include "store/records/StatData.h"

class SceneTest : public ::testing::Test {
protected:
    static constexpr std::time_t kStart = 1767225600;  // 2026-01-01
    static constexpr double kTick = 1.0 / 60.0;

    void SetUp() override {
        engine::WallClock::Set(kStart);
        auto host = std::make_unique<FakeHost>();
        // The raw pointer is taken before ownership moves to the process-wide slot. It is good
        // until TearDown clears that slot; audio_ works the same way.
        host_ = host.get();
        // The key intro comes back as intro!, so a test that finds intro! on screen knows that the
        // text went through the host and under which key.
        host_->AnswerWith("getStringFromKey",
                          [](const std::vector<std::string>& args) { return args.at(0) + "!"; });
        // Encoding and decoding hand the text back unchanged, so a stored record stays plain JSON
        // that tests can search for a member.
        host_->Echo("Encode_data");
        host_->Echo("Decode_data");
        host_->Answer("GetISOCountry", "US");
        SetCurrentHost(std::move(host));
        auto audio = std::make_unique<engine::HeadlessAudio>();
        audio_ = audio.get();
        engine::SetCurrentAudio(std::move(audio));
        // A fixed seed, so random draws repeat from run to run.
        engine::SetProcessRandom(std::make_unique<engine::MersenneBits>(5));
        // The list of shown boxes outlives a test; without this, a check for exactly one box would
        // also count those of earlier tests.
        engine::ClearMessageBoxesShown();

        engine::ImageCatalog::Reset();
        for (const char* image : {"title_bg1.png", "title_bg2.png", "story_bg1.png",
                                  "story_bg1_Cover.png", "White_Bg.png", "Black_blank.png"}) {
            engine::ImageCatalog::Register(image, {394, 700});
        }
        engine::ImageCatalog::Register("button1_on.png", {150, 44});
        engine::ImageCatalog::Register("button1_off.png", {150, 44});
        engine::ImageCatalog::Register("nametab.png", {288, 28.5f});
        engine::ImageCatalog::Register("BOARD.png", {300, 320});
        engine::ImageCatalog::Register("Agree_Btn.png", {120, 40});
        engine::ImageCatalog::Register("lumen_btn.png", {120, 40});
        engine::ImageCatalog::Register("popup.png", {260, 180});
        engine::ImageCatalog::Register("button3_off.png", {100, 40});
        engine::ImageCatalog::Register("button3_off_t.png", {100, 40});
        engine::ImageCatalog::Register("Racetab.png", {350, 110});
        // Two pictures of equal size for each race: RACE_1.png and RACE_1-1.png up to RACE_3.png
        // and RACE_3-1.png.
        for (int race = 1; race <= 3; ++race) {
            const std::string n = std::to_string(race);
            engine::ImageCatalog::Register("RACE_" + n + ".png", {90, 120});
            engine::ImageCatalog::Register("RACE_" + n + "-1.png", {90, 120});
        }

        engine::Director::getInstance()->Reset();
        app_ = std::make_unique<GameApplication>();
        // The managers are process-wide: every test starts from this store's defaults.
        app_->InitSetting();
    }

    void TearDown() override {
        // The scene ends while the application, host and audio are still installed, so whatever
        // its nodes do on leaving still finds them. The application goes next, ahead of the
        // services it uses.
        engine::Director::getInstance()->End();
        engine::Director::getInstance()->Reset();
        app_.reset();
        Settings::getInstance().Clear();
        SetPlayerOptions(nullptr);
        engine::SetCurrentAudio(nullptr);
        SetCurrentHost(nullptr);
        engine::SetProcessRandom(nullptr);
        engine::ImageCatalog::Reset();
        engine::WallClock::Reset();
    }

    static GameHelperData* Player() { return GameHelper::getInstance()->GetData(); }
    static GameLogicData* Stage() { return GameLogicManager::getInstance()->GetData(); }
    static StatData* Stats() { return StatManager::getInstance()->GetData(); }
    static engine::Director* Director() { return engine::Director::getInstance(); }

    // A player who has chosen a name and a race.
    void MakeReturningPlayer() {
        // Both flags are needed: with nNameDone alone the title leads to the race selection
        // instead of the play scene. The save brings the store in line with memory.
        Player()->nNameDone = true;
        Player()->nCateDone = true;
        Player()->strUserName = "Alba";
        app_->SaveDataAll();
    }

    // Ticks `seconds` of virtual time at 60 Hz.
    void Advance(double seconds) {
        // Adding 0.5 rounds to the nearest tick: 2.5 s gives 150 ticks and kTick itself gives 1.
        // Plain truncation would lose a tick whenever the quotient falls a hair below a whole
        // number.
        const int ticks = static_cast<int>(seconds / kTick + 0.5);
        for (int i = 0; i < ticks; ++i) {
            Director()->Tick(kTick);
        }
    }

    engine::Node* Root() const { return Director()->RunningScene(); }
    std::string Dump() const { return Root() ? engine::DumpTree(*Root()) : "(no scene)"; }

    // The first node of the running scene whose kind is `kind` and whose tag is `tag`.
    engine::Node* Find(const std::string& kind, int tag) const {
        if (Root() == nullptr) {
            return nullptr;
        }
        // Nodes that are in the tree but not running are passed over. The answer is null without a
        // scene as well as without a match, so tests also use it to check that something is
        // absent.
        auto found = engine::FindInTree(*Root(), [&](engine::Node& node) {
            return node.Kind() == kind && node.Tag() == tag && node.IsRunning();
        });
        return found.empty() ? nullptr : found.front();
    }
    engine::Sprite* FindImage(const std::string& image) const {
        if (Root() == nullptr) {
            return nullptr;
        }
        auto found = engine::FindInTree(*Root(), [&](engine::Node& node) {
            auto* sprite = dynamic_cast<engine::Sprite*>(&node);
            // Compares the name the sprite was asked to show, not a loaded picture; title_text.png
            // can be found although SetUp registers no size for it.
            return sprite != nullptr && sprite->RequestedImage() == image;
        });
        return found.empty() ? nullptr : dynamic_cast<engine::Sprite*>(found.front());
    }
    bool Shows(const std::string& text) const {
        return Root() != nullptr && engine::FindText(*Root(), text) != nullptr;
    }

    // Taps the middle of `node` on the screen, as a finger would.
    void TapOn(engine::Node* node) {
        // A failed ASSERT leaves only this helper and the calling test runs on, so callers check
        // the effect of the tap themselves.
        ASSERT_NE(node, nullptr) << Dump();
        // World coordinates, because the tap is given in screen space and not relative to the
        // node's parent. A box starting at x 100 with width 120 is tapped at x 160.
        const engine::Rect box = node->WorldBoundingBox();
        Director()->Tap({box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2});
    }
    // The OK button of the title scene.
    engine::Node* OkButton() const {
        // Null while there is no title, while its OK menu has not been added yet, and while that
        // menu is empty; otherwise the menu's first item.
        Main* title = Main::Current();
        if (title == nullptr || title->GetChildByTag(Main::kTagOkMenu) == nullptr) {
            return nullptr;
        }
        const auto& items = title->GetChildByTag(Main::kTagOkMenu)->Children();
        return items.empty() ? nullptr : items.front().get();
    }
    engine::EditBox* Box(int tag) const {
        return dynamic_cast<engine::EditBox*>(Find("EditBox", tag));
    }
    // Clears the box, taps it and types `text`, then the return key.
    void TypeInto(int tag, const std::string& text) {
        engine::EditBox* box = Box(tag);
        ASSERT_NE(box, nullptr) << Dump();
        box->SetText("");
        TapOn(box);
        // Proves that the tap reached the box and opened it for typing; inserting text without
        // this check would hide a box that cannot be touched.
        ASSERT_TRUE(box->IsEditing());
        box->InsertText(text);
        box->EndEditing(true);
    }

    std::vector<std::string> Effects() const { return audio_->EffectsPlayed(); }
    std::string StoredRecord(const std::string& key) const {
        return GameData::getInstance()->GetDataStr(key);
    }

    // Constructed before SetUp and destroyed after TearDown, so the store is there for as long as
    // the application can save.
    TempStore store_;
    FakeHost* host_ = nullptr;
    engine::HeadlessAudio* audio_ = nullptr;
    std::unique_ptr<GameApplication> app_;
};
