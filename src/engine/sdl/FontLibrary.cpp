/*
 * Finds font files, measures lines of text and draws them as white ARGB surfaces with SDL2_ttf. A
 * font name goes through PathOf to a file, through Font to an opened handle, and through Runs to
 * stretches that each use a single font; LineWidth and RenderLine both build on those runs, so a
 * line is split the same way when measured and when drawn. Open must succeed first, because the
 * path it finds for the primary font is what PathOf and Font fall back on. FontTextMetrics puts
 * the same measurements in design points for label layout.
 */
#include "engine/sdl/FontLibrary.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/Utf8.h"

namespace engine::sdl {
namespace {

// Where Debian's fonts-dejavu-core and fonts-noto-cjk put them.
const char* const kPrimaryCandidates[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};
// Tried in order and the first file present wins, so Medium is used only where Regular is absent.
const char* const kCjkCandidates[] = {
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Medium.ttc",
};

// stat follows symbolic links, so a link to a font file counts while a directory does not.
bool IsFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Every part is white: where two overlap, the pixel keeps the larger coverage.
void MergeCoverage(SDL_Surface* part, SDL_Surface* out, int left, int top) {
    SDL_LockSurface(part);
    SDL_LockSurface(out);
    // A negative offset skips the rows of the part that lie above the target: top = -3 starts at
    // row 3. Columns are clipped the same way, so no write falls outside either surface.
    for (int y = std::max(0, -top); y < part->h && top + y < out->h; ++y) {
        const auto* from = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(part->pixels) +
                                                           y * part->pitch);
        auto* to =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + (top + y) * out->pitch);
        for (int x = std::max(0, -left); x < part->w && left + x < out->w; ++x) {
            const Uint32 a = from[x] >> 24;
            // Taking the larger alpha, not a blend or a sum, makes the result independent of the
            // order of the parts: 120 over 200 stays 200, and an outline's ring cannot wipe out
            // the neighbour it overlaps.
            if (a > (to[left + x] >> 24)) {
                to[left + x] = (a << 24) | 0xFFFFFF;
            }
        }
    }
    SDL_UnlockSurface(out);
    SDL_UnlockSurface(part);
}

bool EndsWith(const std::string& text, const char* suffix) {
    size_t n = std::char_traits<char>::length(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

}  // namespace

FontLibrary::FontLibrary() = default;

// Fonts are closed while SDL2_ttf is still running; TTF_Quit comes last, and only if Open got as
// far as starting it.
FontLibrary::~FontLibrary() {
    for (auto& [key, font] : fonts_) {
        TTF_CloseFont(font);
    }
    if (started_) {
        TTF_Quit();
    }
}

bool FontLibrary::Open(std::string* error) {
    if (!started_) {
        if (TTF_Init() != 0) {
            *error = std::string("cannot start the font library: ") + TTF_GetError();
            return false;
        }
        // Set before the fonts are looked for, so that a failed search is still paired with
        // TTF_Quit and a second Open does not start the library again.
        started_ = true;
    }
    for (const char* path : kPrimaryCandidates) {
        if (IsFile(path)) {
            primaryPath_ = path;
            break;
        }
    }
    for (const char* path : kCjkCandidates) {
        if (IsFile(path)) {
            cjkPath_ = path;
            break;
        }
    }
    if (primaryPath_.empty()) {
        *error = "DejaVu Sans is not installed (Debian package fonts-dejavu-core)";
        return false;
    }
    // Only the primary font is required. Without the CJK one Open still succeeds and Runs puts
    // every character in the primary font.
    if (cjkPath_.empty()) {
        LogWarning(
            "FontLibrary: no CJK font (Debian package fonts-noto-cjk); Korean, Japanese and "
            "Chinese texts show empty boxes");
    }
    return true;
}

// Only a relative name without ".." and with a lower-case font suffix is looked up on disk, first
// where the image catalog places it, then directly under the asset root. Anything else, such as
// "Thonburi" or "X.TTF", gives the primary font.
std::string FontLibrary::PathOf(const std::string& font) const {
    if (EndsWith(font, ".ttf") || EndsWith(font, ".otf") || EndsWith(font, ".ttc")) {
        if (font.find("..") == std::string::npos && !font.empty() && font.front() != '/') {
            for (const std::string& path :
                 {ImageCatalog::PathOf(font), ImageCatalog::Root() + "/" + font}) {
                if (!ImageCatalog::Root().empty() && IsFile(path)) {
                    return path;
                }
            }
        }
    }
    return primaryPath_;
}

_TTF_Font* FontLibrary::Font(const std::string& path, int pixelSize, int outline) {
    // Clamped before the key is built, so sizes 600 and 512 share one cache entry.
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto key = std::make_tuple(path, pixelSize, outline);
    auto found = fonts_.find(key);
    if (found != fonts_.end()) {
        return found->second;
    }
    TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
    if (font == nullptr && path != primaryPath_) {
        LogWarning("FontLibrary: cannot open %s (%s); using DejaVu Sans", path.c_str(),
                   TTF_GetError());
        font = TTF_OpenFont(primaryPath_.c_str(), pixelSize);
    }
    // The outline width is a setting of the handle itself, which is why it is part of the key: the
    // plain and the outlined text of one size need separate handles.
    if (font != nullptr && outline > 0) {
        TTF_SetFontOutline(font, outline);
    }
    // Stored under the path asked for, even when the fallback was opened or nothing could be. The
    // next request with this key is answered from the map, with no second attempt or warning.
    fonts_[key] = font;
    return font;
}

// Splits a line into the fewest stretches of one font each, in reading order. "Lv 3 검" becomes "Lv
// 3 " in the primary font and "검" in the CJK font. The result is empty when the primary font
// cannot be opened.
std::vector<FontLibrary::Run> FontLibrary::Runs(const std::string& line, const std::string& font,
                                                int pixelSize, int outline) {
    std::vector<Run> runs;
    TTF_Font* primary = Font(PathOf(font), pixelSize, outline);
    TTF_Font* cjk = cjkPath_.empty() ? nullptr : Font(cjkPath_, pixelSize, outline);
    if (primary == nullptr) {
        return runs;
    }
    for (size_t i = 0; i < line.size();) {
        size_t start = i;
        Uint32 cp = engine::NextCodePoint(line, i);
        TTF_Font* chosen = primary;
        // ASCII stays in the primary font without a glyph lookup. A character that neither font
        // has stays there too and shows that font's missing-glyph box.
        if (cp > 0x7F && cjk != nullptr && !TTF_GlyphIsProvided32(primary, cp) &&
            TTF_GlyphIsProvided32(cjk, cp)) {
            chosen = cjk;
        }
        if (runs.empty() || runs.back().font != chosen) {
            runs.push_back({chosen, ""});
        }
        // NextCodePoint has moved i past the character, so the bytes from start to i are copied
        // unchanged.
        runs.back().text.append(line, start, i - start);
    }
    return runs;
}

// Adds up the runs without an outline; a run that cannot be measured counts as zero.
int FontLibrary::LineWidth(const std::string& line, const std::string& font, int pixelSize) {
    int total = 0;
    for (const Run& run : Runs(line, font, pixelSize, 0)) {
        int w = 0, h = 0;
        if (TTF_SizeUTF8(run.font, run.text.c_str(), &w, &h) == 0) {
            total += w;
        }
    }
    return total;
}

// Uses the primary font alone, so the line spacing does not depend on which scripts a text
// contains.
int FontLibrary::LineSkip(const std::string& font, int pixelSize) {
    TTF_Font* primary = Font(PathOf(font), pixelSize, 0);
    return primary != nullptr ? TTF_FontLineSkip(primary) : pixelSize;
}

SDL_Surface* FontLibrary::RenderLine(const std::string& line, const std::string& font,
                                     int pixelSize, int outline) {
    if (line.empty()) {
        return nullptr;
    }
    std::vector<Run> runs = Runs(line, font, pixelSize, outline);
    std::vector<SDL_Surface*> parts;
    // An outlined part carries its outline on both sides. Set side by side, each later part's
    // ring would stand two outlines further right of its glyphs (a Korean text with a space, or
    // a text with digits, showed a dark block after its last glyph); the parts overlap by that
    // much instead.
    const int overlap = 2 * outline;
    int width = 0, ascent = 0, descent = 0;
    for (const Run& run : runs) {
        SDL_Surface* part =
            TTF_RenderUTF8_Blended(run.font, run.text.c_str(), {255, 255, 255, 255});
        if (part != nullptr && part->format->format != SDL_PIXELFORMAT_ARGB8888) {
            SDL_Surface* argb = SDL_ConvertSurfaceFormat(part, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(part);
            part = argb;
        }
        if (part != nullptr) {
            // With outline 2 the overlap is 4, so parts 30 and 20 wide need 30 + 20 - 4 = 46
            // pixels. The merge loop below must step by the same amounts.
            width += part->w - (width > 0 ? overlap : 0);
            // Height above and below the baseline is tracked separately, since the tallest ascent
            // and the deepest descent may come from different fonts.
            ascent = std::max(ascent, TTF_FontAscent(run.font));
            descent = std::max(descent, part->h - TTF_FontAscent(run.font));
        }
        // Failed parts are kept as nullptr so that parts[i] still belongs to runs[i] in the merge
        // loop.
        parts.push_back(part);
    }
    SDL_Surface* out = nullptr;
    if (width > 0) {
        out = SDL_CreateRGBSurfaceWithFormat(0, width, ascent + descent, 32,
                                             SDL_PIXELFORMAT_ARGB8888);
    }
    if (out != nullptr) {
        SDL_FillRect(out, nullptr, 0x00FFFFFF);  // white where uncovered, as each part is
    }
    int x = 0;
    bool first = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        SDL_Surface* part = parts[i];
        if (part == nullptr) {
            continue;
        }
        if (!first) {
            x -= overlap;
        }
        first = false;
        // The loop runs even without a target surface, because it also frees the parts. The
        // vertical offset lines up the baselines: with ascents 20 and 24, the first part starts 4
        // rows lower.
        if (out != nullptr) {
            MergeCoverage(part, out, x, ascent - TTF_FontAscent(runs[i].font));
        }
        x += part->w;
        SDL_FreeSurface(part);
    }
    return out;
}

float FontTextMetrics::LineWidth(const std::string& line, const std::string& font,
                                 float size) const {
    // Size 12.5 is measured at 25 pixels; a width of 81 pixels then comes back as 40.5 points.
    int pixels = static_cast<int>(std::lround(size * kMeasureScale));
    return static_cast<float>(fonts_.LineWidth(line, font, pixels)) / kMeasureScale;
}

float FontTextMetrics::LineHeight(const std::string& font, float size) const {
    int pixels = static_cast<int>(std::lround(size * kMeasureScale));
    return static_cast<float>(fonts_.LineSkip(font, pixels)) / kMeasureScale;
}

}  // namespace engine::sdl
