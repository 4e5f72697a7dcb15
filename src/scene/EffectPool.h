#pragma once

#include <deque>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/Action.h"
#include "engine/Object.h"
#include "scene/ActionPool.h"

// The play scene shows a few strike effects every second (a slash, a burst, a damage number),
// each a node running a tree of actions that ends by removing the node. Building and freeing
// them took more of a headless run than the fight itself, so an effect that has ended is run
// again instead: its node gets back the look of a fresh node of its kind (a model, made the same
// way once per kind) and its actions start over, so it runs and shows as a new one would.
//
// A kind names everything that differs between the trees of actions (the frames shown, the
// durations): effects of one kind differ only in what the caller sets on the node each time.
template <class T>
class EffectPool {
public:
    EffectPool() = default;
    // It points into its own map.
    EffectPool(const EffectPool&) = delete;
    EffectPool& operator=(const EffectPool&) = delete;

    struct Effect {
        engine::Ref<T> node;
        // Run side by side on the node, in this order.
        std::vector<engine::Ref<engine::Action>> actions;

        void Run() const {
            for (const auto& action : actions) {
                node->RunAction(action);
            }
        }
    };

    // An effect of `kind` to run: one that has ended, its node given the model's look, or else
    // a new node of `makeNode()` with the actions of `makeAction(node)` (one action, or several
    // to run side by side).
    // The effect stays where it is in the pool (a later Take does not move it).
    template <class MakeNode, class MakeAction>
    const Effect& Take(const std::string& kind, MakeNode makeNode, MakeAction makeAction) {
        Kind& slot = KindNamed(kind);
        for (Effect& effect : slot.effects) {
            if (Ended(effect)) {
                effect.node->CopyLookFrom(*slot.model);
                return effect;
            }
        }
        if (!slot.model) {
            slot.model = makeNode();
        }
        engine::Ref<T> node = makeNode();
        Effect effect{node, {}};
        if constexpr (std::is_convertible_v<decltype(makeAction(node.get())),
                                            engine::Ref<engine::Action>>) {
            effect.actions.push_back(makeAction(node.get()));
        } else {
            effect.actions = makeAction(node.get());
        }
        slot.effects.push_back(std::move(effect));
        return slot.effects.back();
    }

private:
    struct Kind {
        engine::Ref<T> model;
        std::deque<Effect> effects;
    };

    // Off the screen and held by nothing but the pool: no tree, action list or caller has it.
    // (Leaving its tree stopped its actions and dropped its timers and listeners.)
    static bool Ended(const Effect& effect) {
        if (effect.node->Parent() != nullptr || effect.node->ChildCount() != 0 ||
            effect.node->ReferenceCount() != 1) {
            return false;
        }
        return OnlyThePoolHolds(effect.actions);
    }

    // The kind of that name, looked for first among the few named last: a strike takes two or
    // three kinds, and the same ones strike after strike (a name compares cheaper than it
    // hashes). The map's entries stay where they are, so the pointers to them hold.
    Kind& KindNamed(const std::string& kind) {
        for (auto* entry : recent_) {
            if (entry != nullptr && entry->first == kind) {
                return entry->second;
            }
        }
        auto& entry = *kinds_.try_emplace(kind).first;
        recent_[nextRecent_] = &entry;
        nextRecent_ = (nextRecent_ + 1) % kRecent;
        return entry.second;
    }

    std::unordered_map<std::string, Kind> kinds_;
    static constexpr size_t kRecent = 8;
    typename std::unordered_map<std::string, Kind>::value_type* recent_[kRecent] = {};
    size_t nextRecent_ = 0;
};
