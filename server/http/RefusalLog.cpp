/*
 * Prints refusals to stderr under a per-second budget kept in function-local statics, which one
 * mutex guards for all callers. A line within the budget goes through PrintableText first; a line
 * over it only raises a counter.
 */
#include "http/RefusalLog.h"

#include <chrono>
#include <cstdio>
#include <mutex>

namespace realmtap_server {

void LogRefusal(std::string_view line) {
    static std::mutex mutex;
    static std::int64_t second = 0;
    static int written = 0;
    static long long skipped = 0;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    std::lock_guard lock(mutex);
    if (now != second) {
        second = now;
        written = 0;
    }
    if (written >= kRefusalLinesPerSecond) {
        ++skipped;
        return;
    }
    ++written;
    std::string text = PrintableText(line);
    // With 50 refusals in one second, 20 are printed and 30 counted; the first line let through
    // later reports the 30 and resets the count.
    if (skipped > 0) {
        text += " (... " + std::to_string(skipped) + " more refusals not logged)";
        skipped = 0;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

std::string PrintableText(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Plain char may be signed: without the cast a UTF-8 byte such as 0xc3 could be negative
        // and pass for a control byte.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0f]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace realmtap_server
