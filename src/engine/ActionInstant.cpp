#include "engine/ActionInstant.h"

#include "engine/Node.h"

namespace engine {

Ref<CallFunc> CallFunc::Create(std::function<void()> function) {
    auto action = Make<CallFunc>();
    action->plain_ = std::move(function);
    return action;
}

Ref<CallFunc> CallFunc::Create(std::function<void(Node*)> function) {
    auto action = Make<CallFunc>();
    action->withNode_ = std::move(function);
    return action;
}

void CallFunc::Update(double t) {
    if (t < 1.0 || called_ || !Alive()) {
        return;
    }
    called_ = true;
    // The function may remove the target and so release this action: hold it (and so the
    // function, which nothing else changes) for the call.
    Ref<CallFunc> self(this);
    if (plain_) {
        plain_();
    } else if (withNode_) {
        withNode_(target_);
    }
}

Ref<Show> Show::Create() {
    return Make<Show>();
}
void Show::Update(double t) {
    if (t >= 1.0 && target_ != nullptr && Alive()) {
        target_->SetVisible(true);
    }
}

Ref<Hide> Hide::Create() {
    return Make<Hide>();
}
void Hide::Update(double t) {
    if (t >= 1.0 && target_ != nullptr && Alive()) {
        target_->SetVisible(false);
    }
}

Ref<RemoveSelf> RemoveSelf::Create() {
    return Make<RemoveSelf>();
}
void RemoveSelf::Update(double t) {
    if (t >= 1.0 && target_ != nullptr && Alive()) {
        Ref<RemoveSelf> self(this);
        target_->RemoveFromParent();
    }
}

}  // namespace engine
