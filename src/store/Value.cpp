#include "store/Value.h"

#include <cmath>
#include <limits>

#include "store/Dictionary.h"
#include "store/ValueArray.h"

int TruncateToInt32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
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

Value::Kind Value::kind() const {
    switch (storage_.index()) {
        case 1:
            return Kind::Number;
        case 2:
            return Kind::Bool;
        case 3:
            return Kind::Text;
        case 4:
            return Kind::Array;
        case 5:
            return Kind::Dictionary;
        default:
            return Kind::Null;
    }
}

double Value::DoubleView() const {
    if (const Number* number = std::get_if<Number>(&storage_)) {
        return number->real;
    }
    return 0;
}

int Value::IntView() const {
    if (const Number* number = std::get_if<Number>(&storage_)) {
        return number->integer;
    }
    return 0;
}

bool Value::BoolView() const {
    if (const bool* flag = std::get_if<bool>(&storage_)) {
        return *flag;
    }
    return false;
}

const std::string& Value::TextView() const {
    static const std::string kEmpty;
    const std::string* text = std::get_if<std::string>(&storage_);
    return text ? *text : kEmpty;
}

const std::shared_ptr<ValueArray>& Value::ArrayView() const {
    static const std::shared_ptr<ValueArray> kNone;
    const auto* array = std::get_if<std::shared_ptr<ValueArray>>(&storage_);
    return array ? *array : kNone;
}

const std::shared_ptr<Dictionary>& Value::DictionaryView() const {
    static const std::shared_ptr<Dictionary> kNone;
    const auto* dic = std::get_if<std::shared_ptr<Dictionary>>(&storage_);
    return dic ? *dic : kNone;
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
