/*
 * Answers how large an image is in design points from two process-wide stores, a root folder and a
 * name-to-size table. Find looks for a regular file first, takes its pixel size from the PNG
 * header and divides by the Director's content scale; without a usable path or file it falls back
 * to the table. Results are not cached, so a changed root, table or file shows in the next lookup.
 */
#include "engine/Assets.h"

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <sstream>

#include "engine/Director.h"
#include "engine/Log.h"

namespace engine {
namespace {

std::string& RootSlot() {
    static std::string root;
    return root;
}

// Width and height from a PNG's header; nullopt for anything else.
std::optional<Size> PngPixels(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24] = {};
    // The 24 bytes cover the signature (0-7), the first chunk's length and type (8-15), the width
    // (16-19) and the height (20-23). A shorter file fails the read.
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) {
        return std::nullopt;
    }
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (int i = 0; i < 8; ++i) {
        if (header[i] != signature[i]) {
            return std::nullopt;
        }
    }
    // PNG stores numbers high byte first: 00 00 01 80 gives 256 + 128 = 384. Each byte is widened
    // to unsigned before its shift, so a high top byte cannot run into a sign bit.
    auto be32 = [&](int at) {
        return (std::uint32_t(header[at]) << 24) | (std::uint32_t(header[at + 1]) << 16) |
               (std::uint32_t(header[at + 2]) << 8) | std::uint32_t(header[at + 3]);
    };
    return Size(static_cast<float>(be32(16)), static_cast<float>(be32(20)));
}

}  // namespace

std::unordered_map<std::string, Size>& ImageCatalog::Table() {
    static std::unordered_map<std::string, Size> table;
    return table;
}

void ImageCatalog::SetRoot(const std::string& root) {
    RootSlot() = root;
}
const std::string& ImageCatalog::Root() {
    return RootSlot();
}

void ImageCatalog::Register(const std::string& name, Size size) {
    Table()[name] = size;
}

bool ImageCatalog::LoadSizeTable(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        LogWarning("ImageCatalog: cannot read the art size table %s", path.c_str());
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        auto hash = line.find('#');
        if (hash != std::string::npos) {
            line.resize(hash);
        }
        std::istringstream fields(line);
        std::string name;
        float width = 0, height = 0;
        // Blank and comment-only lines have no name and are passed over without a warning.
        if (!(fields >> name)) {
            continue;
        }
        // Fields split at white space, so a name cannot contain a blank: in "big rock.png 10 20"
        // the width would be read from "rock.png" and the line is skipped. Zero sizes are
        // accepted.
        if (!(fields >> width >> height) || width < 0 || height < 0) {
            LogWarning("ImageCatalog: %s:%d: expected \"name width height\"", path.c_str(), number);
            continue;
        }
        Register(name, {width, height});
    }
    return true;
}

std::string ImageCatalog::PathOf(const std::string& name) {
    if (RootSlot().empty() || name.empty()) {
        return "";
    }
    return RootSlot() + "/" + kResourceFolder + "/" + name;
}

std::optional<Size> ImageCatalog::Find(const std::string& name) {
    if (name.empty()) {
        return std::nullopt;
    }
    // A real file wins over the table, so art dropped into the folder replaces a listed
    // placeholder with its own size.
    auto listed = [&]() -> std::optional<Size> {
        auto it = Table().find(name);
        return it != Table().end() ? std::optional<Size>(it->second) : std::nullopt;
    };
    // With no folder there are no files: only the table (headless play and the tools).
    if (RootSlot().empty()) {
        return listed();
    }
    // Names come from the game's own code, but never let one climb out of the asset folder.
    if (name.find("..") != std::string::npos || name.front() == '/') {
        return listed();
    }
    std::string path = PathOf(name);
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return listed();
    }
    float scale = Director::getInstance()->ContentScaleFactor();
    if (scale <= 0) {
        scale = 1;
    }
    // A file without a PNG header still counts as present, with size 0 by 0. At scale 2, a PNG of
    // 200 by 100 pixels measures 100 by 50 points.
    Size pixels = PngPixels(path).value_or(Size{});
    return Size{pixels.width / scale, pixels.height / scale};
}

void ImageCatalog::Reset() {
    RootSlot().clear();
    Table().clear();
}

}  // namespace engine
