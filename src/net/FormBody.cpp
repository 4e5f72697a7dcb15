/*
 * Builds the body by appending pairs to one string; the number overload goes through the string
 * one, which encodes the value and returns the object so that calls can be chained.
 */
#include "net/FormBody.h"

FormBody& FormBody::Add(const std::string& key, const std::string& value) {
    if (!text_.empty()) {
        text_.push_back('&');
    }
    text_ += key;
    text_.push_back('=');
    text_ += EncodeValue(value);
    return *this;
}

FormBody& FormBody::Add(const std::string& key, long long value) {
    return Add(key, std::to_string(value));
}

std::string FormBody::EncodeValue(const std::string& value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(value.size());
    for (const char c : value) {
        // A plain char may be negative, and its shift would then index outside kHex. As unsigned,
        // 0xC3 splits into 12 and 3 and is written "%C3".
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '*' || byte == '-' ||
                          byte == '.' || byte == '_';
        if (kept) {
            encoded.push_back(c);
        } else if (byte == ' ') {
            encoded.push_back('+');
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 0x0f]);
        }
    }
    return encoded;
}
