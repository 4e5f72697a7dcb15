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

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

}  // namespace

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

void SetTextMetrics(std::unique_ptr<TextMetrics> metrics) {
    MetricsSlot() = metrics ? std::move(metrics) : std::make_unique<PlainTextMetrics>();
}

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

void Label::SetString(const std::string& text) {
    text_ = text;
    Layout();
}

void Label::SetFontName(const std::string& font) {
    font_ = font;
    Layout();
}

void Label::SetFontSize(float size) {
    size_ = size;
    Layout();
}

void Label::EnableOutline(Color3 color, float width) {
    outlineColor_ = color;
    outlineWidth_ = width;
}

void Label::SetDimensions(Size dimensions) {
    dimensions_ = dimensions;
    Layout();
}

void Label::SetLineSpacing(float spacing) {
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

void Label::Layout() {
    const TextMetrics& metrics = CurrentTextMetrics();
    const float maxWidth = dimensions_.width;
    lines_.clear();
    for (const std::string& paragraph : SplitLines(text_)) {
        if (maxWidth <= 0 || metrics.LineWidth(paragraph, font_, size_) <= maxWidth) {
            lines_.push_back(paragraph);
            continue;
        }
        // Greedy wrapping at spaces; a word wider than the box is cut by characters.
        std::string line;
        size_t i = 0;
        while (i < paragraph.size()) {
            size_t wordEnd = paragraph.find(' ', i);
            if (wordEnd == std::string::npos) {
                wordEnd = paragraph.size();
            }
            std::string word = paragraph.substr(i, wordEnd - i);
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
                line = piece;
            }
            i = wordEnd + 1;
        }
        lines_.push_back(line);
    }
    float width = 0;
    for (const auto& line : lines_) {
        width = std::max(width, metrics.LineWidth(line, font_, size_));
    }
    float lineHeight = metrics.LineHeight(font_, size_);
    float height = lines_.empty() ? 0
                                  : lineHeight * static_cast<float>(lines_.size()) +
                                        lineSpacing_ * static_cast<float>(lines_.size() - 1);
    textSize_ = {width, height};
    SetContentSize({dimensions_.width > 0 ? dimensions_.width : width,
                    dimensions_.height > 0 ? dimensions_.height : height});
}

void Label::DescribeInto(std::string& out) const {
    out += " text=\"" + text_ + "\"";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, " size=%g", size_);
    out += buffer;
}

}  // namespace engine
