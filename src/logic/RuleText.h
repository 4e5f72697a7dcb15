#pragma once

#include <string>

// Texts the rules put into the inbox, notices and names.
namespace RuleText {

// The localized text of `key`; `fallback` when the host has none (or answers empty).
std::string Local(const std::string& key, const std::string& fallback);

// `format` with its first integer conversion ("%d" or "%i") replaced by `value` and "%%" by "%".
// Localized formats come from outside the code, so they are never handed to printf: any other
// conversion is kept as written instead of reading an argument that does not exist.
std::string FormatInt(const std::string& format, int value);

}  // namespace RuleText
