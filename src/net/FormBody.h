#pragma once

#include <string>

// The body of a game-server request: key=value pairs joined by "&", in the order they are added,
// each value percent-encoded as a form value (letters, digits and "*-._" stay, a blank becomes
// "+", every other byte %XX), so that whatever a player types reaches the server unchanged after
// form decoding. Keys are the game's own plain words and are written as they are.
class FormBody {
public:
    FormBody& Add(const std::string& key, const std::string& value);
    FormBody& Add(const std::string& key, long long value);

    const std::string& Text() const { return text_; }

    static std::string EncodeValue(const std::string& value);

private:
    std::string text_;
};
