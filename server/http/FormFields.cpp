/*
 * Splits a form body into decoded key and value pairs, kept in the order they arrived, and looks
 * them up by key. Parse cuts at '&' and '=' before FormDecode runs, so an escaped separator (%26,
 * %3D) stays part of its text. HexValue also serves the path decoding of the HTTP server, which
 * relies on -1 to spot a bad escape.
 */
#include "http/FormFields.h"

namespace realmtap_server {

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> FormDecode(std::string_view text) {
    // Written through a pointer into a string of the largest size it can take, then cut to
    // size: a team upload's records are a few KB, nearly every character of them escaped.
    std::string decoded(text.size(), '\0');
    char* out = decoded.data();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            *out++ = ' ';
        } else if (c == '%') {
            // Both digits must lie inside the text: "%41" passes (0 + 2 < 3), "%4" does not (0 + 2
            // >= 2).
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            *out++ = static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            *out++ = c;
        }
    }
    decoded.resize(static_cast<std::size_t>(out - decoded.data()));
    return decoded;
}

std::optional<FormFields> FormFields::Parse(std::string_view body) {
    FormFields form;
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos) {
            end = body.size();
        }
        std::string_view pair = body.substr(start, end - start);
        // After the last pair this lies beyond the body's size, which ends the loop.
        start = end + 1;
        if (pair.empty()) {
            continue;
        }
        std::size_t equals = pair.find('=');
        // Without '=' the whole pair is the key and its value is empty; with several, as in
        // "a=b=c", the first one splits.
        std::optional<std::string> key = FormDecode(pair.substr(0, equals));
        std::optional<std::string> value = FormDecode(
            equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
        if (!key || !value) {
            return std::nullopt;
        }
        form.fields_.emplace_back(std::move(*key), std::move(*value));
    }
    return form;
}

// The pointer refers into this form and is valid only while the form lives; null means absent,
// unlike a present but empty value.
const std::string* FormFields::Find(std::string_view key) const {
    for (const auto& [name, value] : fields_) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

}  // namespace realmtap_server
