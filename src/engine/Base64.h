#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Standard base64 (alphabet A-Z a-z 0-9 + /), "=" padding, no line breaks.
std::string Base64Encode(const void* data, std::size_t length);
inline std::string Base64Encode(std::string_view bytes) {
    return Base64Encode(bytes.data(), bytes.size());
}

// Decodes standard padded base64. Anything else gives nothing rather than a best guess: a length
// that is not a multiple of 4, a character outside the alphabet (line breaks and blanks
// included), "=" anywhere but the last one or two places, or padding bits that are not zero (so
// every byte string has exactly one accepted text). The empty text decodes to no bytes.
std::optional<std::vector<unsigned char>> Base64Decode(std::string_view text);

// The number of characters Base64Encode gives for `length` bytes.
constexpr std::size_t Base64EncodedLength(std::size_t length) {
    return (length + 2) / 3 * 4;
}

}  // namespace engine
