/*
 * Builds the member list of a JSON object by plain appending. The adders turn a value into JSON
 * text and hand it to AddRaw(), which collects the pieces in members_; the braces come only in
 * Text().
 */
#include "net/JsonDataText.h"

JsonDataText& JsonDataText::AddText(const std::string& key, const std::string& value) {
    AddRaw(key, Quote(value));
    return *this;
}

JsonDataText& JsonDataText::AddNumber(const std::string& key, long long value) {
    AddRaw(key, std::to_string(value));
    return *this;
}

// `json` goes in unchecked and must already be valid JSON; only the key is quoted here. A key
// added twice is written twice.
void JsonDataText::AddRaw(const std::string& key, const std::string& json) {
    if (!members_.empty()) {
        members_ += ", ";
    }
    members_ += Quote(key);
    members_ += ": ";
    members_ += json;
}

std::string JsonDataText::Quote(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string quoted = "\"";
    for (const char c : text) {
        // Unsigned, because a UTF-8 byte such as 0xC3 can be negative as a char and would pass the
        // `< 0x20` test.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\t':
                quoted += "\\t";
                break;
            case '\b':
                quoted += "\\b";
                break;
            case '\f':
                quoted += "\\f";
                break;
            default:
                if (byte < 0x20) {
                    quoted += "\\u00";
                    quoted.push_back(kHex[byte >> 4]);
                    quoted.push_back(kHex[byte & 0x0f]);
                } else {
                    quoted.push_back(c);
                }
        }
    }
    quoted.push_back('"');
    return quoted;
}
