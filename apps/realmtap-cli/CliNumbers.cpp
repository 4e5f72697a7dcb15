/*
 * Turns command-line words into numbers and prints one formatted line for each. The two parsers
 * refuse a word unless the whole of it is a number in range. PrintEach joins either parser with a
 * formatter, and the two public Print functions pick the pair.
 */
#include "CliNumbers.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "common/QuillCommon.h"

std::optional<double> ParseCliNumber(const std::string& text) {
    // Only the decimal form: strtod alone would also take "inf", "nan" and hexadecimal.
    if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos) {
        // "1-2" passes the character test above, but strtod stops at the "-", so the comparison of
        // end with the end of the text refuses it.
        return std::nullopt;
    }
    // strtod sets errno on a range error but never clears it, so an old ERANGE must be wiped
    // first. "1e999" gives ERANGE with infinity and is refused; a value too small to represent
    // also may set ERANGE, but is finite and is kept.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || (errno == ERANGE && std::isinf(value))) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> ParseCliSeconds(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 10) {
        return std::nullopt;
    }
    // At most ten digits reach this point, so strtoll cannot overflow. "2147483648" gets this far
    // and is refused by the INT_MAX test.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

namespace {

template <class Parse, class Format>
int PrintEach(const std::string& command, const std::vector<std::string>& args, std::ostream& out,
              std::ostream& err, const char* noun, const char* what, Parse parse, Format format) {
    if (args.empty()) {
        err << command << ": give at least one " << noun << "\n";
        return 2;
    }
    // Lines are gathered here and written after the loop, so a bad last argument leaves out empty.
    std::string text;
    for (const auto& arg : args) {
        auto value = parse(arg);
        if (!value) {
            err << command << ": \"" << arg << "\" is not " << what << "\n";
            return 2;
        }
        text += format(*value) + "\n";
    }
    out << text;
    return 0;
}

}  // namespace

int PrintEachNumber(const std::string& command, const std::vector<std::string>& args,
                    std::ostream& out, std::ostream& err,
                    const std::function<std::string(double)>& format) {
    return PrintEach(command, args, out, err, "number", "a decimal number", ParseCliNumber, format);
}

int PrintEachSeconds(const std::string& command, const std::vector<std::string>& args,
                     std::ostream& out, std::ostream& err) {
    return PrintEach(command, args, out, err, "count of seconds",
                     "a count of seconds (0 to 2147483647)", ParseCliSeconds,
                     [](int seconds) { return QuillCommon::GetTimeStr(seconds); });
}
