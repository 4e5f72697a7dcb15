/*
 * Builds, replaces and deep-copies the values held in record dictionaries and lists. The factories
 * for lists and dictionaries turn a null pointer into a null value, and Clone relies on that when
 * it follows the pointer unchecked. Clone and ValueArray::Clone call each other, so nested lists
 * are copied to any depth.
 */
#include "store/Value.h"

#include <cmath>
#include <limits>

#include "store/Dictionary.h"
#include "store/ValueArray.h"

int TruncateToInt32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // The bounds come before the cast because converting a double outside the int range is
    // undefined behaviour; 2147483647.5 stops here and gives 2147483647.
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);  // truncates toward zero
}

Value Value::Int(int value) {
    return Value(Storage(Number{static_cast<double>(value), value}));
}

Value Value::Double(double value) {
    return Value(Storage(Number{value, TruncateToInt32(value)}));
}

Value Value::Bool(bool value) {
    return Value(Storage(value));
}

Value Value::Text(std::string value) {
    return Value(Storage(std::move(value)));
}

Value Value::Array(std::shared_ptr<ValueArray> value) {
    return value ? Value(Storage(std::move(value))) : Value();
}

Value Value::Dic(std::shared_ptr<Dictionary> value) {
    return value ? Value(Storage(std::move(value))) : Value();
}

bool Value::ReplaceText(const std::string& text) {
    if (std::string* held = std::get_if<std::string>(&storage_)) {
        if (*held == text) {
            return false;
        }
        held->assign(text);
        return true;
    }
    storage_ = text;
    return true;
}

std::shared_ptr<ValueArray> Value::TakeArray() {
    auto* array = std::get_if<std::shared_ptr<ValueArray>>(&storage_);
    if (array == nullptr) {
        return nullptr;
    }
    std::shared_ptr<ValueArray> taken = std::move(*array);
    // A moved-from pointer would leave the value an array holding null, which Clone would
    // dereference; the reset makes it a real null value.
    storage_ = std::monostate();
    return taken;
}

Value Value::Clone() const {
    if (const auto* array = std::get_if<std::shared_ptr<ValueArray>>(&storage_)) {
        return Array((*array)->Clone());
    }
    if (const auto* dic = std::get_if<std::shared_ptr<Dictionary>>(&storage_)) {
        return Dic((*dic)->Clone());
    }
    // Null, numbers, flags and texts share nothing, so a plain copy is already deep.
    return *this;
}

std::shared_ptr<ValueArray> ValueArray::Clone() const {
    auto copy = std::make_shared<ValueArray>();
    copy->values_.reserve(values_.size());
    for (const Value& value : values_) {
        copy->values_.push_back(value.Clone());
    }
    return copy;
}
