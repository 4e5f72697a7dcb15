#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "store/Value.h"

// An ordered list of values: the in-memory form of a JSON array inside a record.
class ValueArray {
public:
    ValueArray() = default;

    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }
    const Value& at(std::size_t index) const { return values_.at(index); }
    Value& at(std::size_t index) { return values_.at(index); }

    void Add(Value value) { values_.push_back(std::move(value)); }
    void Clear() { values_.clear(); }
    // Keeps the first `count` values.
    void Truncate(std::size_t count) {
        if (count < values_.size()) {
            values_.resize(count);
        }
    }

    std::vector<Value>::const_iterator begin() const { return values_.begin(); }
    std::vector<Value>::const_iterator end() const { return values_.end(); }

    // Deep copy.
    std::shared_ptr<ValueArray> Clone() const;

private:
    std::vector<Value> values_;
};
