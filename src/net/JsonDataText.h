#pragma once

#include <string>

// The data text of a platform-service function: a JSON object on one line, its members in the
// order they are added, each written as "key": value and separated by a comma and one blank:
//     {"userId": "KIV4517..", "listCount": 1}
// No member at all gives "{}". Texts are escaped as JSON requires (quotes, backslashes and control
// characters); other bytes, UTF-8 included, are written as they are.
class JsonDataText {
public:
    JsonDataText& AddText(const std::string& key, const std::string& value);
    JsonDataText& AddNumber(const std::string& key, long long value);

    std::string Text() const { return "{" + members_ + "}"; }

    // `text` as a JSON string, quotes included.
    static std::string Quote(const std::string& text);

private:
    void AddRaw(const std::string& key, const std::string& json);
    std::string members_;
};
