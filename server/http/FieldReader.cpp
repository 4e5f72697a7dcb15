/*
 * Checks form fields one by one and copies out those that pass. Each reading method returns the
 * reader, so calls can be chained, and a failed field does not stop the later ones from being
 * read. The caller therefore has to look at ok() after the chain, before using the values. The
 * reader refers to the form without copying it, so the form must outlive it.
 */
#include "http/FieldReader.h"

#include <charconv>

#include "http/PlainText.h"

namespace realmtap_server {

bool ParseDecimal(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t& out) {
    std::int64_t value = 0;
    auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too big for 64 bits sets status, and trailing characters as in "12x" leave end
    // short of the text. On refusal out keeps its old value.
    if (text.empty() || status != std::errc() || end != text.data() + text.size() || value < low ||
        value > high) {
        return false;
    }
    out = value;
    return true;
}

FieldReader& FieldReader::Text(std::string_view key, std::size_t minBytes, std::size_t maxBytes,
                               std::string& out, bool required) {
    const std::string* value = form_.Find(key);
    if (value == nullptr) {
        if (required) {
            Fail("missing field: " + std::string(key));
        }
        out.clear();
        return *this;
    }
    if (value->size() < minBytes) {
        Fail("empty field: " + std::string(key));
    } else if (value->size() > maxBytes) {
        Fail("field too long: " + std::string(key) + " (at most " + std::to_string(maxBytes) +
             " bytes)");
    } else if (!IsPlainText(*value)) {
        // Texts are stored and served to other players: no NUL, line break or escape.
        Fail("bad field: " + std::string(key) + " (control bytes or not UTF-8)");
    } else {
        out = *value;
    }
    return *this;
}

FieldReader& FieldReader::Integer(std::string_view key, std::int64_t low, std::int64_t high,
                                  std::int64_t& out, bool required) {
    const std::string* value = form_.Find(key);
    if (value == nullptr) {
        if (required) {
            Fail("missing field: " + std::string(key));
        }
        // Unlike Text, an absent field leaves out untouched, so a value set beforehand serves as
        // the default.
        return *this;
    }
    if (!ParseDecimal(*value, low, high, out)) {
        Fail("bad field: " + std::string(key) + " (a whole number from " + std::to_string(low) +
             " to " + std::to_string(high) + ")");
    }
    return *this;
}

}  // namespace realmtap_server
