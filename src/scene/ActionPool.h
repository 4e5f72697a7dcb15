#pragma once

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "engine/Action.h"
#include "engine/Object.h"

// Held by nothing but the pool that keeps them: no node's action list has any of `actions` any
// more (an action leaves it when it has ended or its node stopped it).
inline bool OnlyThePoolHolds(const std::vector<engine::Ref<engine::Action>>& actions) {
    for (const auto& action : actions) {
        if (action->ReferenceCount() != 1) {
            return false;
        }
    }
    return true;
}

// Each strike runs a few short actions on the play scene's lasting nodes (the enemy squashes, the
// portrait bumps): the same few trees again and again. One that has ended is started again
// instead of made anew, and a restarted action runs from its start as a new one would (each part
// is started afresh when it is reached).
//
// A key names everything the trees of a set depend on (a squash's depth and order, the pace);
// sets of one key differ in nothing. A set is one or more actions that a caller runs together.
class ActionPool {
public:
    using Actions = std::vector<engine::Ref<engine::Action>>;

    // A set of `key` that has ended, or else the new one `make()` returns; run it before taking
    // another of the same key. The set stays where it is in the pool (a later Take does not move
    // it).
    template <class Make>
    const Actions& Take(std::uint64_t key, Make make) {
        std::deque<Actions>& sets = sets_[key];
        for (const Actions& set : sets) {
            if (OnlyThePoolHolds(set)) {
                return set;
            }
        }
        sets.push_back(make());
        return sets.back();
    }

private:
    std::unordered_map<std::uint64_t, std::deque<Actions>> sets_;
};
