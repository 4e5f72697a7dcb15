#include "logic/RuleText.h"

#include "common/QuillCommon.h"

namespace RuleText {

std::string Local(const std::string& key, const std::string& fallback) {
    std::string text = QuillCommon::getInstance()->GetStringFromKey(key, fallback);
    return text.empty() ? fallback : text;
}

std::string FormatInt(const std::string& format, int value) {
    std::string out;
    bool used = false;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        const char next = format[i + 1];
        if (next == '%') {
            out += '%';
            ++i;
        } else if (!used && (next == 'd' || next == 'i')) {
            out += std::to_string(value);
            used = true;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace RuleText
