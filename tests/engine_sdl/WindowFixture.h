/*
 * Runs a scene in a real desktop window with the software renderer and reads the result back as
 * pixels. SetUp clears the engine's shared state, points the image catalog at a temporary folder
 * and opens the window before it starts an empty scene. A test then writes images, adds nodes to
 * scene_ and calls Capture, which draws and loads a picture that Pixel and LitBounds read. Both
 * need a Capture first, and they show the last one until the next.
 */
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/Assets.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/sdl/DesktopWindow.h"

// A window of the desktop backend with a fresh Director and an asset folder of its own, and
// helpers to read back what it drew.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Director, catalog and frame cache are shared by the whole process, so whatever an
        // earlier test left in them is cleared before anything new is set up.
        engine::Director::getInstance()->Reset();
        engine::ImageCatalog::Reset();
        engine::SpriteFrameCache::Reset();
        char dir[] = "/tmp/realmtap-sdl-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        root_ = dir;
        std::filesystem::create_directories(root_ + "/hd");
        engine::ImageCatalog::SetRoot(root_);
        engine::ImageCatalog::Register("blank.png", {64, 64});
        OpenWindow(394, 700);
        scene_ = engine::Scene::Create();
        engine::Director::getInstance()->RunWithScene(scene_);
    }

    void TearDown() override {
        engine::Director::getInstance()->Reset();
        window_.reset();
        engine::ImageCatalog::Reset();
        std::filesystem::remove_all(root_);
    }

    void OpenWindow(int width, int height) {
        // The old window is destroyed before the new one is constructed; assigning over it
        // directly would have both alive at once.
        window_.reset();
        window_ = std::make_unique<engine::sdl::DesktopWindow>();
        engine::sdl::WindowOptions options;
        options.width = width;
        options.height = height;
        options.vsync = false;
        options.renderDriver = "software";
        options.interactive = false;
        std::string error;
        ASSERT_TRUE(window_->Open(options, &error)) << error;
    }

    // A one-colour PNG of `w` x `h` pixels under the asset folder.
    void WriteImage(const std::string& name, int w, int h, SDL_Color colour) {
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(surface, nullptr,
                     SDL_MapRGBA(surface->format, colour.r, colour.g, colour.b, colour.a));
        ASSERT_EQ(IMG_SavePNG(surface, (root_ + "/hd/" + name).c_str()), 0);
        SDL_FreeSurface(surface);
    }

    // Captures the design area (394 x 700, one pixel per point) and keeps it for Pixel().
    void Capture() {
        // A tick of zero lets the director run a frame without moving time on, so repeated
        // captures show the same moment.
        engine::Director::getInstance()->Tick(0);
        std::string path = root_ + "/capture.png";
        ASSERT_TRUE(window_->CaptureDesign(path));
        if (capture_ != nullptr) {
            SDL_FreeSurface(capture_);
        }
        SDL_Surface* loaded = IMG_Load(path.c_str());
        ASSERT_NE(loaded, nullptr);
        // Pixel reads each pixel as one 32-bit value, so whatever format the PNG loads as is
        // converted first.
        capture_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        // Pixel and LitBounds work with a fixed 394 x 700 and check no bounds, so any other size
        // has to stop here.
        ASSERT_EQ(capture_->w, 394);
        ASSERT_EQ(capture_->h, 700);
    }

    // The captured colour at design point (x, y) (origin bottom left).
    SDL_Color Pixel(int x, int y) const {
        // Surface rows run from the top down while design points count from the bottom up: y 0 is
        // row 699 and y 699 is row 0. The pitch is in bytes, hence the byte pointer.
        const auto* row = static_cast<const Uint8*>(capture_->pixels) + (699 - y) * capture_->pitch;
        Uint32 value = reinterpret_cast<const Uint32*>(row)[x];
        SDL_Color c;
        SDL_GetRGBA(value, capture_->format, &c.r, &c.g, &c.b, &c.a);
        return c;
    }
    // The plain average of the channels, so a pure red of 255 gives only 85.
    static int Brightness(SDL_Color c) { return (c.r + c.g + c.b) / 3; }

    // The bounding box (design points, inclusive) of the pixels brighter than `threshold`.
    SDL_Rect LitBounds(int threshold = 8) const {
        // When nothing is lit these values stay, and the result has a negative size: {394, 700,
        // -394, -700}.
        int minX = 394, minY = 700, maxX = -1, maxY = -1;
        for (int y = 0; y < 700; ++y) {
            for (int x = 0; x < 394; ++x) {
                SDL_Color c = Pixel(x, y);
                // The strongest channel decides, not the average, so a pure colour counts as much
                // as white.
                if (std::max({c.r, c.g, c.b}) > threshold) {
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
            }
        }
        return {minX, minY, maxX - minX + 1, maxY - minY + 1};
    }

    ~WindowFixture() override {
        if (capture_ != nullptr) {
            SDL_FreeSurface(capture_);
        }
    }

    std::string root_;
    std::unique_ptr<engine::sdl::DesktopWindow> window_;
    engine::Ref<engine::Scene> scene_;
    // Owned by the fixture: Capture frees the old picture when it loads a new one, and the
    // destructor frees the last.
    SDL_Surface* capture_ = nullptr;
};
