#pragma once

// Builds the one-line JSON objects of the platform service's replies: members in the order
// added, "key": value, separated by a comma and a blank, as the game writes its requests.

#include <cstdint>
#include <string>
#include <string_view>

namespace realmtap_server {

// The JSON string literal of `text` (quotes included), escaped as JSON requires. Bytes that are
// not valid UTF-8 are written as U+FFFD so the reply always parses.
std::string JsonString(std::string_view text);

class JsonReply {
public:
    JsonReply& Add(std::string_view key, bool value);
    JsonReply& Add(std::string_view key, std::int64_t value);
    JsonReply& Add(std::string_view key, int value) { return Add(key, std::int64_t{value}); }
    JsonReply& Add(std::string_view key, std::string_view text);
    JsonReply& Add(std::string_view key, const char* text) {
        return Add(key, std::string_view(text));
    }
    JsonReply& Add(std::string_view key, const std::string& text) {
        return Add(key, std::string_view(text));
    }
    // `json` must already be valid JSON (an array or object built by this class).
    JsonReply& AddRaw(std::string_view key, std::string_view json);

    std::string Text() const { return "{" + body_ + "}"; }

private:
    void Key(std::string_view key);
    std::string body_;
};

// The service's reply convention: "success", "info", then "detail".
JsonReply Success(std::int64_t info = 0);
JsonReply Failure(std::int64_t info, std::string_view detail);

}  // namespace realmtap_server
