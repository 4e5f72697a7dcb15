#pragma once

// Scripted randomness for tests: raw values handed out in order, and a test failure (not a quiet
// default) when a rule draws more than were scripted, so a test never passes on a roll it did
// not choose.
//
//     RollScript& rolls = world.Rolls();   // every freshly seeded generator reads this script
//     rolls.Roll1000(50);                  // the next 1..1000 combat roll is 50
//     rolls.Roll(3, 1, 10);                // then a uniform draw in 1..10 gives 3

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Random.h"

class RollScript {
public:
    void Add(std::uint32_t raw) { values_.push_back(raw); }
    void Add(std::initializer_list<std::uint32_t> raws) {
        values_.insert(values_.end(), raws.begin(), raws.end());
    }
    // A draw of `value` in [low, high] as engine::UniformInt reads it.
    void Roll(std::int64_t value, std::int64_t low, std::int64_t high) {
        Add(engine::RawForUniform(value, low, high));
    }
    void Roll1000(int value) { Roll(value, 1, 1000); }
    void Rolls1000(std::initializer_list<int> values) {
        for (int value : values) {
            Roll1000(value);
        }
    }

    std::uint32_t Next() {
        if (next_ >= values_.size()) {
            ADD_FAILURE() << "the code drew more random values than were scripted ("
                          << values_.size() << ")";
            return 0;
        }
        return values_[next_++];
    }
    size_t Used() const { return next_; }
    size_t Left() const { return values_.size() - next_; }

private:
    std::vector<std::uint32_t> values_;
    size_t next_ = 0;
};

// A generator that reads a shared script, so a rule that makes several generators still reads one
// script in order.
class ScriptBits : public engine::RandomBits {
public:
    explicit ScriptBits(std::shared_ptr<RollScript> script) : script_(std::move(script)) {}
    std::uint32_t Next() override { return script_->Next(); }

private:
    std::shared_ptr<RollScript> script_;
};
