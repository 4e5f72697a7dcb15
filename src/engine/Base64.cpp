#include "engine/Base64.h"

#include <array>
#include <cstdint>

namespace engine {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xff;

constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
    std::array<std::uint8_t, 256> table{};
    for (auto& entry : table) {
        entry = kInvalid;
    }
    for (std::uint8_t i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kDecode = MakeDecodeTable();

}  // namespace

std::string Base64Encode(const void* data, std::size_t length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string text;
    text.resize(Base64EncodedLength(length));
    std::size_t out = 0;
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) |
                              std::uint32_t{bytes[i + 2]};
        text[out++] = kAlphabet[(group >> 18) & 0x3f];
        text[out++] = kAlphabet[(group >> 12) & 0x3f];
        text[out++] = kAlphabet[(group >> 6) & 0x3f];
        text[out++] = kAlphabet[group & 0x3f];
    }
    std::size_t rest = length - i;
    if (rest > 0) {
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) {
            group |= std::uint32_t{bytes[i + 1]} << 8;
        }
        text[out++] = kAlphabet[(group >> 18) & 0x3f];
        text[out++] = kAlphabet[(group >> 12) & 0x3f];
        text[out++] = rest == 2 ? kAlphabet[(group >> 6) & 0x3f] : '=';
        text[out++] = '=';
    }
    return text;
}

std::optional<std::vector<unsigned char>> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::size_t padding = 0;
    if (!text.empty() && text[text.size() - 1] == '=') {
        padding = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
    }
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() / 4 * 3);
    const std::size_t significant = text.size() - padding;
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < significant; ++i) {
        std::uint8_t value = kDecode[static_cast<unsigned char>(text[i])];
        if (value == kInvalid) {
            return std::nullopt;  // also catches "=" before the end
        }
        group = (group << 6) | value;
        if (i % 4 == 3) {
            bytes.push_back(static_cast<unsigned char>(group >> 16));
            bytes.push_back(static_cast<unsigned char>(group >> 8));
            bytes.push_back(static_cast<unsigned char>(group));
            group = 0;
        }
    }
    if (padding == 1) {
        // Three characters carry 18 bits: two bytes and two bits that must be zero.
        if ((group & 0x3) != 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<unsigned char>(group >> 10));
        bytes.push_back(static_cast<unsigned char>(group >> 2));
    } else if (padding == 2) {
        // Two characters carry 12 bits: one byte and four bits that must be zero.
        if ((group & 0xf) != 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<unsigned char>(group >> 4));
    }
    return bytes;
}

}  // namespace engine
