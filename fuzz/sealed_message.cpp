// Feeds arbitrary input to the two readers of text that comes from the network: the base64
// decoder and the opening of sealed platform messages. Neither may crash or read out of bounds,
// and each must either refuse the input or give a result consistent with it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/Base64.h"
#include "engine/Log.h"
#include "net/crypto/MadLumenCrypto.h"

namespace fuzz {

// Returns nullptr when the input was handled soundly, else what went wrong.
inline const char* CheckSealedMessage(const std::uint8_t* data, std::size_t size) {
    static Lumen::MadLumenCrypto crypto("fuzz-pass!");
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The decoder accepts exactly one text per byte string: what it decodes encodes back to the
    // same text.
    auto decoded = engine::Base64Decode(text);
    if (decoded && engine::Base64Encode(decoded->data(), decoded->size()) != text) {
        return "base64 decoded a text that is not the encoding of its bytes";
    }

    // The input as a sealed text, as a reply body would arrive.
    std::string opened = "unset";
    int result = crypto.aesDecrypt256(text, opened);
    if (result > 0) {
        if (!decoded || static_cast<std::size_t>(result) != decoded->size() - 64 + 1 ||
            opened.size() != static_cast<std::size_t>(result - 1)) {
            return "an opened message has the wrong length";
        }
    } else if (opened != "unset") {
        return "a refused message changed the output";
    } else if (result < -1) {
        return "unknown result";
    }

    // The input as the bytes of a message, so that any bytes reach the shape and tag checks.
    std::string asMessage = engine::Base64Encode(data, size);
    opened = "unset";
    result = crypto.aesDecrypt256(asMessage, opened);
    const bool wellFormed = size >= 96 && (size - 64) % 32 == 0;
    if (!wellFormed && result != 0) {
        return "a message of the wrong shape was not refused with 0";
    }
    if (wellFormed && result == 0) {
        return "a message of the right shape was refused as malformed";
    }
    if (result > 0 && opened.size() != size - 64) {
        return "an opened message has the wrong length";
    }
    return nullptr;
}

}  // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Most inputs fail the tag check, which logs a line each time.
    engine::SetLogSink([](const std::string&, void*) {}, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const char* problem = fuzz::CheckSealedMessage(data, size)) {
        std::fprintf(stderr, "sealed_message: %s\n", problem);
        std::abort();
    }
    return 0;
}
