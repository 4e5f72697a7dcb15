#pragma once

#include <optional>
#include <string>
#include <unordered_map>

#include "engine/Geometry.h"

namespace engine {

// Where images are found. An image name (e.g. "popup.png") is present when the art size table
// lists it or a file of that name exists under "<root>/hd/". Sizes are design points (a file's
// pixels divided by the content scale factor; a file's size wins over the table's). A missing
// image is drawn as "blank.png".
class ImageCatalog {
public:
    static constexpr const char* kResourceFolder = "hd";
    static constexpr const char* kBlankImage = "blank.png";

    // The folder that holds "hd/" (empty: no files, only the table).
    static void SetRoot(const std::string& root);
    static const std::string& Root();
    // The art size table: known images and their sizes in points.
    static void Register(const std::string& name, Size size);
    // Reads a table of lines "name width height" ('#' starts a comment); returns false when the
    // file cannot be read. Bad lines are skipped and logged.
    static bool LoadSizeTable(const std::string& path);

    // The size of a present image, nullopt when it is missing.
    static std::optional<Size> Find(const std::string& name);
    static bool Exists(const std::string& name) { return Find(name).has_value(); }
    // "<root>/hd/<name>" (empty when no root is set).
    static std::string PathOf(const std::string& name);

    // Forgets root, table and sheets (tests).
    static void Reset();

private:
    // Hashed: a sprite's every change of image (the strike bursts' frames) looks its name up.
    static std::unordered_map<std::string, Size>& Table();
};

}  // namespace engine
