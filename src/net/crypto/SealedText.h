#pragma once

#include <string>
#include <string_view>

#include "net/crypto/MadLumenCrypto.h"

namespace Lumen {

// Reads a pass phrase kept in a file: the whole content without one trailing line end. False,
// with the reason in `error`, when the file cannot be read or holds no pass phrase.
bool ReadPassPhraseFile(const std::string& path, std::string& phrase, std::string& error);

enum class OpenStatus { Opened, TagMismatch, Malformed };

struct OpenedText {
    OpenStatus status = OpenStatus::Malformed;
    std::string text;  // when opened: the plaintext up to its first zero byte
};

// Opens a sealed base64 text as a tool receives it: trailing blanks and line ends are dropped
// first (anything else outside the alphabet makes the text malformed).
OpenedText OpenSealedText(MadLumenCrypto& crypto, std::string_view sealed);

}  // namespace Lumen
