/*
 * Checks UTF-8 sequence by sequence and builds two stricter tests on that. IsPlainText walks the
 * raw bytes, and IsPlainJson runs it first, then looks for escapes that would decode to control
 * characters. Neither test checks JSON syntax.
 */
#include "http/PlainText.h"

namespace realmtap_server {

// Reads text[i] before checking any length, so i must be less than text.size().
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char first = byte(i);
    // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only start overlong forms, and
    // 0xF5 upwards would pass U+10FFFF.
    std::size_t length = first < 0x80                     ? 1
                         : first >= 0xC2 && first <= 0xDF ? 2
                         : first >= 0xE0 && first <= 0xEF ? 3
                         : first >= 0xF0 && first <= 0xF4 ? 4
                                                          : 0;
    if (length == 0 || i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
    }
    unsigned char second = length > 1 ? byte(i + 1) : 0;
    // The second byte settles what the first leaves open: E0 A0 starts at U+0800, ED A0 would be
    // the first surrogate, F0 90 starts at U+10000 and F4 90 would be U+110000.
    if ((first == 0xE0 && second < 0xA0) || (first == 0xED && second > 0x9F) ||
        (first == 0xF0 && second < 0x90) || (first == 0xF4 && second > 0x8F)) {
        return 0;
    }
    return length;
}

bool IsPlainText(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            ++i;  // printable ASCII, most of every text: one comparison each
            continue;
        }
        if (c < 0x20 || c == 0x7f) {
            return false;
        }
        std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

bool IsPlainJson(std::string_view json) {
    if (!IsPlainText(json)) {
        return false;
    }
    for (std::size_t i = 0; i + 1 < json.size(); ++i) {
        if (json[i] != '\\') {
            continue;
        }
        const char escaped = json[i + 1];
        if (escaped == 'b' || escaped == 'f' || escaped == 'n' || escaped == 'r' ||
            escaped == 't') {
            return false;
        }
        if (escaped == 'u' && i + 5 < json.size()) {
            const std::string_view code = json.substr(i + 2, 4);
            const bool control = code.substr(0, 2) == "00" &&
                                 (code[2] == '0' || code[2] == '1' ||
                                  ((code[2] == '7') && (code[3] == 'f' || code[3] == 'F')));
            if (control) {
                return false;
            }
        }
        // Without this step, an escaped backslash followed by the letter n would be taken for a
        // line break.
        ++i;  // the escaped character is not the start of another escape
    }
    return true;
}

}  // namespace realmtap_server
