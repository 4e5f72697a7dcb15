#pragma once

#include <vector>

#include "engine/Action.h"

namespace engine {

// Runs its actions one after the other; each one starts (and measures its start state) when the
// previous one ends, within the same step if time is left.
class Sequence : public Action {
public:
    static Ref<Sequence> Create(std::vector<Ref<Action>> actions);
    explicit Sequence(std::vector<Ref<Action>> actions);
    ~Sequence() override;
    void ForgetRoot(const Action* root) override;
    const char* Kind() const override { return "Sequence"; }
    void Update(double t) override;

protected:
    void OnStart() override;
    double Advance(double dt) override;

private:
    std::vector<Ref<Action>> actions_;
    size_t index_ = 0;
    bool currentStarted_ = false;
};

// Runs its actions together; ends when the longest ends.
class Spawn : public Action {
public:
    static Ref<Spawn> Create(std::vector<Ref<Action>> actions);
    explicit Spawn(std::vector<Ref<Action>> actions);
    ~Spawn() override;
    void ForgetRoot(const Action* root) override;
    const char* Kind() const override { return "Spawn"; }
    void Update(double t) override;

protected:
    void OnStart() override;
    double Advance(double dt) override;

private:
    std::vector<Ref<Action>> actions_;
};

// Runs an action `times` times in a row.
class Repeat : public Action {
public:
    static Ref<Repeat> Create(Ref<Action> action, unsigned times);
    Repeat(Ref<Action> action, unsigned times);
    ~Repeat() override;
    void ForgetRoot(const Action* root) override;
    const char* Kind() const override { return "Repeat"; }
    void Update(double t) override;

protected:
    void OnStart() override;
    double Advance(double dt) override;

private:
    Ref<Action> action_;
    unsigned times_;
    unsigned count_ = 0;
    bool currentStarted_ = false;
};

// Runs an action again and again until stopped. An inner action of no duration runs once per tick.
class RepeatForever : public Action {
public:
    static Ref<RepeatForever> Create(Ref<Action> action);
    explicit RepeatForever(Ref<Action> action);
    ~RepeatForever() override;
    void ForgetRoot(const Action* root) override;
    const char* Kind() const override { return "RepeatForever"; }

protected:
    void OnStart() override;
    double Advance(double dt) override;

private:
    Ref<Action> action_;
    bool currentStarted_ = false;
};

}  // namespace engine
