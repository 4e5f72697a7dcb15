#include "logic/RuleText.h"

#include "common/QuillCommon.h"

namespace RuleText {

std::string Local(const std::string& key, const std::string& fallback) {
    return QuillCommon::getInstance()->GetTextOrFallback(key, fallback);
}

std::string FormatInt(const std::string& format, int value) {
    return QuillCommon::FormatOne(format, std::to_string(value));
}

}  // namespace RuleText
