#pragma once

// A sprite sheet: pictures drawn one by one, packed into one picture, with the property list the
// game reads ("frames": each frame's rectangle in pixels; "metadata": the picture's file name).

#include <cairo.h>

#include <string>
#include <utility>
#include <vector>

namespace art {

class Sheet {
public:
    // `name` without extension: writes name.png and name.plist.
    explicit Sheet(std::string name) : name_(std::move(name)) {}
    ~Sheet();
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    const std::string& Name() const { return name_; }
    // Keeps a copy of `surface` (a frame drawn at two pixels a point) under `frame`.
    void Add(const std::string& frame, cairo_surface_t* surface);
    size_t Size() const { return frames_.size(); }
    // Packs the frames in rows (tallest first, 2 pixels apart) and writes both files into `dir`.
    bool Write(const std::string& dir) const;

private:
    struct Frame {
        std::string name;
        cairo_surface_t* pixels = nullptr;
        int x = 0, y = 0, w = 0, h = 0;
    };
    std::string name_;
    std::vector<Frame> frames_;
};

}  // namespace art
