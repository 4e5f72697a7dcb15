#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Lumen {

// Seals and opens the payloads of the platform service. A sealed message of an L-byte text is
//
//   cipher region: Rijndael-256/256 CBC of the text zero-padded to n = 32 * (L / 32 + 1) bytes,
//                  then 32 zero bytes (not encrypted)
//   chain value:   the 32 random bytes that started the CBC chain
//   tag:           HMAC-SHA256 of the cipher region
//
// written as standard base64. Key = SHA-256 of the pass phrase, for the cipher and the HMAC
// alike; the key is derived again for every message and never kept.
//
// aesDecrypt256 results: > 0 (decrypted length + 1) when the message opened; 0 when the text is
// not a well-formed sealed message (not base64, shorter than 96 bytes, or a cipher region that is
// not a whole number of 32-byte blocks), refused before any key is derived; -1 when the tag does
// not match ("decrypt error" in the log), refused before anything is decrypted.
class MadLumenCrypto {
public:
    explicit MadLumenCrypto(std::string passPhrase);

    // Fills `buffer` with `count` cryptographically strong random bytes; false when the system's
    // random source fails (the buffer must then not be used).
    bool getRandKey(unsigned char* buffer, int count);
    // Appends the 32-byte SHA-256 digest of the text's bytes to `out`.
    void sha256(const std::string& text, std::vector<unsigned char>& out);
    // HMAC-SHA256 of data under key into out (32 bytes).
    void getHMac(unsigned char* out, const unsigned char* data, std::size_t dataLength,
                 const unsigned char* key, std::size_t keyLength);
    // True when the first macLength bytes of a and b are equal; takes the same time whatever the
    // bytes are, so a forger learns nothing from how fast a guess is refused.
    bool checkHMac(const unsigned char* a, const unsigned char* b) const;

    // Standard base64, "=" padding, no line breaks; returns the number of characters.
    int base64Encode(const unsigned char* bytes, std::size_t length, std::string& out);
    // Returns the number of bytes decoded into `out`; 0 when the text is not valid base64.
    int base64Decode(const char* text, std::size_t length, std::vector<unsigned char>& out);

    // Zero-pads and CBC-encrypts `length` bytes, then appends the zero block; returns the cipher
    // region length (n + 32).
    int encryptData(const unsigned char* plain, int length, const unsigned char* key,
                    const unsigned char* chainValue, int chainLength,
                    std::vector<unsigned char>& out);
    // CBC-decrypts the whole cipher region (length m, a multiple of 32) into `out` (m bytes)
    // and returns m + 1, the length of the zero-terminated plaintext buffer.
    int decryptData(const unsigned char* cipher, int length, const unsigned char* key,
                    const unsigned char* chainValue, int chainLength,
                    std::vector<unsigned char>& out);

    // Seals `plain`; `out` receives the base64 text and the result is its length (0, with `out`
    // empty, only when no random chain value could be had).
    int aesEncrypt256(const std::string& plain, std::string& out);
    // Opens a sealed message (results above). On success `out` holds the decrypted bytes: the
    // text, its zero padding and the decryption of the zero block; the text ends at the first
    // zero byte. On failure `out` is left unchanged.
    int aesDecrypt256(const std::string& text, std::string& out);

    // The text of a successful aesDecrypt256 result: its bytes up to the first zero byte.
    static std::string PlaintextOf(const std::string& opened);

    int ivLength;
    int macLength;
    int blockSize;

private:
    std::string passPhrase;
};

}  // namespace Lumen
