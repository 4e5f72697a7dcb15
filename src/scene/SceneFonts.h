#pragma once

#include <string>

// The label fonts of the language in use and its font size nudge ("font_adjust"), read from the
// host once per play scene. These texts change only with the language, and a language change
// rebuilds the scene, so they cannot go stale while the scene that keeps them lives; a damage
// number then makes its label without four host look-ups (each of which also asks for the
// language in use).
class SceneFonts {
public:
    const std::string& TextFont();
    const std::string& NumberFont();
    // QuillCommon::GetFontSize with the nudge read once.
    float FontSize(float size);

    // The fonts of the play scene that is up, or nullptr while none is (labels made then read
    // the host each time).
    static SceneFonts* OfPlayScene();

private:
    void Read();

    bool read_ = false;
    std::string text_;
    std::string number_;
    float adjust_ = 0;
};
