#pragma once

// The game as a player sees it, in the desktop window under Xvfb: the real pictures and string
// files of assets/, the desktop host in one language, a fresh store, virtual time at 60 Hz, and
// what it takes to read a frame back: every label on top, where its text lies on the screen, and
// the pixels behind it.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "common/PlayerOptions.h"
#include "common/Settings.h"
#include "engine/Assets.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/MessageBox.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/TreeDump.h"
#include "engine/sdl/DesktopWindow.h"
#include "helpers/RealmtapServerProcess.h"
#include "helpers/TempStore.h"
#include "host/DesktopHost.h"
#include "host/Host.h"

namespace look {

// A label's text as it lies on the screen, in design points (origin bottom left).
struct PlacedLabel {
    engine::Label* label = nullptr;
    engine::Rect text;  // the laid-out text, less what its scroll list scrolls out of sight
    engine::Rect box;   // what it sits in: its dimensions, its picture, or the screen
    std::string boxName;
    engine::Rect window;  // what is drawn of it: its list's window or clip, or the screen
    std::string windowName;
    float points = 0;  // the size its glyphs are drawn at, in points
    std::uint8_t opacity = 255;
    size_t drawn = 0;       // its place in the frame's draw order
    engine::Rect board;     // the picture it lies on (its own text when none)
    size_t boardDrawn = 0;  // the picture's place in the draw order (its own when none)
};

// A button as it lies on the screen: the part of its picture its list's window shows.
struct PlacedButton {
    engine::MenuItem* item = nullptr;
    engine::Rect box;
    std::string name;
    size_t drawn = 0;
};

class LookTest : public ::testing::Test {
protected:
    static constexpr std::time_t kStart = 1767225600;  // 2026-01-01
    static constexpr double kTick = 1.0 / 60.0;
    static constexpr float kScreenW = 394, kScreenH = 700;

    void SetUp() override {}
    // Everything for a run in `language`; called by each test (the table runs several).
    void Begin(const std::string& language);
    void End();
    void TearDown() override { End(); }

    void Advance(double seconds) {
        const int ticks = static_cast<int>(seconds / kTick + 0.5);
        for (int i = 0; i < ticks; ++i) {
            engine::Director::getInstance()->Tick(kTick);
        }
    }
    engine::Node* Root() const { return engine::Director::getInstance()->RunningScene(); }
    std::string Dump() const { return Root() ? engine::DumpTree(*Root()) : "(no scene)"; }
    void TapOn(engine::Node* node) {
        ASSERT_NE(node, nullptr) << Dump();
        const engine::Rect box = node->WorldBoundingBox();
        engine::Director::getInstance()->Tap({box.MidX(), box.MidY()});
    }
    // The first button showing `image`, or nullptr.
    engine::MenuItem* ButtonWithImage(const std::string& image) const;
    // The first shown button tagged `tag` under `root` (the scene when null), or nullptr.
    engine::MenuItem* ButtonTagged(int tag, engine::Node* root = nullptr) const;

    // The reference server on loopback (wars started and ended by Admin, the opponents it hands
    // out seeded), the game pointed at it. Started by the first call of a run and stopped by End:
    // only the screens that show its replies (the battle modes) wait for it.
    testing_helpers::RealmtapServerProcess& Server();
    void Admin(const std::vector<std::string>& command);
    // Every request sent so far answered and its reply handled, a tick of play after each.
    void Settle();

    // Renders the frame and keeps its pixels (one per point).
    void Capture();
    // Renders the frame without any label (what lies behind the texts).
    void CaptureBehindLabels();
    bool SaveCapture(const std::string& path) const;
    // The labels drawn on top: visible, not wholly transparent, not behind a popup's dimmer,
    // not scrolled out of their list's window.
    std::vector<PlacedLabel> LabelsOnTop() const;
    // The buttons drawn on top, as LabelsOnTop (transparent holders left out).
    std::vector<PlacedButton> ButtonsOnTop() const;
    // For each one-line text of `labels` that a picture drawn after it hides in part (a list's
    // row over the row above, an amount's frame over its caption), the picture: where it lies
    // over the text, the frame shows nothing of the text. Read from the two captures.
    std::vector<std::pair<const PlacedLabel*, std::string>> HiddenInPart(
        const std::vector<PlacedLabel>& labels);
    // True when the frame shows something of the label (hiding it changes a pixel of its text).
    bool IsSeen(const PlacedLabel& placed);
    // The luminance contrast (1..21) of `label` against what the frame shows behind its text
    // (a dimmed label's glyphs blended into it as the window blends them).
    double Contrast(const PlacedLabel& placed) const;

    std::unique_ptr<TempStore> store_;                                // a fresh one for each Begin
    std::unique_ptr<testing_helpers::RealmtapServerProcess> server_;  // a run's own, when asked
    std::unique_ptr<engine::sdl::DesktopWindow> window_;
    std::unique_ptr<GameApplication> app_;
    SDL_Surface* frame_ = nullptr;
    SDL_Surface* behind_ = nullptr;
    bool begun_ = false;
};

}  // namespace look
