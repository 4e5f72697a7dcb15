#include "store/JsonConverter.h"

#include <cjson/cJSON.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct JsonDeleter {
    void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using JsonTree = std::unique_ptr<cJSON, JsonDeleter>;

// The library's unformatted printer, written straight from the values: building the library's
// tree first cost more than the rest of a save together. The text is the same byte for byte:
// members in order with "," between and no spaces, texts escaped as the library escapes them
// (\" \\ \b \f \n \r \t, other control characters as \u00xx, every other byte as it is) and
// cut at a U+0000 as the library's C strings are, numbers in the fixed form of NumberText.
void AppendValue(std::string& out, const Value& value);

// True when one of the eight bytes of `word` may need an escape (a control character, '"' or
// '\\'): whole words of plain text are passed over at once.
bool WordMayNeedEscape(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighs = 0x8080808080808080;
    const auto hasZeroByte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    return (((word - kOnes * 0x20) & ~word & kHighs) | hasZeroByte(word ^ (kOnes * '"')) |
            hasZeroByte(word ^ (kOnes * '\\'))) != 0;
}

bool WordMayNeedEscape(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return WordMayNeedEscape(word);
}

// The same for the whole text: a word at a time, the last one overlapping the one before, and a
// text shorter than a word filled up with plain bytes.
bool MayNeedEscape(const std::string& text) {
    const char* at = text.data();
    const std::size_t size = text.size();
    if (size < 8) {
        std::uint64_t word = 0x2020202020202020;  // spaces
        std::memcpy(&word, at, size);
        return WordMayNeedEscape(word);
    }
    for (std::size_t i = 0; i + 8 < size; i += 8) {
        if (WordMayNeedEscape(at + i)) {
            return true;
        }
    }
    return WordMayNeedEscape(at + size - 8);
}

void AppendText(std::string& out, const std::string& text) {
    out += '"';
    if (!MayNeedEscape(text)) {
        // Nearly every text: member names and plain values.
        out += text;
        out += '"';
        return;
    }
    const char* run = text.data();  // start of the bytes not yet written
    const char* const end = text.data() + text.size();
    for (const char* at = text.data(); at != end;) {
        const char* stop = end;  // the bytes to look at one by one
        if (end - at >= 8) {
            if (!WordMayNeedEscape(at)) {
                at += 8;
                continue;
            }
            stop = at + 8;
        }
        for (; at != stop; ++at) {
            const auto c = static_cast<unsigned char>(*at);
            if (c >= 32 && c != '"' && c != '\\') {
                continue;
            }
            out.append(run, at);
            run = at + 1;
            switch (c) {
                case 0:
                    out += '"';
                    return;
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                case '\b':
                    out += "\\b";
                    break;
                case '\f':
                    out += "\\f";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                default: {
                    static const char kHex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                }
            }
        }
    }
    out.append(run, end);
    out += '"';
}

// A dictionary that keeps its printed text (a record list's item) is printed once and then
// given again until it changes.
void AppendDictionary(std::string& out, const Dictionary& dic) {
    if (const std::string* kept = dic.PrintedText()) {
        out += *kept;
        return;
    }
    const std::size_t start = out.size();
    bool plain = true;  // no list or dictionary inside, which could change without this one
    out += '{';
    bool first = true;
    for (const auto& [key, member] : dic) {
        if (!first) {
            out += ',';
        }
        first = false;
        AppendText(out, key);
        out += ':';
        AppendValue(out, member);
        plain = plain && !member.IsArray() && !member.IsDictionary();
    }
    out += '}';
    if (plain && dic.KeepsPrintedText()) {
        dic.SetPrintedText(std::string_view(out).substr(start));
    }
}

void AppendArray(std::string& out, const ValueArray& array) {
    out += '[';
    bool first = true;
    for (const Value& element : array) {
        if (!first) {
            out += ',';
        }
        first = false;
        AppendValue(out, element);
    }
    out += ']';
}

void AppendValue(std::string& out, const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Number:
            JsonConverter::AppendNumberText(out, value.DoubleView());
            return;
        case Value::Kind::Bool:
            out += value.BoolView() ? "true" : "false";
            return;
        case Value::Kind::Text:
            AppendText(out, value.TextView());
            return;
        case Value::Kind::Array:
            if (value.ArrayView()) {
                AppendArray(out, *value.ArrayView());
                return;
            }
            break;
        case Value::Kind::Dictionary:
            if (value.DictionaryView()) {
                AppendDictionary(out, *value.DictionaryView());
                return;
            }
            break;
        case Value::Kind::Null:
            break;
    }
    out += "null";
}

Value FromJson(const cJSON* item);

std::shared_ptr<Dictionary> DictionaryFromJson(const cJSON* object) {
    auto dic = std::make_shared<Dictionary>();
    for (const cJSON* member = object->child; member; member = member->next) {
        dic->Set(member->string ? member->string : "", FromJson(member));
    }
    return dic;
}

std::shared_ptr<ValueArray> ArrayFromJson(const cJSON* list) {
    auto array = std::make_shared<ValueArray>();
    for (const cJSON* element = list->child; element; element = element->next) {
        array->Add(FromJson(element));
    }
    return array;
}

Value FromJson(const cJSON* item) {
    if (cJSON_IsNumber(item)) {
        return Value::Double(item->valuedouble);
    }
    if (cJSON_IsBool(item)) {
        return Value::Bool(cJSON_IsTrue(item));
    }
    if (cJSON_IsString(item)) {
        return Value::Text(item->valuestring ? item->valuestring : "");
    }
    if (cJSON_IsArray(item)) {
        return Value::Array(ArrayFromJson(item));
    }
    if (cJSON_IsObject(item)) {
        return Value::Dic(DictionaryFromJson(item));
    }
    return Value();
}

// True when a string of the JSON text holds the character U+0000, written as the escape \u0000
// or as a raw byte. The parser keeps texts as C strings and would cut such a text short at that
// character; a player's name or a mail text must never be shortened silently, so the whole text
// is refused instead.
bool HoldsNulCharacter(const std::string& text) {
    if (text.find('\0') != std::string::npos) {
        return true;
    }
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!inString) {
            inString = c == '"';
        } else if (c == '"') {
            inString = false;
        } else if (c == '\\' && i + 1 < text.size()) {
            if (text.compare(i + 1, 5, "u0000") == 0) {
                return true;
            }
            ++i;  // the escaped character, so that \" does not end the string
        }
    }
    return false;
}

// The whole text must be one JSON value: trailing text (even after an embedded NUL) makes it
// invalid rather than silently ignored.
JsonTree Parse(const std::string& text) {
    if (HoldsNulCharacter(text)) {
        return JsonTree(nullptr);
    }
    const char* end = nullptr;
    JsonTree tree(cJSON_ParseWithLengthOpts(text.c_str(), text.size() + 1, &end, true));
    if (tree && end != text.c_str() + text.size()) {
        tree.reset();
    }
    return tree;
}

}  // namespace

JsonConverter* JsonConverter::getInstance() {
    static JsonConverter* instance = new JsonConverter();
    return instance;
}

std::string JsonConverter::strFrom(const Dictionary* dic) {
    if (!dic) {
        return "null";
    }
    std::string out;
    // Room for a saved record at once (the largest are a few kilobytes) rather than a string
    // that doubles its way up to it, copying itself each time.
    out.reserve(4096);
    AppendDictionary(out, *dic);
    return out;
}

std::string JsonConverter::strFrom(const ValueArray* array) {
    if (!array) {
        return "null";
    }
    std::string out;
    AppendArray(out, *array);
    return out;
}

std::string JsonConverter::strFrom(const Value& value) {
    std::string out;
    AppendValue(out, value);
    return out;
}

std::shared_ptr<Dictionary> JsonConverter::dictionaryFrom(const std::string& text) {
    JsonTree tree = Parse(text);
    if (!tree || !cJSON_IsObject(tree.get())) {
        return nullptr;
    }
    return DictionaryFromJson(tree.get());
}

std::shared_ptr<ValueArray> JsonConverter::arrayFrom(const std::string& text) {
    JsonTree tree = Parse(text);
    if (!tree || !cJSON_IsArray(tree.get())) {
        return nullptr;
    }
    return ArrayFromJson(tree.get());
}

std::string JsonConverter::NumberText(double value) {
    std::string text;
    AppendNumberText(text, value);
    return text;
}

void JsonConverter::AppendNumberText(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "null";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "1e999" : "-1e999";
        return;
    }
    if (value == 0) {
        out += '0';
        return;
    }
    // std::to_chars writes what printf writes with the same conversion, without its cost.
    char text[400];
    std::to_chars_result end{};
    if (value == static_cast<double>(TruncateToInt32(value))) {
        end = std::to_chars(text, text + sizeof text, TruncateToInt32(value));  // "%d"
    } else if (std::floor(value) == value && std::fabs(value) < 1.0e60) {
        end =
            std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 0);  // "%.0f"
    } else if (std::fabs(value) < 1.0e-6 || std::fabs(value) > 1.0e9) {
        end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific,
                            6);  // "%e"
    } else {
        end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);  // "%f"
    }
    out.append(text, end.ptr);
}
