#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/Node.h"

namespace engine {

// An image. Its content size is the image's size; anchor at the centre.
class Sprite : public Node {
public:
    // From an image file under the asset path; a missing file gives "blank.png" (and the
    // sprite remembers what was asked for in RequestedImage()).
    static Ref<Sprite> Create(const std::string& file);
    // As Create, but nullptr when the file is missing.
    static Ref<Sprite> TryCreate(const std::string& file);
    // From a frame of a registered sheet (SpriteFrameCache); unknown frames give "blank.png".
    static Ref<Sprite> CreateWithSpriteFrameName(const std::string& frame);

    Sprite();
    const char* Kind() const override { return "Sprite"; }

    // Shows another image (missing: "blank.png"); the content size follows the image.
    void SetImage(const std::string& file);
    void SetSpriteFrame(const std::string& frame);
    // The image drawn ("blank.png" when the requested one was missing).
    const std::string& ImageName() const { return image_; }
    const std::string& RequestedImage() const { return requested_; }
    // The sheet frame shown, empty for a plain image.
    const std::string& FrameName() const { return frame_; }
    bool IsMissingImage() const { return missing_; }

    void SetFlippedX(bool flipped) { flippedX_ = flipped; }
    void SetFlippedY(bool flipped) { flippedY_ = flipped; }
    bool IsFlippedX() const { return flippedX_; }
    bool IsFlippedY() const { return flippedY_; }

    // The model's look, its image included (see Node::CopyLookFrom).
    void CopyLookFrom(const Sprite& model);

    void DescribeInto(std::string& out) const override;

private:
    std::string image_;
    std::string requested_;
    std::string frame_;
    bool missing_ = false;
    bool flippedX_ = false;
    bool flippedY_ = false;
};

// Frames of sprite sheets ("Field.plist" holds the frames of the play field).
class SpriteFrameCache {
public:
    struct Frame {
        std::string sheet;
        Size size;             // points
        std::string texture;   // the sheet's picture ("Field.png"); empty for a frame added by hand
        Rect rect;             // where the frame lies in that picture, in its pixels, as stored
        bool rotated = false;  // stored turned a quarter clockwise
    };
    // A frame as a sheet describes it: its rectangle in the sheet's picture (pixels) and whether
    // it is stored turned.
    struct SheetFrame {
        Rect rect;
        bool rotated = false;
        Size Pixels() const {
            return rotated ? Size{rect.size.height, rect.size.width} : rect.size;
        }
    };

    // Registers every frame of the sheet file under the asset path (the frame names and sizes of
    // its "frames" dictionary). Returns false, and logs, when the sheet is missing or unreadable.
    static bool AddSpriteFramesWithFile(const std::string& plist);
    // Registers one frame by hand (tests, generated art).
    static void AddFrame(const std::string& sheet, const std::string& name, Size size);
    static const Frame* Find(const std::string& name);
    static bool IsSheetLoaded(const std::string& plist);
    static void Reset();
    // Frame names and sizes of plist text (exposed for tests).
    static std::map<std::string, Size> ParsePlist(const std::string& text);
    // The frames of plist text with their rectangles, and the sheet's picture named in its
    // metadata (empty when it names none).
    static std::map<std::string, SheetFrame> ParseSheet(const std::string& text,
                                                        std::string* texture);
};

}  // namespace engine
