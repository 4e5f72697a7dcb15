#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>

class Dictionary;
class ValueArray;

// The integer view of a number: the double truncated toward zero and saturated to the 32-bit
// range (NaN gives 0), so a stored 2.9 reads as 2, -2.9 as -2 and 1e12 as 2147483647.
int TruncateToInt32(double value);

// One value inside a record dictionary or list: null, a number (a double together with its
// integer view), a bool, a text, a nested list or a nested dictionary. Lists and dictionaries are
// held by shared pointer, so copying a Value shares the nested container.
class Value {
public:
    enum class Kind { Null, Number, Bool, Text, Array, Dictionary };

    Value() = default;  // null

    // A number made from an integer holds it exactly in both views.
    static Value Int(int value);
    // A number made from a double holds the double and its truncation (TruncateToInt32).
    static Value Double(double value);
    static Value Bool(bool value);
    static Value Text(std::string value);
    // A null pointer gives a null value.
    static Value Array(std::shared_ptr<ValueArray> value);
    static Value Dic(std::shared_ptr<Dictionary> value);

    Kind kind() const {
        // The order of the kinds is that of the storage's alternatives.
        const std::size_t index = storage_.index();
        return index <= static_cast<std::size_t>(Kind::Dictionary) ? static_cast<Kind>(index)
                                                                   : Kind::Null;
    }
    bool IsNull() const { return kind() == Kind::Null; }
    bool IsNumber() const { return kind() == Kind::Number; }
    bool IsBool() const { return kind() == Kind::Bool; }
    bool IsText() const { return kind() == Kind::Text; }
    bool IsArray() const { return kind() == Kind::Array; }
    bool IsDictionary() const { return kind() == Kind::Dictionary; }

    // Views. Each answers a neutral value (0, false, empty, null) for a value of another kind;
    // callers that care check the kind first (the typed accessors of Dictionary.h do).
    // Inline: the JSON printer and the record writers ask for them for every value.
    double DoubleView() const {
        const Number* number = std::get_if<Number>(&storage_);
        return number ? number->real : 0;
    }
    int IntView() const {
        const Number* number = std::get_if<Number>(&storage_);
        return number ? number->integer : 0;
    }
    bool BoolView() const {
        const bool* flag = std::get_if<bool>(&storage_);
        return flag ? *flag : false;
    }
    const std::string& TextView() const {
        static const std::string kEmpty;
        const std::string* text = std::get_if<std::string>(&storage_);
        return text ? *text : kEmpty;
    }
    const std::shared_ptr<ValueArray>& ArrayView() const {
        static const std::shared_ptr<ValueArray> kNone;
        const auto* array = std::get_if<std::shared_ptr<ValueArray>>(&storage_);
        return array ? *array : kNone;
    }
    const std::shared_ptr<Dictionary>& DictionaryView() const {
        static const std::shared_ptr<Dictionary> kNone;
        const auto* dic = std::get_if<std::shared_ptr<Dictionary>>(&storage_);
        return dic ? *dic : kNone;
    }

    // Deep copy: nested lists and dictionaries are copied too.
    Value Clone() const;

    // For writers that rewrite a value in place: each makes the value that number, flag or text
    // (a text copied into the one already held, without a new allocation where it fits) and says
    // whether it changed. A number is the same only bit for bit, so 0 and -0 differ, and NaN
    // always counts as changed: the same value always prints the same JSON text.
    bool ReplaceNumber(double real, int integer) {
        if (const Number* held = std::get_if<Number>(&storage_);
            held != nullptr && held->integer == integer &&
            std::bit_cast<std::uint64_t>(held->real) == std::bit_cast<std::uint64_t>(real)) {
            return false;
        }
        storage_ = Number{real, integer};
        return true;
    }
    bool ReplaceInt(int value) { return ReplaceNumber(static_cast<double>(value), value); }
    bool ReplaceDouble(double value) { return ReplaceNumber(value, TruncateToInt32(value)); }
    bool ReplaceBool(bool flag) {
        if (const bool* held = std::get_if<bool>(&storage_); held != nullptr && *held == flag) {
            return false;
        }
        storage_ = flag;
        return true;
    }
    bool ReplaceText(const std::string& text);
    // The nested list, taken out: the value is null afterwards (and the list no longer shared
    // with it). Null for a value of another kind, which is then left as it is.
    std::shared_ptr<ValueArray> TakeArray();

private:
    struct Number {
        double real;
        int integer;
    };
    using Storage = std::variant<std::monostate, Number, bool, std::string,
                                 std::shared_ptr<ValueArray>, std::shared_ptr<Dictionary>>;
    static_assert(
        std::is_same_v<std::variant_alternative_t<1, Storage>, Number> &&
        static_cast<int>(Kind::Number) == 1 &&
        std::is_same_v<std::variant_alternative_t<5, Storage>, std::shared_ptr<Dictionary>> &&
        static_cast<int>(Kind::Dictionary) == 5);
    explicit Value(Storage storage) : storage_(std::move(storage)) {}

    Storage storage_;
};
