/*
 * Breaks a label's text into lines and measures them, giving the node a content size that fits its
 * text or its fixed dimensions. Widths and heights come from one TextMetrics object shared by the
 * whole process, and every swap of it raises a generation number. A label remembers the generation
 * and the content size of its last layout. The setters for text, font, size, dimensions and
 * spacing call Layout() only when their value or that record no longer matches. Layout() splits
 * the text at line breaks and leaves the wrapping to LayParagraph().
 */
#include "engine/Label.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "engine/Utf8.h"

namespace engine {
namespace {

std::unique_ptr<TextMetrics>& MetricsSlot() {
    static std::unique_ptr<TextMetrics> metrics = std::make_unique<PlainTextMetrics>();
    return metrics;
}

// Bumped whenever other metrics are installed: a layout made with the old ones is stale.
unsigned& MetricsGeneration() {
    static unsigned generation = 0;
    return generation;
}

}  // namespace

// NextCodePoint() moves i past the bytes it reads. At size 20, two ASCII letters and one Hangul
// syllable come to 10 + 10 + 20 = 40.
float PlainTextMetrics::LineWidth(const std::string& line, const std::string&, float size) const {
    float width = 0;
    for (size_t i = 0; i < line.size();) {
        std::uint32_t cp = NextCodePoint(line, i);
        width += cp >= 0x1100 ? size : size / 2;
    }
    return width;
}

float PlainTextMetrics::LineHeight(const std::string&, float size) const {
    return size;
}

const TextMetrics& CurrentTextMetrics() {
    return *MetricsSlot();
}

// The old metrics are destroyed here, so a reference from CurrentTextMetrics() must not be kept
// across this call. Existing labels keep their old lines until a layout setter is next called,
// even with an unchanged value.
void SetTextMetrics(std::unique_ptr<TextMetrics> metrics) {
    MetricsSlot() = metrics ? std::move(metrics) : std::make_unique<PlainTextMetrics>();
    ++MetricsGeneration();
}

// The fields are written directly so that only SetString() lays out, once. It does so for an empty
// text too, as a new label has no current layout.
Ref<Label> Label::Create(const std::string& text, const std::string& font, float size) {
    auto label = Make<Label>();
    label->font_ = font;
    label->size_ = size;
    label->SetString(text);
    return label;
}

Ref<Label> Label::Create(const std::string& text, const std::string& font, float size,
                         Size dimensions, TextHAlign hAlign, TextVAlign vAlign) {
    auto label = Make<Label>();
    label->font_ = font;
    label->size_ = size;
    label->dimensions_ = dimensions;
    label->hAlign_ = hAlign;
    label->vAlign_ = vAlign;
    label->SetString(text);
    return label;
}

Label::Label() {
    SetAnchorPoint({0.5f, 0.5f});
}

// A content size set on the node after the layout also counts as stale, so the next layout setter
// computes it afresh.
bool Label::LayoutIsCurrent() const {
    return laidOut_ && laidOutGeneration_ == MetricsGeneration() && ContentSize() == laidOutSize_;
}

void Label::SetString(const std::string& text) {
    if (text == text_ && LayoutIsCurrent()) {
        return;
    }
    text_ = text;
    Layout();
}

void Label::SetFontName(const std::string& font) {
    if (font == font_ && LayoutIsCurrent()) {
        return;
    }
    font_ = font;
    Layout();
}

void Label::SetFontSize(float size) {
    if (size == size_ && LayoutIsCurrent()) {
        return;
    }
    size_ = size;
    Layout();
}

// No layout here: the outline takes no part in the measured size.
void Label::EnableOutline(Color3 color, float width) {
    outlineColor_ = color;
    outlineWidth_ = width;
}

void Label::SetDimensions(Size dimensions) {
    if (dimensions == dimensions_ && LayoutIsCurrent()) {
        return;
    }
    dimensions_ = dimensions;
    Layout();
}

void Label::SetLineSpacing(float spacing) {
    if (spacing == lineSpacing_ && LayoutIsCurrent()) {
        return;
    }
    lineSpacing_ = spacing;
    Layout();
}

namespace {

// Marks a line may not begin with: the closing punctuation of Japanese and Korean texts (and
// ASCII's), which belongs to the text before it.
bool NeverStartsALine(std::uint32_t code) {
    static constexpr std::uint32_t kClosing[] = {
        0x3002, 0x3001, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF01, 0xFF09,
        0x300D, 0x300F, 0x3011, 0x3009, 0x300B, 0x2026, 0x30FC, '.',    ',',
        ':',    ';',    '!',    '?',    ')',    ']',    '%'};
    return std::find(std::begin(kClosing), std::end(kClosing), code) != std::end(kClosing);
}

// Where the last code point of `text` begins (0 for one of a single code point).
size_t LastCodePointStart(const std::string& text) {
    // UTF-8 continuation bytes have the form 10xxxxxx; the walk back stops at the first byte that
    // does not.
    size_t at = text.size();
    while (at > 0) {
        --at;
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
            break;
        }
    }
    return at;
}

}  // namespace

// Appends the lines of one paragraph to lines_ and raises width to the widest of them, leaving the
// lines of earlier paragraphs alone. Even an empty paragraph adds a line, so blank lines keep
// their height.
void Label::LayParagraph(const std::string& paragraph, float& width) {
    const TextMetrics& metrics = CurrentTextMetrics();
    const float maxWidth = dimensions_.width;
    if (maxWidth <= 0) {
        lines_.push_back(paragraph);
        width = std::max(width, metrics.LineWidth(paragraph, font_, size_));
        return;
    }
    const float whole = metrics.LineWidth(paragraph, font_, size_);
    if (whole <= maxWidth) {
        lines_.push_back(paragraph);
        width = std::max(width, whole);
        return;
    }
    const size_t first = lines_.size();
    // Greedy wrapping at spaces; a word wider than the box is cut by characters.
    std::string line;
    size_t i = 0;
    while (i < paragraph.size()) {
        size_t wordEnd = paragraph.find(' ', i);
        if (wordEnd == std::string::npos) {
            wordEnd = paragraph.size();
        }
        std::string word = paragraph.substr(i, wordEnd - i);
        // An empty word comes from a doubled or leading space: within a line it adds that space
        // back, at the start of a line it adds nothing.
        std::string candidate = line.empty() ? word : line + " " + word;
        if (metrics.LineWidth(candidate, font_, size_) <= maxWidth) {
            line = candidate;
        } else {
            if (!line.empty()) {
                lines_.push_back(line);
                line.clear();
            }
            // Cut an over-long word (Japanese has no spaces: a sentence is one word).
            std::string piece;
            for (size_t k = 0; k < word.size();) {
                size_t begin = k;
                const std::uint32_t code = NextCodePoint(word, k);
                const std::string character = word.substr(begin, k - begin);
                std::string next = piece + character;
                if (!piece.empty() && metrics.LineWidth(next, font_, size_) > maxWidth) {
                    const size_t last = LastCodePointStart(piece);
                    // At size 10 in plain metrics and a width of 20, "abcd." would leave the full
                    // stop alone on the second line; the lines become "abc" and "d." instead. When
                    // last is 0 the piece is a single character, and moving it down would leave an
                    // empty line.
                    if (NeverStartsALine(code) && last > 0) {
                        // A closing mark takes the character before it down with it.
                        lines_.push_back(piece.substr(0, last));
                        piece = piece.substr(last) + character;
                    } else {
                        lines_.push_back(piece);
                        piece = character;
                    }
                } else {
                    piece = next;
                }
            }
            // The rest of a cut word stays open, so the next word can still join it on this line.
            line = piece;
        }
        i = wordEnd + 1;
    }
    lines_.push_back(line);
    for (size_t k = first; k < lines_.size(); ++k) {
        width = std::max(width, metrics.LineWidth(lines_[k], font_, size_));
    }
}

void Label::Layout() {
    const TextMetrics& metrics = CurrentTextMetrics();
    lines_.clear();
    float width = 0;
    // One paragraph a line break; most labels have none and are laid out from the text itself.
    if (text_.find('\n') == std::string::npos) {
        LayParagraph(text_, width);
    } else {
        size_t start = 0;
        while (true) {
            size_t end = text_.find('\n', start);
            if (end == std::string::npos) {
                end = text_.size();
            }
            LayParagraph(text_.substr(start, end - start), width);
            if (end == text_.size()) {
                break;
            }
            start = end + 1;
        }
    }
    // Spacing goes between lines only: three lines of height 20 with spacing 4 make 60 + 8 = 68.
    float lineHeight = metrics.LineHeight(font_, size_);
    float height = lines_.empty() ? 0
                                  : lineHeight * static_cast<float>(lines_.size()) +
                                        lineSpacing_ * static_cast<float>(lines_.size() - 1);
    textSize_ = {width, height};
    SetContentSize({dimensions_.width > 0 ? dimensions_.width : width,
                    dimensions_.height > 0 ? dimensions_.height : height});
    laidOut_ = true;
    laidOutGeneration_ = MetricsGeneration();
    laidOutSize_ = ContentSize();
}

// The finished layout is copied, not computed again. Its generation and size come along, so the
// copy of a stale model is stale too and its next layout setter lays it out.
void Label::CopyLookFrom(const Label& model) {
    Node::CopyLookFrom(model);
    text_ = model.text_;
    font_ = model.font_;
    size_ = model.size_;
    textColor_ = model.textColor_;
    outlineColor_ = model.outlineColor_;
    outlineWidth_ = model.outlineWidth_;
    dimensions_ = model.dimensions_;
    hAlign_ = model.hAlign_;
    vAlign_ = model.vAlign_;
    lineSpacing_ = model.lineSpacing_;
    lines_ = model.lines_;
    textSize_ = model.textSize_;
    laidOut_ = model.laidOut_;
    laidOutGeneration_ = model.laidOutGeneration_;
    laidOutSize_ = model.laidOutSize_;
}

void Label::DescribeInto(std::string& out) const {
    out += " text=\"" + text_ + "\"";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, " size=%g", size_);
    out += buffer;
}

}  // namespace engine
