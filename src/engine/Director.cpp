#include "engine/Director.h"

#include <algorithm>

#include "engine/MainThreadQueue.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"

namespace engine {

Director* Director::getInstance() {
    // Never destroyed: nodes released during process exit still reach it.
    static Director* director = new Director();
    return director;
}

Director::Director() {
    scheduler_.shouldStop = [this] { return paused_; };
}

void Director::RunWithScene(Ref<Scene> scene) {
    if (!scene) {
        return;
    }
    if (running_) {
        ReplaceScene(std::move(scene));
        return;
    }
    running_ = std::move(scene);
    running_->OnEnter();
}

void Director::ReplaceScene(Ref<Scene> scene) {
    if (!scene) {
        return;
    }
    if (!running_) {
        RunWithScene(std::move(scene));
        return;
    }
    next_ = std::move(scene);
}

void Director::ApplyPendingScene() {
    if (!next_) {
        return;
    }
    Ref<Scene> old = std::move(running_);
    running_ = std::move(next_);
    // The touch in progress belonged to the old screen.
    claimed_.clear();
    touchActive_ = false;
    if (old) {
        if (old->IsRunning()) {
            old->OnExit();
        }
        old->Cleanup();
    }
    running_->OnEnter();
    // `old` is released here.
}

void Director::End() {
    next_.reset();
    claimed_.clear();
    touchActive_ = false;
    if (running_) {
        Ref<Scene> old = std::move(running_);
        if (old->IsRunning()) {
            old->OnExit();
        }
        old->Cleanup();
    }
}

void Director::Tick(double dt) {
    if (dt < 0) {
        dt = 0;
    }
    inTick_ = true;
    ++ticks_;
    DrainMainThreadQueue();
    if (!paused_) {
        actions_.BeginTick();
        actions_.Update(dt);
        scheduler_.Update(dt);
        actions_.EndTick();
    }
    ApplyPendingScene();
    inTick_ = false;
}

void Director::SetDesignResolution(Size points, ResolutionPolicy policy) {
    (void)policy;  // exact fit is the only policy the game uses
    designSize_ = points;
    if (running_) {
        running_->SetContentSize(points);
    }
}

Vec2 Director::FrameToDesign(Vec2 pixel) const {
    float sx = frameSize_.width > 0 ? designSize_.width / frameSize_.width : 1;
    float sy = frameSize_.height > 0 ? designSize_.height / frameSize_.height : 1;
    return {pixel.x * sx, (frameSize_.height - pixel.y) * sy};
}

namespace {

struct Candidate {
    int priority;
    size_t order;  // drawing order: larger is in front
    size_t found;  // the place it was found in (the listeners of one node share their order)
    TouchListener* listener;
};

// A branch without listeners is skipped whole: the numbers of `order` then skip its nodes too,
// which keeps the order of the listeners found.
void CollectListeners(Node& node, size_t& order, std::vector<Candidate>& out) {
    if (node.TouchListenersInTree() == 0) {
        return;
    }
    const auto& children = node.Children();
    size_t i = 0;
    for (; i < children.size() && children[i]->LocalZOrder() < 0; ++i) {
        CollectListeners(*children[i], order, out);
    }
    for (const auto& listener : node.TouchListeners()) {
        out.push_back({listener->priority, order, out.size(), listener.get()});
    }
    ++order;
    for (; i < children.size(); ++i) {
        CollectListeners(*children[i], order, out);
    }
}

}  // namespace

// The candidates of one dispatch and the listener list of TouchBegan, kept between touches so
// that a tap allocates nothing. A handler that starts a touch of its own finds them taken and
// works with fresh ones.
//
// The listeners in front-to-back order are kept too, with what they were found from: the
// scene, the stamp of the nodes holding listeners (Node::TouchLayoutStamp) and each listener's
// priority. While all are the same a walk of the scene would find the same listeners in the
// same order, so the walk is taken only when one differs (the effects coming and going between
// two taps hold no listeners).
struct Director::TouchBuffers {
    std::vector<Candidate> candidates;
    std::vector<Ref<TouchListener>> listeners;
    struct Found {
        TouchListener* listener;
        int priority;
    };
    std::vector<Found> found;
    const Scene* foundIn = nullptr;
    std::uint64_t foundAtStamp = 0;

    bool FoundStillHolds(const Scene* scene) const {
        if (scene != foundIn || Node::TouchLayoutStamp() != foundAtStamp) {
            return false;
        }
        return std::all_of(found.begin(), found.end(),
                           [](const Found& f) { return f.listener->priority == f.priority; });
    }
};

void Director::ListenersFrontToBack(std::vector<Ref<TouchListener>>& out) {
    std::unique_ptr<TouchBuffers> buffers =
        touchBuffers_ ? std::move(touchBuffers_) : std::make_unique<TouchBuffers>();
    if (!running_ || !buffers->FoundStillHolds(running_.get())) {
        std::vector<Candidate>& candidates = buffers->candidates;
        candidates.clear();
        if (running_) {
            size_t order = 0;
            CollectListeners(*running_, order, candidates);
        }
        // Found first goes first among equals: a stable sort, without the buffer one allocates.
        std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            if (a.priority != b.priority) {
                return a.priority < b.priority;
            }
            return a.order != b.order ? a.order > b.order : a.found < b.found;
        });
        buffers->found.clear();
        for (const auto& c : candidates) {
            buffers->found.push_back({c.listener, c.priority});
        }
        candidates.clear();
        buffers->foundIn = running_.get();
        buffers->foundAtStamp = Node::TouchLayoutStamp();
    }
    out.clear();
    for (const auto& f : buffers->found) {
        out.emplace_back(f.listener);
    }
    touchBuffers_ = std::move(buffers);
}

void Director::TouchBegan(Vec2 location) {
    if (touchActive_) {
        TouchCancelled();
    }
    touch_ = Touch{location, location, location, nextTouchId_++};
    touchActive_ = true;
    claimed_.clear();
    std::vector<Ref<TouchListener>> listeners;
    if (touchBuffers_) {
        listeners.swap(touchBuffers_->listeners);
    }
    ListenersFrontToBack(listeners);
    for (auto& listener : listeners) {
        // An earlier listener's handler may have removed this one's node.
        if (listener->Owner() == nullptr || !listener->enabled || !listener->onBegan) {
            continue;
        }
        // The handler may remove (and so release) the listener's node: keep it for the call.
        Ref<Node> owner(listener->Owner());
        auto onBegan = listener->onBegan;
        if (onBegan(touch_)) {
            claimed_.push_back(listener);
            if (listener->swallowTouches) {
                break;
            }
        }
    }
    listeners.clear();
    if (touchBuffers_ && touchBuffers_->listeners.capacity() < listeners.capacity()) {
        touchBuffers_->listeners.swap(listeners);
    }
}

void Director::TouchMoved(Vec2 location) {
    if (!touchActive_) {
        return;
    }
    touch_.previousLocation = touch_.location;
    touch_.location = location;
    std::vector<Ref<TouchListener>> claimed = claimed_;
    for (auto& listener : claimed) {
        if (listener->Owner() != nullptr && listener->enabled && listener->onMoved) {
            Ref<Node> owner(listener->Owner());
            auto onMoved = listener->onMoved;
            onMoved(touch_);
        }
    }
}

void Director::TouchEnded(Vec2 location) {
    if (!touchActive_) {
        return;
    }
    touch_.previousLocation = touch_.location;
    touch_.location = location;
    touchActive_ = false;
    std::vector<Ref<TouchListener>> claimed;
    claimed.swap(claimed_);
    for (auto& listener : claimed) {
        if (listener->Owner() != nullptr && listener->enabled && listener->onEnded) {
            Ref<Node> owner(listener->Owner());
            auto onEnded = listener->onEnded;
            onEnded(touch_);
        }
    }
    KeepClaimedStorage(claimed);
}

void Director::TouchCancelled() {
    if (!touchActive_) {
        return;
    }
    touchActive_ = false;
    std::vector<Ref<TouchListener>> claimed;
    claimed.swap(claimed_);
    for (auto& listener : claimed) {
        if (listener->Owner() != nullptr && listener->enabled && listener->onCancelled) {
            Ref<Node> owner(listener->Owner());
            auto onCancelled = listener->onCancelled;
            onCancelled(touch_);
        }
    }
    KeepClaimedStorage(claimed);
}

void Director::KeepClaimedStorage(std::vector<Ref<TouchListener>>& spent) {
    // A handler may have begun a new touch, which claims into claimed_: only empty storage is
    // given back.
    spent.clear();
    if (claimed_.empty() && claimed_.capacity() < spent.capacity()) {
        claimed_.swap(spent);
    }
}

void Director::Tap(Vec2 location) {
    TouchBegan(location);
    TouchEnded(location);
}

namespace {

void CollectKeyListeners(Node& node, std::vector<Ref<KeyListener>>& out) {
    const auto& children = node.Children();
    size_t i = 0;
    for (; i < children.size() && children[i]->LocalZOrder() < 0; ++i) {
        CollectKeyListeners(*children[i], out);
    }
    for (const auto& listener : node.KeyListeners()) {
        out.push_back(listener);
    }
    for (; i < children.size(); ++i) {
        CollectKeyListeners(*children[i], out);
    }
}

template <class Pick>
void DispatchKey(Scene* scene, KeyCode key, Pick pick) {
    if (scene == nullptr) {
        return;
    }
    std::vector<Ref<KeyListener>> listeners;
    CollectKeyListeners(*scene, listeners);
    std::reverse(listeners.begin(), listeners.end());
    for (auto& listener : listeners) {
        if (listener->Owner() != nullptr && listener->enabled) {
            Ref<Node> owner(listener->Owner());
            auto handler = pick(*listener);
            if (handler) {
                handler(key);
            }
            if (listener->claimsKeys) {
                return;
            }
        }
    }
}

}  // namespace

void Director::KeyPressed(KeyCode key) {
    DispatchKey(running_.get(), key, [](KeyListener& l) { return l.onPressed; });
}

void Director::KeyReleased(KeyCode key) {
    DispatchKey(running_.get(), key, [](KeyListener& l) { return l.onReleased; });
}

void Director::Draw(Renderer& renderer) const {
    if (running_) {
        running_->Visit(renderer, Affine{}, 255);
    }
}

void Director::Reset() {
    End();
    actions_.Clear();
    scheduler_.Clear();
    ticks_ = 0;
    paused_ = false;
    animating_ = true;
    animationInterval_ = 1.0 / 60.0;
    frameSize_ = {788, 1400};
    designSize_ = {394, 700};
    contentScale_ = 1.0f;
}

}  // namespace engine
