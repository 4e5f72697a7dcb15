#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/Label.h"

struct _TTF_Font;
struct SDL_Surface;

namespace engine::sdl {

// The fonts of the desktop window (SDL2_ttf). A label names a font file ("fonts/x.ttf", looked for
// under the asset folder) or a system font ("Thonburi", the game's default); anything that is not
// a readable file is drawn in DejaVu Sans. Glyphs the chosen font lacks (Korean, Japanese and
// Chinese texts) come from Noto Sans CJK, run by run, so a line mixing scripts draws whole.
//
// Fonts are opened once per file, pixel size and outline width and kept.
class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // Starts SDL2_ttf and finds the two fonts; false (with the reason) when DejaVu Sans is missing.
    bool Open(std::string* error);
    bool HasCjkFallback() const { return !cjkPath_.empty(); }

    // One line of text in white on transparent (ARGB). With `outline` > 0 the glyphs are grown by
    // that many pixels on every side: the outline, drawn behind the plain line by the caller.
    // nullptr for an empty line. The caller frees the surface.
    SDL_Surface* RenderLine(const std::string& line, const std::string& font, int pixelSize,
                            int outline = 0);
    int LineWidth(const std::string& line, const std::string& font, int pixelSize);
    int LineSkip(const std::string& font, int pixelSize);

    // The file a font name resolves to.
    std::string PathOf(const std::string& font) const;

private:
    struct Run {
        _TTF_Font* font;
        std::string text;
    };
    _TTF_Font* Font(const std::string& path, int pixelSize, int outline);
    std::vector<Run> Runs(const std::string& line, const std::string& font, int pixelSize,
                          int outline);

    std::string primaryPath_;
    std::string cjkPath_;
    bool started_ = false;
    std::map<std::tuple<std::string, int, int>, _TTF_Font*> fonts_;
};

// Text widths measured with the real fonts, so labels wrap where the window draws them.
class FontTextMetrics : public TextMetrics {
public:
    explicit FontTextMetrics(FontLibrary& fonts) : fonts_(fonts) {}
    float LineWidth(const std::string& line, const std::string& font, float size) const override;
    float LineHeight(const std::string& font, float size) const override;

private:
    // Measured at the art's resolution (two pixels per point) and scaled back.
    static constexpr float kMeasureScale = 2.0f;
    FontLibrary& fonts_;
};

}  // namespace engine::sdl
