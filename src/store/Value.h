#pragma once

#include <memory>
#include <string>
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

    Kind kind() const;
    bool IsNull() const { return kind() == Kind::Null; }
    bool IsNumber() const { return kind() == Kind::Number; }
    bool IsBool() const { return kind() == Kind::Bool; }
    bool IsText() const { return kind() == Kind::Text; }
    bool IsArray() const { return kind() == Kind::Array; }
    bool IsDictionary() const { return kind() == Kind::Dictionary; }

    // Views. Each answers a neutral value (0, false, empty, null) for a value of another kind;
    // callers that care check the kind first (the typed accessors of Dictionary.h do).
    double DoubleView() const;
    int IntView() const;
    bool BoolView() const;
    const std::string& TextView() const;
    const std::shared_ptr<ValueArray>& ArrayView() const;
    const std::shared_ptr<Dictionary>& DictionaryView() const;

    // Deep copy: nested lists and dictionaries are copied too.
    Value Clone() const;

private:
    struct Number {
        double real;
        int integer;
    };
    using Storage = std::variant<std::monostate, Number, bool, std::string,
                                 std::shared_ptr<ValueArray>, std::shared_ptr<Dictionary>>;
    explicit Value(Storage storage) : storage_(std::move(storage)) {}

    Storage storage_;
};
