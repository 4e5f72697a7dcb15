/*
 * Prepares what a tool reads from outside for MadLumenCrypto: one function takes a pass phrase
 * from a file, the other trims a sealed text, opens it and turns the numeric result into an
 * OpenStatus.
 */
#include "net/crypto/SealedText.h"

#include <optional>

#include "engine/BoundedRead.h"

namespace Lumen {

bool ReadPassPhraseFile(const std::string& path, std::string& phrase, std::string& error) {
    // A pass phrase is a line of text; anything near this size is the wrong file.
    constexpr std::size_t kPassFileLimit = 64 * 1024;
    std::string readError;
    std::optional<std::string> text = engine::ReadFileBounded(path, kPassFileLimit, readError);
    if (!text) {
        error = "the pass file: " + readError;
        return false;
    }
    std::string content = std::move(*text);
    // Removes one "\n" or "\r\n" and nothing else: "abc\r\n" gives "abc", but "abc \n" keeps its
    // space, which then counts towards the key.
    if (!content.empty() && content.back() == '\n') {
        content.pop_back();
        if (!content.empty() && content.back() == '\r') {
            content.pop_back();
        }
    }
    if (content.empty()) {
        error = "the pass file " + path + " is empty";
        return false;
    }
    // Written only on success; a failure leaves the caller's phrase as it was.
    phrase = std::move(content);
    return true;
}

OpenedText OpenSealedText(MadLumenCrypto& crypto, std::string_view sealed) {
    while (!sealed.empty() && (sealed.back() == '\n' || sealed.back() == '\r' ||
                               sealed.back() == ' ' || sealed.back() == '\t')) {
        sealed.remove_suffix(1);
    }
    OpenedText result;
    std::string opened;
    int status = crypto.aesDecrypt256(std::string(sealed), opened);
    if (status > 0) {
        result.status = OpenStatus::Opened;
        result.text = MadLumenCrypto::PlaintextOf(opened);
    } else {
        // Negative means the tag differed, zero that the text was refused earlier.
        result.status = status < 0 ? OpenStatus::TagMismatch : OpenStatus::Malformed;
    }
    return result;
}

}  // namespace Lumen
