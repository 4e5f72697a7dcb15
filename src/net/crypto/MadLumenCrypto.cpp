/*
 * Turns a text into a sealed base64 message and back. aesEncrypt256 draws a chain value, hashes
 * the pass phrase into a key, has encryptData build the cipher region, then appends the chain
 * value and the tag and encodes the whole. aesDecrypt256 finds those parts by counting back from
 * the end and checks the tag before decryptData runs. The object holds just the pass phrase and
 * three widths, so one message never depends on another.
 */
#include "net/crypto/MadLumenCrypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <climits>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "engine/Base64.h"
#include "engine/Log.h"
#include "net/crypto/CRijndael.h"

namespace Lumen {
namespace {

constexpr int kWidth = 32;  // key, block, chain value and tag are all 32 bytes

// Fetching an algorithm is costly and thread-safe; every message after the first reuses it.
EVP_MAC* HmacAlgorithm() {
    // The static is set once, so a failed fetch is kept too: the null stays for the life of the
    // process and getHMac throws on every call.
    static EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return mac;
}

// Keys and key-sized buffers are wiped before their memory is given back.
struct WipedKey {
    // Filled by a single sha256 call. Growing it again could move the bytes and leave the old copy
    // unwiped.
    std::vector<unsigned char> bytes;
    ~WipedKey() {
        if (!bytes.empty()) {
            OPENSSL_cleanse(bytes.data(), bytes.size());
        }
    }
};

}  // namespace

// The three widths must stay 32: the local arrays are sized by kWidth but filled and copied by
// these public members.
MadLumenCrypto::MadLumenCrypto(std::string phrase)
    : ivLength(kWidth), macLength(kWidth), blockSize(kWidth), passPhrase(std::move(phrase)) {}

bool MadLumenCrypto::getRandKey(unsigned char* buffer, int count) {
    return count >= 0 && RAND_bytes(buffer, count) == 1;
}

void MadLumenCrypto::sha256(const std::string& text, std::vector<unsigned char>& out) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 unavailable");
    }
    // Appends, so a caller that wants a key must pass an empty vector; getHMac is given the
    // vector's whole size as the key length.
    out.insert(out.end(), digest, digest + length);
    OPENSSL_cleanse(digest, sizeof(digest));
}

void MadLumenCrypto::getHMac(unsigned char* out, const unsigned char* data, std::size_t dataLength,
                             const unsigned char* key, std::size_t keyLength) {
    // OpenSSL takes this parameter as a non-const char*, hence a local array and not a literal.
    // The length 0 below makes it measure the string itself.
    char digestName[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
        OSSL_PARAM_construct_end(),
    };
    EVP_MAC_CTX* context = HmacAlgorithm() ? EVP_MAC_CTX_new(HmacAlgorithm()) : nullptr;
    std::size_t written = 0;
    bool ok = context != nullptr && EVP_MAC_init(context, key, keyLength, params) == 1 &&
              EVP_MAC_update(context, data, dataLength) == 1 &&
              EVP_MAC_final(context, out, &written, static_cast<std::size_t>(kWidth)) == 1 &&
              written == static_cast<std::size_t>(kWidth);
    // Freed before the throw so that a failure does not leak the context; freeing null does
    // nothing.
    EVP_MAC_CTX_free(context);
    if (!ok) {
        throw std::runtime_error("HMAC-SHA256 unavailable");
    }
}

bool MadLumenCrypto::checkHMac(const unsigned char* a, const unsigned char* b) const {
    return CRYPTO_memcmp(a, b, static_cast<std::size_t>(macLength)) == 0;
}

int MadLumenCrypto::base64Encode(const unsigned char* bytes, std::size_t length, std::string& out) {
    out = engine::Base64Encode(bytes, length);
    return static_cast<int>(out.size());
}

int MadLumenCrypto::base64Decode(const char* text, std::size_t length,
                                 std::vector<unsigned char>& out) {
    auto decoded = engine::Base64Decode(std::string_view(text, length));
    if (!decoded || decoded->size() > static_cast<std::size_t>(INT_MAX)) {
        out.clear();
        return 0;
    }
    out = std::move(*decoded);
    return static_cast<int>(out.size());
}

int MadLumenCrypto::encryptData(const unsigned char* plain, int length, const unsigned char* key,
                                const unsigned char* chainValue, int chainLength,
                                std::vector<unsigned char>& out) {
    (void)chainLength;  // the block is 32 bytes, so the cipher takes 32 bytes of chain value
    // Rounds up to the next block even when the length already fits: 0 and 31 give 32, while 32
    // gives 64. At least one zero byte therefore follows the text, which is what PlaintextOf looks
    // for.
    const int padded = blockSize * (length / blockSize + 1);
    std::vector<unsigned char> buffer(static_cast<std::size_t>(padded), 0);
    if (length > 0) {
        std::memcpy(buffer.data(), plain, static_cast<std::size_t>(length));
    }
    // Encrypt is given only the padded bytes, so the last 32 bytes of `out` keep the zeros set
    // here.
    out.assign(static_cast<std::size_t>(padded + kWidth), 0);
    CRijndael cipher;
    // Both widths are 32. AES has a fixed 16-byte block, so a standard AES routine cannot read or
    // write these messages.
    cipher.MakeKey(key, chainValue, kWidth, kWidth);
    cipher.Encrypt(buffer.data(), out.data(), buffer.size(), CRijndael::CBC);
    OPENSSL_cleanse(buffer.data(), buffer.size());
    return padded + kWidth;
}

int MadLumenCrypto::decryptData(const unsigned char* cipherRegion, int length,
                                const unsigned char* key, const unsigned char* chainValue,
                                int chainLength, std::vector<unsigned char>& out) {
    (void)chainLength;
    out.assign(static_cast<std::size_t>(length), 0);
    CRijndael cipher;
    cipher.MakeKey(key, chainValue, kWidth, kWidth);
    cipher.Decrypt(cipherRegion, out.data(), out.size(), CRijndael::CBC);
    // One more than `out` holds, so do not use it as the size of `out`.
    return length + 1;
}

int MadLumenCrypto::aesEncrypt256(const std::string& plain, std::string& out) {
    out.clear();
    // Keeps the later int arithmetic in range: a text at this limit becomes about 1.43 billion
    // base64 characters, still below INT_MAX.
    if (plain.size() > static_cast<std::size_t>(INT_MAX / 2)) {
        return 0;
    }
    unsigned char chainValue[kWidth];
    if (!getRandKey(chainValue, ivLength)) {
        return 0;
    }
    WipedKey key;
    sha256(passPhrase, key.bytes);

    std::vector<unsigned char> message;
    const int region = encryptData(reinterpret_cast<const unsigned char*>(plain.data()),
                                   static_cast<int>(plain.size()), key.bytes.data(), chainValue,
                                   ivLength, message);
    message.insert(message.end(), chainValue, chainValue + ivLength);
    unsigned char tag[kWidth];
    // message.data() is read afresh because the insert above may have moved the buffer. For a
    // 5-byte text the region is 64 bytes, the whole message 128 and the base64 172 characters.
    getHMac(tag, message.data(), static_cast<std::size_t>(region), key.bytes.data(),
            key.bytes.size());
    message.insert(message.end(), tag, tag + macLength);
    return base64Encode(message.data(), message.size(), out);
}

int MadLumenCrypto::aesDecrypt256(const std::string& text, std::string& out) {
    std::vector<unsigned char> message;
    const int decoded = base64Decode(text.data(), text.size(), message);
    // A message is at least the zero block, chain value and tag, and its cipher region is whole
    // blocks; anything else did not come from a seal and is refused before any key work.
    const int overhead = ivLength + macLength;
    // 128 decoded bytes leave a region of 64 and pass; 130 leave 66, which is not whole blocks.
    // Failed base64 arrives as 0 and stops here as well.
    if (decoded < overhead + blockSize || (decoded - overhead) % blockSize != 0) {
        return 0;
    }
    const int region = decoded - overhead;
    // Both pointers look into `message`, which must not be resized while they are in use.
    const unsigned char* chainValue = message.data() + region;
    const unsigned char* tag = chainValue + ivLength;

    WipedKey key;
    sha256(passPhrase, key.bytes);
    unsigned char computed[kWidth];
    getHMac(computed, message.data(), static_cast<std::size_t>(region), key.bytes.data(),
            key.bytes.size());
    if (!checkHMac(tag, computed)) {
        engine::Log("decrypt error");
        return -1;
    }
    std::vector<unsigned char> plain;
    const int result =
        decryptData(message.data(), region, key.bytes.data(), chainValue, ivLength, plain);
    out.assign(plain.begin(), plain.end());
    OPENSSL_cleanse(plain.data(), plain.size());
    return result;
}

std::string MadLumenCrypto::PlaintextOf(const std::string& opened) {
    // Without a zero byte, find gives npos and the whole string is returned. A text that itself
    // contains a zero byte is cut there.
    return opened.substr(0, opened.find('\0'));
}

}  // namespace Lumen
