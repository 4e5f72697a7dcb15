#pragma once

// What the server takes as text from a client: valid UTF-8 without control bytes. Names,
// messages, ids and saves are served again to other players or to the game, so a NUL (which
// cuts a string in C code), a line break or a terminal escape in them, or bytes that are not
// UTF-8 (which a JSON reply cannot carry unaltered), are refused where they come in.

#include <cstddef>
#include <string_view>

namespace realmtap_server {

// Length of the valid UTF-8 sequence at text[i], or 0 when it is not one (overlong forms,
// surrogates and code points beyond U+10FFFF are not).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

// Valid UTF-8 with no byte below 0x20 and no DEL.
bool IsPlainText(std::string_view text);

// A JSON text whose strings, once decoded, are plain text: valid UTF-8, no control bytes raw or
// escaped (\u0000 to \u001f, \u007f, \b \f \n \r \t).
bool IsPlainJson(std::string_view json);

}  // namespace realmtap_server
