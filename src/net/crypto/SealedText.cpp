#include "net/crypto/SealedText.h"

#include <fstream>
#include <iterator>

namespace Lumen {

bool ReadPassPhraseFile(const std::string& path, std::string& phrase, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the pass file " + path;
        return false;
    }
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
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
        result.status = status < 0 ? OpenStatus::TagMismatch : OpenStatus::Malformed;
    }
    return result;
}

}  // namespace Lumen
