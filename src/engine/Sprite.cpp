/*
 * Gives sprites their image and size, either from an image file or from a named frame of a sprite
 * sheet. Sheets are read once: the text is parsed into pixel rectangles, converted to sizes in
 * points and kept in two maps shared by the whole program, one of frames by name and one of loaded
 * sheets. A sprite copies what it needs from a frame when the frame is set, so sheets must be
 * registered before that. Unknown names fall back to the blank image while the sprite remembers
 * the name asked for.
 */
#include "engine/Sprite.h"

#include <fstream>
#include <sstream>

#include "engine/Assets.h"
#include "engine/Director.h"
#include "engine/Log.h"

namespace engine {
namespace {

// One map serves all sheets, so frame names share a single namespace and a later frame of the same
// name replaces the earlier one.
std::map<std::string, SpriteFrameCache::Frame>& Frames() {
    static std::map<std::string, SpriteFrameCache::Frame> frames;
    return frames;
}

// Only the presence of a key matters; the stored value is not read.
std::map<std::string, bool>& Sheets() {
    static std::map<std::string, bool> sheets;
    return sheets;
}

}  // namespace

Ref<Sprite> Sprite::Create(const std::string& file) {
    auto sprite = Make<Sprite>();
    sprite->SetImage(file);
    return sprite;
}

Ref<Sprite> Sprite::TryCreate(const std::string& file) {
    if (!ImageCatalog::Exists(file)) {
        return nullptr;
    }
    return Create(file);
}

Ref<Sprite> Sprite::CreateWithSpriteFrameName(const std::string& frame) {
    auto sprite = Make<Sprite>();
    sprite->SetSpriteFrame(frame);
    return sprite;
}

Sprite::Sprite() {
    SetAnchorPoint({0.5f, 0.5f});
}

void Sprite::SetImage(const std::string& file) {
    requested_ = file;
    // A plain image has no frame name; a name left from before would still be reported by
    // DescribeInto.
    frame_.clear();
    auto size = ImageCatalog::Find(file);
    missing_ = !size.has_value();
    image_ = missing_ ? ImageCatalog::kBlankImage : file;
    if (missing_) {
        size = ImageCatalog::Find(ImageCatalog::kBlankImage);
    }
    // If even the blank image is not in the catalog, the size falls back to a default Size.
    SetContentSize(size.value_or(Size{}));
}

void Sprite::SetSpriteFrame(const std::string& frame) {
    const SpriteFrameCache::Frame* found = SpriteFrameCache::Find(frame);
    if (found == nullptr) {
        // SetImage records the blank image as the one requested and may find it present, so both
        // fields are set again after the call.
        SetImage(ImageCatalog::kBlankImage);
        requested_ = frame;
        missing_ = true;
        return;
    }
    requested_ = frame;
    // For a frame, the image name is the sheet's name, not its picture; frame_ tells the two cases
    // apart.
    image_ = found->sheet;
    frame_ = frame;
    missing_ = false;
    SetContentSize(found->size);
}

void Sprite::CopyLookFrom(const Sprite& model) {
    Node::CopyLookFrom(model);
    image_ = model.image_;
    requested_ = model.requested_;
    frame_ = model.frame_;
    missing_ = model.missing_;
    flippedX_ = model.flippedX_;
    flippedY_ = model.flippedY_;
}

void Sprite::DescribeInto(std::string& out) const {
    out += " image=\"" + (frame_.empty() ? image_ : frame_) + "\"";
    if (missing_) {
        out += " missing=\"" + requested_ + "\"";
    }
}

bool SpriteFrameCache::AddSpriteFramesWithFile(const std::string& plist) {
    // A loaded sheet is not read again. AddFrame marks its sheet as loaded too, so a file of that
    // name is skipped afterwards. A failed load leaves no mark, so a later call tries again.
    if (Sheets().count(plist) != 0) {
        return true;
    }
    std::string path = ImageCatalog::PathOf(plist);
    std::ifstream in(path);
    if (path.empty() || !in) {
        LogWarning("SpriteFrameCache: sheet %s not found", plist.c_str());
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string texture;
    auto frames = ParseSheet(text.str(), &texture);
    if (frames.empty()) {
        LogWarning("SpriteFrameCache: sheet %s has no frames", plist.c_str());
        return false;
    }
    if (texture.empty()) {
        // Without a usable picture name the sheet's own name is taken: "Field.plist" gives
        // "Field.png".
        texture = plist.substr(0, plist.rfind('.')) + ".png";
    }
    // Frame rectangles are the picture's pixels; the sprites' sizes are points, as for files.
    float scale = Director::getInstance()->ContentScaleFactor();
    // Keeps the divisions below away from zero.
    if (scale <= 0) {
        scale = 1;
    }
    for (const auto& [name, frame] : frames) {
        const Size pixels = frame.Pixels();
        // At scale 2 a frame of 100 x 60 pixels becomes 50 x 30 points. The rectangle stays in
        // pixels and as stored, while the size is already turned upright by Pixels().
        Frames()[name] = Frame{plist,
                               {pixels.width / scale, pixels.height / scale},
                               texture,
                               frame.rect,
                               frame.rotated};
    }
    Sheets()[plist] = true;
    return true;
}

void SpriteFrameCache::AddFrame(const std::string& sheet, const std::string& name, Size size) {
    Frames()[name] = Frame{sheet, size, "", {}, false};
    Sheets()[sheet] = true;
}

// The pointer leads into the shared map: it survives the adding of other frames, but Reset ends
// it, and registering the same name again changes what it points to.
const SpriteFrameCache::Frame* SpriteFrameCache::Find(const std::string& name) {
    auto it = Frames().find(name);
    return it == Frames().end() ? nullptr : &it->second;
}

bool SpriteFrameCache::IsSheetLoaded(const std::string& plist) {
    return Sheets().count(plist) != 0;
}

void SpriteFrameCache::Reset() {
    // Both maps go together: a sheet still marked as loaded would not have its frames read again.
    Frames().clear();
    Sheets().clear();
}

namespace {

// A minimal reader of the property-list XML of sprite sheets: only what frame names and sizes
// need. Tokens are tags and the text between them.
struct PlistReader {
    // Held by reference, so the text must outlive the reader.
    const std::string& text;
    size_t pos = 0;

    // Next tag name (e.g. "dict", "/dict", "key"); empty at the end.
    std::string NextTag() {
        for (;;) {
            size_t open = text.find('<', pos);
            if (open == std::string::npos) {
                pos = text.size();
                return "";
            }
            size_t close = text.find('>', open);
            if (close == std::string::npos) {
                pos = text.size();
                return "";
            }
            pos = close + 1;
            std::string tag = text.substr(open + 1, close - open - 1);
            // Empty tags, the XML header, the document type and comment openings are passed over.
            if (tag.empty() || tag[0] == '?' || tag[0] == '!') {
                continue;
            }
            // A self-closing tag keeps its slash at the end: "<true/>" gives "true/". So "<dict/>"
            // gives "dict/", which does not match "dict" and leaves the depth counts alone.
            if (tag.back() == '/') {
                tag.pop_back();
                return tag + "/";
            }
            // Attributes are dropped: the tag plist version="1.0" gives "plist".
            auto space = tag.find_first_of(" \t\r\n");
            return space == std::string::npos ? tag : tag.substr(0, space);
        }
    }
    std::string TextUntilTag() {
        size_t open = text.find('<', pos);
        std::string value =
            text.substr(pos, open == std::string::npos ? std::string::npos : open - pos);
        // Stops on the "<" itself, so the next NextTag returns the tag that ended the text.
        pos = open == std::string::npos ? text.size() : open;
        return value;
    }
};

// "{{x,y},{w,h}}" -> (x, y, w, h); "{w,h}" -> (0, 0, w, h).
std::optional<Rect> RectFromBraces(const std::string& value, bool rect) {
    // Braces and commas become spaces so that the stream can read plain numbers: "{{2,3},{40,50}}"
    // yields 2, 3, 40 and 50. Fewer numbers than expected give nullopt.
    std::string digits;
    for (char c : value) {
        digits += (c == '{' || c == '}' || c == ',') ? ' ' : c;
    }
    std::istringstream in(digits);
    float n[4] = {};
    int count = rect ? 4 : 2;
    for (int i = 0; i < count; ++i) {
        if (!(in >> n[i])) {
            return std::nullopt;
        }
    }
    return rect ? Rect{n[0], n[1], n[2], n[3]} : Rect{0, 0, n[0], n[1]};
}

}  // namespace

std::map<std::string, Size> SpriteFrameCache::ParsePlist(const std::string& text) {
    std::map<std::string, Size> sizes;
    for (const auto& [name, frame] : ParseSheet(text, nullptr)) {
        // Pixels() swaps the sides of a turned frame, so one stored as 40 x 50 is listed as 50 x
        // 40.
        sizes[name] = frame.Pixels();
    }
    return sizes;
}

std::map<std::string, SpriteFrameCache::SheetFrame> SpriteFrameCache::ParseSheet(
    const std::string& text, std::string* texture) {
    if (texture != nullptr) {
        // "<key>textureFileName</key><string>Field.png</string>" in the metadata.
        const std::string key = "<key>textureFileName</key>";
        const size_t at = text.find(key);
        // A failed search passes npos on to the next, so a missing key, opening tag or closing tag
        // ends in an empty name. The 8 below is the length of "<string>".
        const size_t open = at == std::string::npos ? at : text.find("<string>", at + key.size());
        const size_t close = open == std::string::npos ? open : text.find("</string>", open);
        *texture = close == std::string::npos ? "" : text.substr(open + 8, close - open - 8);
        if (texture->find('/') != std::string::npos || texture->find("..") != std::string::npos) {
            texture->clear();  // a picture beside the sheet, nowhere else
        }
    }
    std::map<std::string, SheetFrame> frames;
    PlistReader reader{text};
    // Find <key>frames</key> at the top dictionary, then read its dictionary of frames.
    int depth = 0;
    // The first pass tracks the depth of dictionaries. The outermost one is depth 1, so a "frames"
    // key nested deeper, for example in the metadata, is not taken for the real one.
    for (std::string tag = reader.NextTag(); !tag.empty(); tag = reader.NextTag()) {
        if (tag == "dict") {
            ++depth;
        } else if (tag == "/dict") {
            --depth;
        } else if (tag == "key" && depth == 1) {
            std::string key = reader.TextUntilTag();
            if (key != "frames") {
                continue;
            }
            // The dictionary must follow its key directly; otherwise the result is empty.
            if (reader.NextTag() != "/key" || reader.NextTag() != "dict") {
                return frames;
            }
            // Inside the frames dictionary: key, dict, key, dict ...
            std::string name;
            // Depth within the frames dictionary, whose own opening tag is already consumed: 0 is
            // between frames, 1 inside a frame, and more inside a dictionary nested in a frame.
            int inner = 0;
            bool rotated = false;
            // The frame's rectangle, and whether a field has given it yet (a plain pair rather
            // than an optional, which GCC 12 took for maybe-uninitialized when inlined).
            Rect size{};
            bool sized = false;
            std::string field;
            for (tag = reader.NextTag(); !tag.empty(); tag = reader.NextTag()) {
                if (tag == "dict") {
                    ++inner;
                    // Each frame starts afresh, so a field it lacks is not inherited from the
                    // frame before.
                    if (inner == 1) {
                        size = Rect{};
                        sized = false;
                        rotated = false;
                    }
                } else if (tag == "/dict") {
                    if (inner == 0) {
                        return frames;  // end of the frames dictionary
                    }
                    // A frame is stored when its own dictionary closes, not a nested one. A frame
                    // without any size field is stored with an empty rectangle, and a repeated
                    // name keeps the last.
                    if (inner == 1 && !name.empty()) {
                        frames[name] = SheetFrame{size, rotated};
                    }
                    --inner;
                } else if (tag == "key") {
                    std::string key = reader.TextUntilTag();
                    if (inner == 0) {
                        // Keys between frames are frame names; keys inside a frame name the field
                        // whose value comes next.
                        name = key;
                    } else {
                        field = key;
                    }
                } else if (tag == "string" && inner == 1) {
                    std::string value = reader.TextUntilTag();
                    // The rectangle beats the source size in either order: it overwrites a size
                    // read earlier, and once it has parsed, a later source size is ignored. With a
                    // source size of {64,64} and a frame of {{2,2},{60,50}} the result is 60 x 50.
                    // If the rectangle does not parse, a later source size can still fill in.
                    if (field == "frame" || field == "textureRect") {
                        const std::optional<Rect> parsed = RectFromBraces(value, true);
                        size = parsed.value_or(Rect{});
                        sized = parsed.has_value();
                    } else if ((field == "sourceSize" || field == "spriteSourceSize") && !sized) {
                        const std::optional<Rect> parsed = RectFromBraces(value, false);
                        size = parsed.value_or(Rect{});
                        sized = parsed.has_value();
                    }
                } else if ((tag == "true/" || tag == "true") && inner == 1 &&
                           (field == "rotated" || field == "textureRotated")) {
                    // A false value needs no branch, because the flag is cleared when the frame
                    // opens.
                    rotated = true;
                } else if (tag == "integer" && inner == 1 &&
                           (field == "width" || field == "height")) {
                    // The leading zero makes empty text read as 0, where std::stof would throw,
                    // and does not change a plain number: "012" is 12.
                    std::string digits = "0";
                    const float v = std::stof(digits += reader.TextUntilTag());
                    (field == "width" ? size.size.width : size.size.height) = v;
                    sized = true;
                }
            }
            // The text ended before the frames dictionary closed; the frames completed so far are
            // kept.
            return frames;
        }
    }
    return frames;
}

}  // namespace engine
