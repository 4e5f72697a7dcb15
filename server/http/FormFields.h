#pragma once

// A form-encoded request body (key=value pairs joined by '&', values percent-encoded, '+' for a
// blank), decoded strictly: a malformed escape makes the whole body malformed rather than a
// guess. The first of repeated keys counts.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace realmtap_server {

class FormFields {
public:
    // Nothing when the body is not a well-formed form.
    static std::optional<FormFields> Parse(std::string_view body);

    const std::string* Find(std::string_view key) const;
    const std::vector<std::pair<std::string, std::string>>& all() const { return fields_; }

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

// The value of one hexadecimal digit of a percent escape; -1 for any other character.
int HexValue(char c);

// Percent-decodes one form value; nothing on a malformed escape.
std::optional<std::string> FormDecode(std::string_view text);

}  // namespace realmtap_server
