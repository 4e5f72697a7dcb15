#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

// Decodes the UTF-8 code point that starts at byte `i` of `s` and moves `i` past it. A malformed
// or cut-short sequence counts as one character: its first byte, and `i` moves by one. Text
// measuring and drawing both walk a label's text this way, so they agree on its characters.
// `i` must be below s.size().
std::uint32_t NextCodePoint(const std::string& s, std::size_t& i);

}  // namespace engine
