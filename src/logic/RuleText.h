#pragma once

#include <string>

// Texts the rules put into the inbox, notices and names.
namespace RuleText {

// The localized text of `key`; `fallback` when the host has none (or answers empty).
std::string Local(const std::string& key, const std::string& fallback);

// `format` with its first conversion replaced by `value` (QuillCommon::FormatOne).
std::string FormatInt(const std::string& format, int value);

}  // namespace RuleText
