#include "game/TeamRecords.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace realmtap_server {

namespace {

constexpr int kMaxNesting = 1000;

int HexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Four hex digits; 0 when any of them is not one (as the records' parser always read it).
unsigned Hex4(const unsigned char* at) {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = HexDigit(at[i]);
        if (digit < 0) {
            return 0;
        }
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

void AppendUtf8(unsigned codepoint, std::string& out) {
    if (codepoint < 0x80) {
        out.push_back(static_cast<char>(codepoint));
    } else if (codepoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codepoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codepoint & 0x3F)));
    } else if (codepoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codepoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codepoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codepoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codepoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codepoint & 0x3F)));
    }
}

// The characters a number may be made of; what strtod reads of them is the number.
bool IsNumberChar(unsigned char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E' || c == '.';
}

// How many characters of `run` strtod reads as a decimal number (0: none), for a run that starts
// with '-' or a digit and holds number characters only.
std::size_t DecimalLength(const unsigned char* run, std::size_t length) {
    auto digitsFrom = [&](std::size_t at) {
        std::size_t end = at;
        while (end < length && run[end] >= '0' && run[end] <= '9') {
            ++end;
        }
        return end;
    };
    std::size_t at = run[0] == '-' ? 1 : 0;
    std::size_t end = digitsFrom(at);
    std::size_t digits = end - at;
    if (end < length && run[end] == '.') {
        const std::size_t fraction = digitsFrom(end + 1);
        digits += fraction - end - 1;
        end = fraction;
    }
    if (digits == 0) {
        return 0;
    }
    if (end < length && (run[end] == 'e' || run[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < length && (run[exponent] == '+' || run[exponent] == '-')) {
            ++exponent;
        }
        const std::size_t exponentEnd = digitsFrom(exponent);
        if (exponentEnd > exponent) {
            end = exponentEnd;
        }
    }
    return end;
}

// One pass over a JSON text in the records' parser's own steps: the same reads at the same
// offsets (so it ends and fails where that parser does), with nothing built.
class Scanner {
public:
    explicit Scanner(std::string_view text)
        : text_(reinterpret_cast<const unsigned char*>(text.data())), length_(text.size()) {}

    // Where the text's value starts: past a UTF-8 byte-order mark and leading bytes up to 32.
    // What follows that value is ignored.
    void SkipToValue() {
        if (CanAccess(4) && std::memcmp(text_, "\xEF\xBB\xBF", 3) == 0) {
            offset_ = 3;
        }
        SkipWhitespace();
    }

    // The members of the object at the offset, in order: readMember(raw key) reads the value
    // that stands at the offset, as Value() does, and says whether it was read.
    template <class ReadMember>
    bool Members(ReadMember&& readMember) {
        return Container('{', '}', [&] {
            const std::size_t keyStart = offset_;
            if (!String()) {
                return false;
            }
            const std::string_view key(reinterpret_cast<const char*>(text_) + keyStart + 1,
                                       offset_ - keyStart - 2);
            SkipWhitespace();
            if (!CanAccess(0) || At() != ':') {
                return false;
            }
            ++offset_;
            SkipWhitespace();
            return readMember(key);
        });
    }

    // The elements of the array at the offset, each read by readElement() as by Value().
    template <class ReadElement>
    bool Elements(ReadElement&& readElement) {
        return Container('[', ']', readElement);
    }

    // The first byte of the value at the offset.
    unsigned char Next() const { return CanAccess(0) ? At() : 0; }
    std::size_t offset() const { return offset_; }

    bool Value() {
        if (!CanAccess(0)) {
            return false;
        }
        switch (At()) {
            case 'n':
                return Literal("null", 4);
            case 'f':
                return Literal("false", 5);
            case 't':
                return Literal("true", 4);
            case '"':
                return String();
            case '[':
                return Elements([this] { return Value(); });
            case '{':
                return Members([this](std::string_view) { return Value(); });
            default:
                return (At() == '-' || (At() >= '0' && At() <= '9')) && Number();
        }
    }

    // Whether the value at `at` (already read once) is true or a number other than 0.
    bool IsSet(std::size_t at) const {
        const unsigned char first = text_[at];
        if (first == 't') {
            return true;
        }
        if (first != '-' && (first < '0' || first > '9')) {
            return false;
        }
        // The number's value as strtod reads it, in the decimal point of the current locale.
        std::string number;
        for (std::size_t n = at; n < length_ && IsNumberChar(text_[n]); ++n) {
            number.push_back(text_[n] == '.' ? *std::localeconv()->decimal_point
                                             : static_cast<char>(text_[n]));
        }
        return std::strtod(number.c_str(), nullptr) != 0;
    }

private:
    bool CanAccess(std::size_t index) const { return offset_ + index < length_; }
    unsigned char At(std::size_t index = 0) const { return text_[offset_ + index]; }

    void SkipWhitespace() {
        if (!CanAccess(0)) {
            return;
        }
        while (CanAccess(0) && At() <= 32) {
            ++offset_;
        }
        if (offset_ == length_) {
            --offset_;
        }
    }

    bool Literal(const char* word, std::size_t size) {
        if (offset_ + size <= length_ && std::memcmp(text_ + offset_, word, size) == 0) {
            offset_ += size;
            return true;
        }
        return false;
    }

    // An array or an object: `item` reads one element or member where the offset stands.
    template <class Item>
    bool Container(unsigned char open, unsigned char close, Item&& item) {
        if (depth_ >= kMaxNesting) {
            return false;
        }
        ++depth_;
        if (!CanAccess(0) || At() != open) {
            return false;
        }
        ++offset_;
        SkipWhitespace();
        if (!(CanAccess(0) && At() == close)) {
            if (!CanAccess(0)) {
                return false;
            }
            --offset_;
            do {
                ++offset_;
                SkipWhitespace();
                if (!item()) {
                    return false;
                }
                SkipWhitespace();
            } while (CanAccess(0) && At() == ',');
            if (!CanAccess(0) || At() != close) {
                return false;
            }
        }
        --depth_;
        ++offset_;
        return true;
    }

    bool String() {
        // The byte just past the text reads as the NUL that ends a C string.
        if (!CanAccess(0) || At() != '"') {
            return false;
        }
        const std::size_t start = offset_ + 1;
        std::size_t end = start;
        bool escaped = false;
        while (end < length_ && text_[end] != '"') {
            if (text_[end] == '\\') {
                if (end + 1 >= length_) {
                    return false;
                }
                escaped = true;
                ++end;
            }
            ++end;
        }
        if (end >= length_) {
            return false;
        }
        for (std::size_t at = start; escaped && at < end;) {
            if (text_[at] != '\\') {
                ++at;
                continue;
            }
            const std::size_t escape = Escape(at, end, nullptr);
            if (escape == 0) {
                return false;
            }
            at += escape;
        }
        offset_ = end + 1;
        return true;
    }

    // What strtod reads of the number characters there; the caller finds any left over where
    // the value must have ended.
    bool Number() {
        std::size_t run = 0;
        while (CanAccess(run) && IsNumberChar(At(run))) {
            ++run;
        }
        const std::size_t read = DecimalLength(text_ + offset_, run);
        offset_ += read;
        return read > 0;
    }

public:
    // The escape at `at` in a string that ends (its closing quote) at `end`: its length, 0 when
    // it is refused; its character appended to `out` when one is given.
    std::size_t Escape(std::size_t at, std::size_t end, std::string* out) const {
        const unsigned char kind = text_[at + 1];
        if (kind != 'u') {
            char decoded = 0;
            switch (kind) {
                case 'b':
                    decoded = '\b';
                    break;
                case 'f':
                    decoded = '\f';
                    break;
                case 'n':
                    decoded = '\n';
                    break;
                case 'r':
                    decoded = '\r';
                    break;
                case 't':
                    decoded = '\t';
                    break;
                case '"':
                case '\\':
                case '/':
                    decoded = static_cast<char>(kind);
                    break;
                default:
                    return 0;
            }
            if (out != nullptr) {
                out->push_back(decoded);
            }
            return 2;
        }
        if (end - at < 6) {
            return 0;
        }
        const unsigned first = Hex4(text_ + at + 2);
        if (first >= 0xDC00 && first <= 0xDFFF) {
            return 0;
        }
        unsigned codepoint = first;
        std::size_t length = 6;
        if (first >= 0xD800 && first <= 0xDBFF) {
            const std::size_t second = at + 6;
            if (end - second < 6 || text_[second] != '\\' || text_[second + 1] != 'u') {
                return 0;
            }
            const unsigned low = Hex4(text_ + second + 2);
            if (low < 0xDC00 || low > 0xDFFF) {
                return 0;
            }
            codepoint = 0x10000 + (((first & 0x3FF) << 10) | (low & 0x3FF));
            length = 12;
        }
        if (out != nullptr) {
            AppendUtf8(codepoint, *out);
        }
        return length;
    }

    // Whether a member's key is `name` as the parser compares them: escapes decoded, as a C
    // string (up to its first NUL).
    bool KeyIs(std::string_view raw, std::string_view name) const {
        if (raw == name) {
            return true;
        }
        if (raw.find('\\') == std::string_view::npos) {
            return raw.size() > name.size() && raw[name.size()] == '\0' &&
                   raw.substr(0, name.size()) == name;
        }
        std::string key;
        const std::size_t start =
            static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(raw.data()) - text_);
        const std::size_t end = start + raw.size();
        for (std::size_t at = start; at < end;) {
            if (text_[at] == '\\') {
                at += Escape(at, end, &key);
            } else {
                key.push_back(static_cast<char>(text_[at++]));
            }
        }
        return std::string_view(key).substr(0, key.find('\0')) == name;
    }

private:
    const unsigned char* text_;
    std::size_t length_;
    std::size_t offset_ = 0;
    int depth_ = 0;
};

}  // namespace

bool IsJsonObjectText(std::string_view text) {
    Scanner scanner(text);
    scanner.SkipToValue();
    return scanner.Next() == '{' && scanner.Value();
}

std::optional<int> FightersOf(std::string_view companionList) {
    Scanner scanner(companionList);
    scanner.SkipToValue();
    if (scanner.Next() != '{') {
        return std::nullopt;
    }
    int fighters = 0;
    // One companion, counted when the first "bBuy" and the first "bAttackMode" are both set; an
    // element that is not an object has neither.
    auto readCompanion = [&] {
        if (scanner.Next() != '{') {
            return scanner.Value();
        }
        std::optional<bool> bought, attacking;
        const bool read = scanner.Members([&](std::string_view key) {
            const std::size_t value = scanner.offset();
            if (!scanner.Value()) {
                return false;
            }
            if (!bought && scanner.KeyIs(key, "bBuy")) {
                bought = scanner.IsSet(value);
            } else if (!attacking && scanner.KeyIs(key, "bAttackMode")) {
                attacking = scanner.IsSet(value);
            }
            return true;
        });
        if (bought.value_or(false) && attacking.value_or(false)) {
            ++fighters;
        }
        return read;
    };
    // The companions are the elements of the first "arFriendList", an array or an object.
    bool listSeen = false;
    const bool read = scanner.Members([&](std::string_view key) {
        if (listSeen || !scanner.KeyIs(key, "arFriendList")) {
            return scanner.Value();
        }
        listSeen = true;
        if (scanner.Next() == '[') {
            return scanner.Elements(readCompanion);
        }
        if (scanner.Next() == '{') {
            return scanner.Members([&](std::string_view) { return readCompanion(); });
        }
        return scanner.Value();
    });
    if (!read) {
        return std::nullopt;
    }
    return fighters;
}

}  // namespace realmtap_server
