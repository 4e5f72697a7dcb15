#pragma once

// The play scene with what its overlays need on top of the play-scene set-up: sizes for the
// images of the right-edge column and the options popup, the player's own options (music,
// effects, language) read from the settings record as the application reads them, and finders
// for the column's buttons and the options board.

#include <memory>
#include <string>

#include "PlaySceneFixture.h"
#include "common/PlayerOptions.h"
#include "engine/EditBox.h"
#include "scene/BoostColumnView.h"
#include "scene/OptionsPopup.h"

// Music, effects and language from GameHelper's settings record, as the application has them.
struct SettingsRecordOptions : PlayerOptions {
    bool MusicOn() override { return Record() == nullptr || Record()->bSound; }
    bool EffectsOn() override { return Record() == nullptr || Record()->bEffect; }
    bool NotificationsOff() override { return Record() != nullptr && Record()->bPush; }
    std::string LanguageInUse() override { return GameHelper::getInstance()->GetLanguage(); }
    static GameHelperData* Record() { return GameHelper::getInstance()->GetData(); }
};

class PlayOverlayTest : public PlaySceneTest {
protected:
    static constexpr engine::Size kBoostButton{56, 24};

    void SetUp() override {
        PlaySceneTest::SetUp();
        for (const char* image :
             {"option.png", "Achievements.png", "google.png", "castle_button.png"}) {
            engine::ImageCatalog::Register(image, {30, 26});
        }
        engine::ImageCatalog::Register("Videoads.png", kBoostButton);
        engine::ImageCatalog::Register("Videoads_t.png", kBoostButton);
        for (const char* image : {"button4_on.png", "button4_off.png", "button4_off_t.png"}) {
            engine::ImageCatalog::Register(image, {50, 24});
        }
        engine::ImageCatalog::Register("button3_off.png", {100, 30});
        engine::ImageCatalog::Register("button3_off_t.png", {100, 30});
        engine::ImageCatalog::Register("button3_on.png", {100, 30});
        engine::ImageCatalog::Register("exit.png", {24, 24});
        engine::ImageCatalog::Register("Achievements_slot.png", {260, 30});
        engine::ImageCatalog::Register("coupon_slot.png", {191, 26});
        engine::ImageCatalog::Register("fb.png", {16, 16});
        SetPlayerOptions(std::make_unique<SettingsRecordOptions>());
    }

    void TearDown() override {
        SetPlayerOptions(nullptr);
        PlaySceneTest::TearDown();
    }

    static BoostColumnView* Column() {
        return dynamic_cast<BoostColumnView*>(Game()->GetChildByTag(::Game::kTagBoostColumn));
    }
    // A service button of the column by its tag (BoostColumnView::kTagOption ...).
    static engine::MenuItem* ColumnButton(int tag) {
        return FindItem(Column()->ServiceHolder(), tag);
    }
    static OptionsPopup& Options() { return Game()->Options(); }
    // The button tagged `tag` on the options board, or nullptr.
    static engine::MenuItem* OptionButton(int tag) {
        return FindItem(Options().OptionsBoard(), tag);
    }
    static engine::MenuItem* LanguageButton(LAN_TYPE type) {
        return FindItem(Options().LanguageBoard(), type);
    }
    static engine::MenuItem* FindItem(engine::Node* root, int tag) {
        if (root == nullptr) {
            return nullptr;
        }
        for (engine::Node* node : engine::FindInTree(*root, [tag](engine::Node& n) {
                 return n.Tag() == tag && dynamic_cast<engine::MenuItem*>(&n) != nullptr;
             })) {
            return static_cast<engine::MenuItem*>(node);
        }
        return nullptr;
    }
    // The image a button shows now.
    static std::string ImageOf(engine::MenuItem* item) {
        auto* image = dynamic_cast<engine::MenuItemImage*>(item);
        return image != nullptr && image->ShownImage() != nullptr
                   ? image->ShownImage()->RequestedImage()
                   : std::string();
    }
    // The text of the first label inside `node`.
    static std::string CaptionOf(engine::Node* node) {
        if (node == nullptr) {
            return {};
        }
        for (engine::Node* found : engine::FindInTree(*node, [](engine::Node& n) {
                 return dynamic_cast<engine::Label*>(&n) != nullptr;
             })) {
            return static_cast<engine::Label*>(found)->String();
        }
        return {};
    }
    static engine::HeadlessAudio& Audio() {
        return dynamic_cast<engine::HeadlessAudio&>(engine::CurrentAudio());
    }
    // The options, opened from the column's button and settled (the engine paused 0.1 s later).
    static void OpenOptions() {
        TapOn(ColumnButton(BoostColumnView::kTagOption));
        Advance(0.2);
    }
};
