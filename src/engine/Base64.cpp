#include "engine/Base64.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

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

// The two characters of every 12-bit value: a group of three bytes is two lookups. Saves encode
// their whole store on every save, so this is on the path of every save.
constexpr std::array<std::array<char, 2>, 4096> MakePairTable() {
    std::array<std::array<char, 2>, 4096> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = {kAlphabet[i >> 6], kAlphabet[i & 0x3f]};
    }
    return table;
}

constexpr std::array<std::array<char, 2>, 4096> kPairs = MakePairTable();

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define REALMTAP_BASE64_SSSE3 1

// Twelve bytes to sixteen characters in vector registers (the method of W. Mula and D. Lemire,
// "Faster Base64 Encoding and Decoding using AVX2 Instructions", 2018, in its SSSE3 form): the
// bytes are spread so that each 32-bit lane holds one group of three, the four 6-bit values of a
// lane are moved into its four bytes by two multiplications, and each value becomes its
// character by adding the offset of its range of the alphabet. Reads four bytes past the twelve
// it encodes, so sixteen must be there. Returns the number of bytes encoded.
__attribute__((target("ssse3"))) std::size_t EncodeVectors(const unsigned char* bytes,
                                                           std::size_t length, char* out) {
    const __m128i spread = _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1);
    const __m128i offsets =
        _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                      '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
    std::size_t i = 0;
    for (; i + 16 <= length; i += 12) {
        __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        in = _mm_shuffle_epi8(in, spread);
        const __m128i high = _mm_mulhi_epu16(_mm_and_si128(in, _mm_set1_epi32(0x0fc0fc00)),
                                             _mm_set1_epi32(0x04000040));
        const __m128i low = _mm_mullo_epi16(_mm_and_si128(in, _mm_set1_epi32(0x003f03f0)),
                                            _mm_set1_epi32(0x01000010));
        const __m128i values = _mm_or_si128(high, low);  // one 6-bit value a byte
        // The range of each value: 0 for 26-51, 1-12 for 52-63, 13 for 0-25.
        __m128i range = _mm_subs_epu8(values, _mm_set1_epi8(51));
        range = _mm_or_si128(
            range, _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), values), _mm_set1_epi8(13)));
        const __m128i chars = _mm_add_epi8(_mm_shuffle_epi8(offsets, range), values);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i / 3 * 4), chars);
    }
    return i;
}

bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

}  // namespace

std::string Base64Encode(const void* data, std::size_t length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string text;
    text.resize(Base64EncodedLength(length));
    char* out = text.data();
    std::size_t i = 0;
#ifdef REALMTAP_BASE64_SSSE3
    if (HasSsse3()) {
        i = EncodeVectors(bytes, length, out);
        out += i / 3 * 4;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        // Six bytes at a time, read as one word (eight bytes, so two more must be there).
        for (; i + 8 <= length; i += 6) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, sizeof word);
            word = __builtin_bswap64(word);
            char chars[8];
            std::memcpy(chars, kPairs[(word >> 52) & 0xfff].data(), 2);
            std::memcpy(chars + 2, kPairs[(word >> 40) & 0xfff].data(), 2);
            std::memcpy(chars + 4, kPairs[(word >> 28) & 0xfff].data(), 2);
            std::memcpy(chars + 6, kPairs[(word >> 16) & 0xfff].data(), 2);
            std::memcpy(out, chars, sizeof chars);
            out += 8;
        }
    }
    for (; i + 3 <= length; i += 3) {
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) |
                                    (std::uint32_t{bytes[i + 1]} << 8) |
                                    std::uint32_t{bytes[i + 2]};
        std::memcpy(out, kPairs[group >> 12].data(), 2);
        std::memcpy(out + 2, kPairs[group & 0xfff].data(), 2);
        out += 4;
    }
    std::size_t rest = length - i;
    if (rest > 0) {
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) {
            group |= std::uint32_t{bytes[i + 1]} << 8;
        }
        out[0] = kAlphabet[(group >> 18) & 0x3f];
        out[1] = kAlphabet[(group >> 12) & 0x3f];
        out[2] = rest == 2 ? kAlphabet[(group >> 6) & 0x3f] : '=';
        out[3] = '=';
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
