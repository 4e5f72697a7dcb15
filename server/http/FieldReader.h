#pragma once

// Reads the fields of a decoded form (or the members of a JSON request) with their limits; the
// first problem is kept as the reason of the refusal.

#include <cstdint>
#include <string>
#include <string_view>

#include "http/FormFields.h"

namespace realmtap_server {

class FieldReader {
public:
    explicit FieldReader(const FormFields& form) : form_(form) {}

    // A text of minBytes..maxBytes bytes; absent optional texts read as empty.
    FieldReader& Text(std::string_view key, std::size_t minBytes, std::size_t maxBytes,
                      std::string& out, bool required = true);
    // A decimal integer in low..high.
    FieldReader& Integer(std::string_view key, std::int64_t low, std::int64_t high,
                         std::int64_t& out, bool required = true);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

private:
    void Fail(std::string reason) {
        if (error_.empty()) {
            error_ = std::move(reason);
        }
    }
    const FormFields& form_;
    std::string error_;
};

// A decimal integer (optional minus sign, digits only) in low..high.
bool ParseDecimal(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t& out);

}  // namespace realmtap_server
