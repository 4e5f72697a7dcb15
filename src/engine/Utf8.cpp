/*
 * Reads the sequence length from the lead byte, then shifts in six bits per following byte.
 */
#include "engine/Utf8.h"

namespace engine {

std::uint32_t NextCodePoint(const std::string& s, std::size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // For E2 82 AC, extra is 2, the mask 0x0F leaves 2, and the loop gives 0x20AC.
    std::uint32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    std::size_t start = i++;
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            i = start + 1;
            return c;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        ++i;
    }
    return cp;
}

}  // namespace engine
