/*
 * Fetches the two label fonts and the size adjustment on first use and keeps them, since every
 * getter calls Read first and Read returns at once after its first run.
 */
#include "scene/SceneFonts.h"

#include "common/QuillCommon.h"
#include "scene/Game.h"

void SceneFonts::Read() {
    if (read_) {
        return;
    }
    QuillCommon* common = QuillCommon::getInstance();
    text_ = common->GetFont();
    number_ = common->GetFontForNumber();
    adjust_ = common->GetFontAdjust();
    read_ = true;
}

const std::string& SceneFonts::TextFont() {
    Read();
    return text_;
}

const std::string& SceneFonts::NumberFont() {
    Read();
    return number_;
}

float SceneFonts::FontSize(float size) {
    Read();
    return QuillCommon::ScaleFontSize(size, adjust_);
}

// The result points into the Game object, so it must not be kept beyond that scene.
SceneFonts* SceneFonts::OfPlayScene() {
    Game* game = Game::Current();
    return game != nullptr ? &game->Fonts() : nullptr;
}
