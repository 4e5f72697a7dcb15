#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/Geometry.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace engine::sdl {

class FontLibrary;
struct PlaceholderStyle;

struct Texture {
    SDL_Texture* texture = nullptr;
    int width = 0;  // pixels
    int height = 0;
    // Every pixel fully opaque: drawn at full opacity it is copied without blending.
    bool opaque = false;
    // The texture's pixels per pixel of its file (below 1 when it was made smaller to fit the
    // window's density); a rectangle given in the file's pixels times this is in the texture's.
    float fileScale = 1.0f;
};

// Every texture the window draws, each made once: image files from the asset folder (SDL2_image),
// generated placeholders for images whose file is missing, and the rendered lines of labels.
// Images and placeholders stay for the life of the window; a text line not drawn for a few seconds
// is dropped, so changing counters do not pile up textures.
class TextureCache {
public:
    TextureCache(SDL_Renderer* renderer, FontLibrary& fonts);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The image's file under the asset folder, or its placeholder of `size` points made at
    // `pixelsPerPoint` (the window's scale, so that it is copied pixel for pixel); nullptr when
    // there is nothing to draw (a transparent holder, an empty size).
    const Texture* Image(const std::string& name, Size size, float pixelsPerPoint = 1.0f);
    // A label line in white (the caller tints it); nullptr for an empty line.
    const Texture* Text(const std::string& line, const std::string& font, int pixelSize,
                        int outline);
    // True when `name` was read from a file (not a placeholder); asks Image first.
    bool IsLoadedFile(const std::string& name) const {
        auto found = files_.find(name);
        return found != files_.end() && found->second.texture != nullptr;
    }
    // Plain white, for shapes the renderer tints (the text caret).
    const Texture* White();
    // Called once per presented frame: forgets text lines unused for a while.
    void EndFrame();

    // How many image files were read and placeholders made (tests: nothing is loaded twice).
    int FilesLoaded() const { return filesLoaded_; }
    int PlaceholdersMade() const { return placeholdersMade_; }
    size_t TextLines() const { return texts_.size(); }

    // The placeholder picture of `name` at `size` points (exposed for tests and tools).
    SDL_Surface* MakePlaceholder(const std::string& name, Size size, float pixelsPerPoint);

private:
    struct TextEntry {
        Texture texture;
        std::uint64_t lastUsed = 0;
    };
    Texture Upload(SDL_Surface* surface);
    // The file's picture at `density` pixels a point (never above its own), or an empty texture.
    Texture LoadFile(const std::string& name, float density);
    void DrawCharacterSheet(SDL_Surface* surface, const std::string& name, float pixelsPerPoint,
                            const PlaceholderStyle& style);

    SDL_Renderer* renderer_;
    FontLibrary& fonts_;
    std::map<std::string, Texture> files_;         // by name; no texture: no readable file
    std::map<std::string, float> fileDensity_;     // each file texture's size against its file
    std::map<std::string, Texture> placeholders_;  // by name, size and scale
    Texture white_;
    std::map<std::string, TextEntry> texts_;
    std::uint64_t frame_ = 0;
    int filesLoaded_ = 0;
    int placeholdersMade_ = 0;
};

}  // namespace engine::sdl
