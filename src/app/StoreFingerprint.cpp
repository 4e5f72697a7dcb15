/*
 * Hashes the store's encoded values with SHA-256 and returns the digest as lowercase hex.
 */
#include "app/StoreFingerprint.h"

#include <vector>

#include "net/crypto/MadLumenCrypto.h"

std::string StoreFingerprint(const engine::KeyValueStore& store) {
    std::vector<unsigned char> digest;
    Lumen::MadLumenCrypto("").sha256(engine::KeyValueStore::Encode(store.Values()), digest);
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : digest) {
        // High four bits first: byte 0x3a adds '3', then 'a'.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}
