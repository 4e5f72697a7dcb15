#include "engine/sdl/TextureCache.h"

#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "engine/Assets.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/sdl/FontLibrary.h"
#include "engine/sdl/PlaceholderStyle.h"

namespace engine::sdl {
namespace {

// Text lines not drawn for this many frames (about five seconds) are released.
constexpr std::uint64_t kTextLifetimeFrames = 300;
constexpr int kMaxPlaceholderPixels = 2048;

bool IsFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void FillRect(SDL_Surface* surface, int x, int y, int w, int h, Rgba c) {
    SDL_Rect rect{x, y, w, h};
    SDL_FillRect(surface, &rect, SDL_MapRGBA(surface->format, c.r, c.g, c.b, c.a));
}

bool IsOpaque(SDL_Surface* surface) {
    if (surface->format->Amask == 0) {
        return true;
    }
    SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? surface
                            : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (argb == nullptr) {
        return false;
    }
    bool opaque = true;
    SDL_LockSurface(argb);
    for (int y = 0; y < argb->h && opaque; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) +
                                                          y * argb->pitch);
        for (int x = 0; x < argb->w; ++x) {
            if ((row[x] >> 24) != 0xFF) {
                opaque = false;
                break;
            }
        }
    }
    SDL_UnlockSurface(argb);
    if (argb != surface) {
        SDL_FreeSurface(argb);
    }
    return opaque;
}

Rgba Lighter(Rgba c, int amount) {
    auto f = [amount](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::min(255, v + amount));
    };
    return {f(c.r), f(c.g), f(c.b), c.a};
}

}  // namespace

TextureCache::TextureCache(SDL_Renderer* renderer, FontLibrary& fonts)
    : renderer_(renderer), fonts_(fonts) {}

TextureCache::~TextureCache() {
    if (white_.texture != nullptr) {
        SDL_DestroyTexture(white_.texture);
    }
    for (auto& [name, texture] : files_) {
        if (texture.texture != nullptr) {
            SDL_DestroyTexture(texture.texture);
        }
    }
    for (auto& [name, texture] : placeholders_) {
        if (texture.texture != nullptr) {
            SDL_DestroyTexture(texture.texture);
        }
    }
    for (auto& [key, entry] : texts_) {
        if (entry.texture.texture != nullptr) {
            SDL_DestroyTexture(entry.texture.texture);
        }
    }
}

Texture TextureCache::Upload(SDL_Surface* surface) {
    Texture texture;
    if (surface == nullptr) {
        return texture;
    }
    texture.opaque = IsOpaque(surface);
    texture.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    texture.width = surface->w;
    texture.height = surface->h;
    if (texture.texture != nullptr) {
        SDL_SetTextureBlendMode(texture.texture, SDL_BLENDMODE_BLEND);
    }
    SDL_FreeSurface(surface);
    return texture;
}

Texture TextureCache::LoadFile(const std::string& name, float density) {
    const std::string path = ImageCatalog::PathOf(name);
    if (name.find("..") != std::string::npos || !IsFile(path)) {
        if (StyleOfArt(name).kind != ArtKind::Holder) {
            // Every picture of the game is drawn by tools/art; one without a file is new or
            // misspelt. Said once: the name is looked up here only the first time.
            LogWarning("TextureCache: no picture %s; drawing its placeholder", name.c_str());
        }
        return {};
    }
    SDL_Surface* surface = IMG_Load(path.c_str());
    if (surface == nullptr) {
        LogWarning("TextureCache: cannot read %s (%s); drawing a placeholder", path.c_str(),
                   IMG_GetError());
        return {};
    }
    ++filesLoaded_;
    const int fileWidth = surface->w;
    // The art has more pixels a point than a small window shows: made smaller once here, it is
    // copied pixel for pixel every frame instead of scaled (the software renderer's costliest
    // copy), and takes a quarter of the memory at half the density.
    const float fileDensity = std::max(1.0f, Director::getInstance()->ContentScaleFactor());
    const float scale = density / fileDensity;
    if (scale < 0.95f) {
        const int w = std::max(1, static_cast<int>(std::lround(surface->w * scale)));
        const int h = std::max(1, static_cast<int>(std::lround(surface->h * scale)));
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_Surface* smaller =
            argb != nullptr ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)
                            : nullptr;
        if (smaller != nullptr && SDL_SoftStretchLinear(argb, nullptr, smaller, nullptr) == 0) {
            SDL_FreeSurface(surface);
            surface = smaller;
            smaller = nullptr;
        }
        SDL_FreeSurface(smaller);
        SDL_FreeSurface(argb);
    }
    Texture texture = Upload(surface);
    if (texture.texture != nullptr && fileWidth > 0) {
        texture.fileScale = static_cast<float>(texture.width) / static_cast<float>(fileWidth);
    }
    return texture;
}

const Texture* TextureCache::Image(const std::string& name, Size size, float pixelsPerPoint) {
    // A file is read once, and again only when the window's density (in quarter steps) asks for
    // it at another size of its own: never above the file's pixels, so any window as dense as the
    // art or denser shares one texture.
    const float density = std::clamp(std::round(pixelsPerPoint * 4) / 4, 0.25f, 8.0f);
    const float fileDensity = std::max(1.0f, Director::getInstance()->ContentScaleFactor());
    const float shrink = std::min(1.0f, density / fileDensity);
    auto file = files_.find(name);
    if (file == files_.end() || (file->second.texture != nullptr && fileDensity_[name] != shrink)) {
        Texture texture = LoadFile(name, density);
        if (file != files_.end()) {
            SDL_DestroyTexture(file->second.texture);
            file->second = texture;
        } else {
            file = files_.emplace(name, texture).first;
        }
        fileDensity_[name] = shrink;
    }
    if (file->second.texture != nullptr) {
        return &file->second;
    }
    // Placeholders are made at quarter steps of the scale, so a window being resized does not
    // make one for every pixel of its size.
    pixelsPerPoint = std::clamp(std::round(pixelsPerPoint * 4) / 4, 0.25f, 8.0f);
    char sizeText[64];
    std::snprintf(sizeText, sizeof sizeText, "|%gx%g@%g", size.width, size.height, pixelsPerPoint);
    const std::string key = name + sizeText;
    auto found = placeholders_.find(key);
    if (found == placeholders_.end()) {
        SDL_Surface* placeholder = MakePlaceholder(name, size, pixelsPerPoint);
        if (placeholder != nullptr) {
            ++placeholdersMade_;
        }
        found = placeholders_.emplace(key, Upload(placeholder)).first;
    }
    return found->second.texture != nullptr ? &found->second : nullptr;
}

const Texture* TextureCache::Text(const std::string& line, const std::string& font, int pixelSize,
                                  int outline) {
    if (line.empty()) {
        return nullptr;
    }
    std::string key = std::to_string(pixelSize) + "|" + std::to_string(outline) + "|" + font;
    key += '\x1f';
    key += line;
    auto found = texts_.find(key);
    if (found == texts_.end()) {
        TextEntry entry;
        entry.texture = Upload(fonts_.RenderLine(line, font, pixelSize, outline));
        found = texts_.emplace(std::move(key), entry).first;
    }
    found->second.lastUsed = frame_;
    return found->second.texture.texture != nullptr ? &found->second.texture : nullptr;
}

const Texture* TextureCache::White() {
    if (white_.texture == nullptr) {
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
        if (surface != nullptr) {
            SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 255, 255, 255, 255));
        }
        white_ = Upload(surface);
    }
    return white_.texture != nullptr ? &white_ : nullptr;
}

void TextureCache::EndFrame() {
    ++frame_;
    if (frame_ % 60 != 0) {
        return;
    }
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (frame_ - it->second.lastUsed > kTextLifetimeFrames) {
            if (it->second.texture.texture != nullptr) {
                SDL_DestroyTexture(it->second.texture.texture);
            }
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

// A character sheet ("UnitOn_elf.png") is cut into cells of 121 x 70 points, four to a row, one
// character id each: its placeholder draws every cell with its own frame, shade and id, so the
// characters cut from it can be told apart.
void TextureCache::DrawCharacterSheet(SDL_Surface* surface, const std::string& name,
                                      float pixelsPerPoint, const PlaceholderStyle& style) {
    constexpr float kCellWidth = 121, kCellHeight = 70;
    constexpr int kPerRow = 4, kCells = 11;
    const std::string race = name.substr(7, name.find('.') - 7);
    FillRect(surface, 0, 0, surface->w, surface->h, {0, 0, 0, 0});
    for (int id = 0; id < kCells; ++id) {
        const int x = static_cast<int>(std::lround(kCellWidth * (id % kPerRow) * pixelsPerPoint));
        const int y = static_cast<int>(std::lround(kCellHeight * (id / kPerRow) * pixelsPerPoint));
        const int w = static_cast<int>(std::lround(kCellWidth * pixelsPerPoint));
        const int h = static_cast<int>(std::lround(kCellHeight * pixelsPerPoint));
        Rgba shade = Lighter(style.fill, 8 * id);
        FillRect(surface, x, y, w, h, style.border);
        const int inset = std::max(1, static_cast<int>(std::lround(2 * pixelsPerPoint)));
        FillRect(surface, x + inset, y + inset, w - 2 * inset, h - 2 * inset, shade);
        const int pixels = std::max(8, static_cast<int>(std::lround(12 * pixelsPerPoint)));
        if (SDL_Surface* text = fonts_.RenderLine(race + " " + std::to_string(id), "", pixels)) {
            SDL_SetSurfaceBlendMode(text, SDL_BLENDMODE_BLEND);
            SDL_Rect at{x + (w - text->w) / 2, y + (h - text->h) / 2, text->w, text->h};
            SDL_BlitSurface(text, nullptr, surface, &at);
            SDL_FreeSurface(text);
        }
    }
}

SDL_Surface* TextureCache::MakePlaceholder(const std::string& name, Size size,
                                           float pixelsPerPoint) {
    const PlaceholderStyle style = StyleOfArt(name);
    int w = std::clamp(static_cast<int>(std::lround(size.width * pixelsPerPoint)), 0,
                       kMaxPlaceholderPixels);
    int h = std::clamp(static_cast<int>(std::lround(size.height * pixelsPerPoint)), 0,
                       kMaxPlaceholderPixels);
    if (w == 0 || h == 0 || (style.fill.a == 0 && !style.showName)) {
        return nullptr;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) {
        return nullptr;
    }
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
    FillRect(surface, 0, 0, w, h, style.fill);
    const int border =
        std::max(1, std::min({static_cast<int>(std::lround(2 * pixelsPerPoint)), w / 8, h / 8}));
    if (style.kind == ArtKind::Cover) {
        // Open in the middle: only the top sixteenth and the bottom fifth are covered.
        FillRect(surface, 0, 0, w, h, {0, 0, 0, 0});
        FillRect(surface, 0, 0, w, h / 16, style.fill);
        FillRect(surface, 0, h - h / 5, w, h / 5, style.fill);
        FillRect(surface, 0, h / 16 - border, w, border, style.border);
        FillRect(surface, 0, h - h / 5, w, border, style.border);
        return surface;
    }
    if (name.rfind("UnitOn_", 0) == 0) {
        DrawCharacterSheet(surface, name, pixelsPerPoint, style);
        return surface;
    }
    if (style.kind == ArtKind::Button) {
        // A raised look: a light upper half, or a dark one when pressed.
        Rgba band = style.pressed ? style.border : Lighter(style.fill, 40);
        FillRect(surface, 0, 0, w, h / 2, band);
    }
    if (style.border.a != 0 && w > 4 && h > 4) {
        FillRect(surface, 0, 0, w, border, style.border);
        FillRect(surface, 0, h - border, w, border, style.border);
        FillRect(surface, 0, 0, border, h, style.border);
        FillRect(surface, w - border, 0, border, h, style.border);
    }
    if (style.showName) {
        std::string label = name;
        if (label.size() > 4 && label.compare(label.size() - 4, 4, ".png") == 0) {
            label.resize(label.size() - 4);
        }
        // Small, and smaller still until it fits the picture.
        const bool corner = style.kind == ArtKind::Board || style.kind == ArtKind::Button ||
                            style.kind == ArtKind::Background;
        // Centred names grow with the picture, up to 16 points for a title banner.
        const float points = corner ? 7.0f : std::clamp(size.height / 4, 9.0f, 16.0f);
        int pixels = std::max(8, static_cast<int>(std::lround(points * pixelsPerPoint)));
        while (pixels > 6 && fonts_.LineWidth(label, "", pixels) > w - 2 * border) {
            pixels -= 2;
        }
        if (SDL_Surface* text = fonts_.RenderLine(label, "", pixels)) {
            const bool light =
                style.fill.r + style.fill.g + style.fill.b > 3 * 150 && style.fill.a > 128;
            Uint8 shade = light ? 30 : 255;
            SDL_SetSurfaceColorMod(text, shade, shade, shade);
            SDL_SetSurfaceBlendMode(text, SDL_BLENDMODE_BLEND);
            // Pictures that carry texts of their own (boards, buttons, backgrounds) keep their
            // name faint in the lower left corner, out of the way; the others show it centred.
            SDL_Rect at{(w - text->w) / 2, (h - text->h) / 2, text->w, text->h};
            if (corner) {
                SDL_SetSurfaceAlphaMod(text, 150);
                at.x = border + 1;
                at.y = h - border - text->h;
            }
            SDL_BlitSurface(text, nullptr, surface, &at);
            SDL_FreeSurface(text);
        }
    }
    return surface;
}

}  // namespace engine::sdl
