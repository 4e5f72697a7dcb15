#pragma once

// The screen a side mode draws over the play scene: the backdrop "Black_Bg.png" (tag 21, z-order
// 7000) and everything on it, the player's HP gauge and portrait, damage numbers and hits.
//
// Contract:
// - One stage at a time: Game::ReplaceBattleStage removes the previous one (the war map, a
//   battle, a dungeon) before it adds a new one.
// - Timers: every battle timer (countdowns, the attacks of gods, opponents and dungeon enemies,
//   the war clock) is an action on this node or on one of its children, so it stops while a
//   popup pauses the engine and dies with the stage when the stage is removed. Nothing of a mode
//   outlives its stage.
// - Port: the stage installs the BattleScreen port when it enters the scene and releases it when
//   it leaves, so the rules' HP redraw (the dungeon HP boost) reaches the stage on display.

#include <functional>
#include <string>

#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "logic/ScreenPorts.h"

class Game;

namespace battle {

// An animation time under the speed boost (s = 2 while "bGameDouble" is set).
double T(double seconds);
float SpeedFactor();

// A combat roll: uniform 1..1000 from a freshly seeded generator.
int Roll();
// A critical chance v hits on a roll of at most trunc(10 v) + 50.
bool IsCritical(double chance, int roll);
// An avoid chance v avoids on a roll of at most trunc(10 v).
bool IsAvoided(double chance, int roll);
double TreasureValue(const char* key);
int PlayerRace();
// "human", "elf", "demon" (1, 3, anything else elf) and the localized name of a race.
std::string RaceWord(int race);
std::string RaceName(int race);
std::string RaceIcon(int race);
std::string RaceBackground(int race);

// A gauge: the bar clipped by its mask, scaled horizontally from its left edge, and its text.
struct Gauge {
    engine::Ref<engine::Sprite> bar;
    engine::Ref<engine::Label> text;
    // The bar to max(value, 0) / maximum over `seconds`, the text "value / maximum".
    void Show(double value, double maximum, double seconds);
};

class BattleStage : public PortNode<engine::Node, BattleScreen, Ports::Battle> {
public:
    static constexpr int kTag = 21;
    static constexpr int kZ = 7000;
    static constexpr int kTagPortrait = 20;
    static constexpr int kTagBackground = 24;

    static engine::Ref<BattleStage> Create(Game& game);
    explicit BattleStage(Game& game) : game_(game) {}
    const char* Kind() const override { return "BattleStage"; }

    // A gauge at `at` (its left end) on `parent`.
    Gauge AddGauge(engine::Node* parent, engine::Vec2 at, const std::string& bar,
                   const std::string& mask, float textSize = 12, int z = 6);

    // The player's HP gauge (set by the mode that builds the stage) and the helpers shared by
    // the modes.
    Gauge myGauge;
    void UpdateMyHP() override;
    void DamageMeNum(double damage, bool critical);
    // The portrait jolts under a hit of `attackerRace`.
    void DamageMyAttackImg(int attackerRace);
    void MyImgAttackAni();
    // A number that floats up from `at` and fades.
    void FloatNumber(engine::Vec2 at, const std::string& text, engine::Color3 colour, float size);
    // The play scene's hit effect of `race` at `at`, on this stage.
    void HitEffect(int race, engine::Vec2 at);
    // A short red tint of `node` (0.1 s to red, 0.1 s held, 0.1 s back).
    static void RedTint(engine::Node* node);
    // A god or a dungeon enemy comes on screen: `image` (tag `tag`, z-order `z`) enters from the
    // right edge to its place left of the centre while it grows from 0.7 and fades in, then jolts
    // 20 points; an invisible copy over it (tag `flashTag`) is its attack flash. Its place.
    engine::Vec2 BringOnFoe(const std::string& image, int tag, int flashTag, int z);
    // The foe's attack flash: the copy fades in, grows to twice its size while it fades out, and
    // comes back to its size.
    void FlashFoe(int flashTag);
    // A timer of its own on a child node tagged `tag`: `step` every `seconds`, forever (until the
    // node's actions are stopped or the stage goes).
    void RepeatOn(int tag, double seconds, std::function<void()> step);
    // A timer on this stage: `step` after every `seconds` (times = 0: forever).
    void Every(double seconds, std::function<void()> step, unsigned times = 0);
    void After(double seconds, std::function<void()> step);

    Game& game() { return game_; }

private:
    Game& game_;
};

}  // namespace battle
