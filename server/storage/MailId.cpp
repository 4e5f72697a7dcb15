/*
 * Makes a mail id from 16 bytes of OpenSSL's random generator, written as 32 hex digits.
 */
#include "storage/MailId.h"

#include <openssl/rand.h>

#include "storage/Storage.h"

namespace realmtap_server {

std::string NewMailId() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof(bytes)) != 1) {
        throw StorageError("no random bytes for a mail id");
    }
    static const char* digits = "0123456789abcdef";
    std::string id;
    for (unsigned char byte : bytes) {
        // High half first: the byte 0x3f adds "3", then "f".
        id.push_back(digits[byte >> 4]);
        id.push_back(digits[byte & 15]);
    }
    return id;
}

}  // namespace realmtap_server
