#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Node.h"

namespace engine {

enum class TextHAlign { Left, Center, Right };
enum class TextVAlign { Top, Center, Bottom };

// How wide text is. Headless runs use PlainTextMetrics; the desktop backend installs one that
// measures with the real font.
class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    // Width in points of one line (no line breaks) at `size` points.
    virtual float LineWidth(const std::string& line, const std::string& font, float size) const = 0;
    // Height of one line at `size` points.
    virtual float LineHeight(const std::string& font, float size) const = 0;
};

// Every character (UTF-8 code point) is half the font size wide, characters above U+1100 (CJK,
// Hangul ...) the full size; a line is the font size high. Deterministic, font-independent.
class PlainTextMetrics : public TextMetrics {
public:
    float LineWidth(const std::string& line, const std::string& font, float size) const override;
    float LineHeight(const std::string& font, float size) const override;
};

const TextMetrics& CurrentTextMetrics();
// nullptr: back to PlainTextMetrics.
void SetTextMetrics(std::unique_ptr<TextMetrics> metrics);

// Text. The content size is the dimensions when set, else the size of the laid-out text. With a
// dimensions width > 0 the text wraps at spaces (or anywhere in a word longer than the width).
// Anchor at the centre.
class Label : public Node {
public:
    // `font` is a font file ("fonts/x.ttf") or a system font name; the backend decides.
    static Ref<Label> Create(const std::string& text, const std::string& font, float size);
    static Ref<Label> Create(const std::string& text, const std::string& font, float size,
                             Size dimensions, TextHAlign hAlign, TextVAlign vAlign);

    Label();
    const char* Kind() const override { return "Label"; }

    void SetString(const std::string& text);
    const std::string& String() const { return text_; }
    void SetFontName(const std::string& font);
    const std::string& FontName() const { return font_; }
    void SetFontSize(float size);
    float FontSize() const { return size_; }
    // The colour of the glyphs (the node tint multiplies it).
    void SetTextColor(Color3 color) { textColor_ = color; }
    Color3 TextColor() const { return textColor_; }
    void EnableOutline(Color3 color, float width);
    void DisableOutline() { outlineWidth_ = 0; }
    Color3 OutlineColor() const { return outlineColor_; }
    float OutlineWidth() const { return outlineWidth_; }
    // (0, 0): sized by the text.
    void SetDimensions(Size dimensions);
    Size Dimensions() const { return dimensions_; }
    void SetHorizontalAlignment(TextHAlign align) { hAlign_ = align; }
    void SetVerticalAlignment(TextVAlign align) { vAlign_ = align; }
    TextHAlign HorizontalAlignment() const { return hAlign_; }
    TextVAlign VerticalAlignment() const { return vAlign_; }
    // Extra points between lines.
    void SetLineSpacing(float spacing);
    float LineSpacing() const { return lineSpacing_; }

    // The text broken into the lines drawn.
    const std::vector<std::string>& Lines() const { return lines_; }
    // The laid-out text's size (independent of the dimensions).
    Size TextSize() const { return textSize_; }

    // The model's look, its text and layout included (see Node::CopyLookFrom).
    void CopyLookFrom(const Label& model);

    void DescribeInto(std::string& out) const override;

private:
    // Lays the text out again. The setters skip it when the value is the one laid out already
    // (the layout depends on nothing else), so a label set to its own text every second costs
    // no layout.
    void Layout();
    void LayParagraph(const std::string& paragraph, float& width);
    bool LayoutIsCurrent() const;

    std::string text_;
    std::string font_;
    float size_ = 12;
    Color3 textColor_ = kWhite;
    Color3 outlineColor_ = kBlack;
    float outlineWidth_ = 0;
    Size dimensions_;
    TextHAlign hAlign_ = TextHAlign::Left;
    TextVAlign vAlign_ = TextVAlign::Top;
    float lineSpacing_ = 0;
    std::vector<std::string> lines_;
    Size textSize_;
    bool laidOut_ = false;
    unsigned laidOutGeneration_ = 0;
    Size laidOutSize_;
};

}  // namespace engine
