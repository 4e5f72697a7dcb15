#pragma once

// Small helpers shared by the play scene's files: the records it reads, its texts, sounds and
// labels. Internal to src/scene.

#include <bit>
#include <cstdint>
#include <string>

#include "common/QuillCommon.h"
#include "engine/Label.h"
#include "logic/GameHelper.h"
#include "logic/GameLogicManager.h"
#include "logic/StatManager.h"
#include "scene/SceneFonts.h"
#include "store/records/GameHelperData.h"
#include "store/records/GameLogicData.h"
#include "store/records/StatData.h"

namespace game_scene {

inline StatData* Player() {
    return StatManager::getInstance()->GetData();
}
inline GameLogicData* Stage() {
    return GameLogicManager::getInstance()->GetData();
}
inline GameHelperData* Settings() {
    return GameHelper::getInstance()->GetData();
}
inline GameLogicManager* Logic() {
    return GameLogicManager::getInstance();
}
inline GameHelper* Helper() {
    return GameHelper::getInstance();
}

// The localized text of `key`; `fallback` when the host has none.
inline std::string Text(const std::string& key, const std::string& fallback) {
    return QuillCommon::getInstance()->GetTextOrFallback(key, fallback);
}

inline void Effect(const std::string& file) {
    QuillCommon::getInstance()->PlayEffect(file);
}

// A label in the game's text font at a size scaled for the screen (the play scene's fonts while
// it is up).
inline engine::Ref<engine::Label> TextLabel(const std::string& text, float size) {
    if (SceneFonts* fonts = SceneFonts::OfPlayScene()) {
        return engine::Label::Create(text, fonts->TextFont(), fonts->FontSize(size));
    }
    QuillCommon* common = QuillCommon::getInstance();
    return engine::Label::Create(text, common->GetFont(), common->GetFontSize(size));
}

// The ink of text printed on the cream popup boards: white text there reads at about 1.2:1.
inline constexpr engine::Color3 kBoardInk{70, 44, 28};

// A text label on a cream board.
inline engine::Ref<engine::Label> BoardLabel(const std::string& text, float size) {
    engine::Ref<engine::Label> label = TextLabel(text, size);
    label->SetTextColor(kBoardInk);
    return label;
}

// A text label with a thin black outline, for white text that crosses a light board.
inline engine::Ref<engine::Label> OutlinedLabel(const std::string& text, float size) {
    engine::Ref<engine::Label> label = TextLabel(text, size);
    label->EnableOutline(engine::kBlack, 1);
    return label;
}

// A label in the number font.
inline engine::Ref<engine::Label> NumberLabel(const std::string& text, float size) {
    if (SceneFonts* fonts = SceneFonts::OfPlayScene()) {
        return engine::Label::Create(text, fonts->NumberFont(), fonts->FontSize(size));
    }
    QuillCommon* common = QuillCommon::getInstance();
    return engine::Label::Create(text, common->GetFontForNumber(), common->GetFontSize(size));
}

inline std::string Notation(double value) {
    return QuillCommon::TransNumberPostfix(value);
}

// A side mode (group or friend battle, race war and its result board, dungeon) runs: normal play
// is suspended, the play scene's own handlers return without acting and the modes' hooks take
// the taps.
inline bool BattleModeRuns() {
    return GameLogicManager::getInstance()->battleMode;
}

// The strike moves kept in the play scene's action pool, keyed by what their trees depend on:
// the move, the pace of the speed boost, and the move's own variant.
enum class StrikeMove : std::uint16_t { Squash, Bump, Jolt };
inline std::uint64_t StrikeMoveKey(StrikeMove move, float pace, int variant) {
    return std::uint64_t{static_cast<std::uint16_t>(move)} << 48 |
           std::uint64_t{std::bit_cast<std::uint32_t>(pace)} << 16 |
           static_cast<std::uint16_t>(variant);
}

}  // namespace game_scene
