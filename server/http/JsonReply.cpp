/*
 * Escapes text into JSON string literals and collects object members in one string, body_, which
 * holds the inside of the object without its braces. Each Add that writes a value, and AddRaw,
 * first calls Key for the separator and name, then appends the value; Text puts the braces around
 * the result. Success and Failure start a reply in this way, and the caller can chain further
 * members onto it.
 */
#include "http/JsonReply.h"

#include <cstdio>

#include "http/PlainText.h"

namespace realmtap_server {

std::string JsonString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    // The loop header has no increment: each branch moves i past the bytes it has consumed, and
    // continue inside the switch goes on with this loop.
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                ++i;
                continue;
            case '\\':
                out += "\\\\";
                ++i;
                continue;
            case '\n':
                out += "\\n";
                ++i;
                continue;
            case '\r':
                out += "\\r";
                ++i;
                continue;
            case '\t':
                out += "\\t";
                ++i;
                continue;
            default:
                break;
        }
        if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
            out += escaped;
            ++i;
            continue;
        }
        std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            // One bad byte is replaced and the scan resumes at the next, so a three-byte sequence
            // cut off after two bytes gives two replacement characters.
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    out.push_back('"');
    return out;
}

void JsonReply::Key(std::string_view key) {
    // Key writes at least a pair of quotes, so body_ is empty only before the first member.
    if (!body_.empty()) {
        body_ += ", ";
    }
    body_ += JsonString(key);
    body_ += ": ";
}

JsonReply& JsonReply::Add(std::string_view key, bool value) {
    Key(key);
    body_ += value ? "true" : "false";
    return *this;
}

JsonReply& JsonReply::Add(std::string_view key, std::int64_t value) {
    Key(key);
    body_ += std::to_string(value);
    return *this;
}

JsonReply& JsonReply::Add(std::string_view key, std::string_view text) {
    Key(key);
    body_ += JsonString(text);
    return *this;
}

JsonReply& JsonReply::AddRaw(std::string_view key, std::string_view json) {
    Key(key);
    body_ += json;
    return *this;
}

JsonReply Success(std::int64_t info) {
    JsonReply reply;
    reply.Add("success", true).Add("info", info);
    return reply;
}

JsonReply Failure(std::int64_t info, std::string_view detail) {
    JsonReply reply;
    reply.Add("success", false).Add("info", info).Add("detail", detail);
    return reply;
}

}  // namespace realmtap_server
