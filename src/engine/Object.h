#pragma once

#include <cstddef>
#include <utility>

namespace engine {

// The one ownership model of the engine and the game: intrusive reference counting. Scene nodes,
// actions and the game's list items (companions, scores, rewards ...) all derive from Object and
// are held through Ref<T>. A parent node owns its children through Refs; everything else that
// merely points at a node (timers, the action list, listeners) uses plain pointers that the node
// clears when it is removed or destroyed.
//
// Counting is not atomic: objects live on the main thread only (other threads hand work over
// through PostToMainThread).
//
// A new object starts with no owner (count 0); the first Ref takes it. So `new` followed by
// handing the pointer to a Ref (or to AddChild) is safe, but a constructor must never make a Ref
// of `this` (the count would fall back to 0 and delete the half-built object).
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    void Retain() const { ++references_; }
    void Release() const {
        if (--references_ == 0) {
            delete this;
        }
    }
    int ReferenceCount() const { return references_; }

private:
    mutable int references_ = 0;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : object_(object) { RetainIfAny(); }
    Ref(const Ref& other) : object_(other.object_) { RetainIfAny(); }
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <class U>
    Ref(const Ref<U>& other) : object_(other.get()) {
        RetainIfAny();
    }
    template <class U>
    Ref(Ref<U>&& other) noexcept : object_(other.release()) {}
    ~Ref() { ReleaseIfAny(); }

    Ref& operator=(const Ref& other) {
        Ref(other).swap(*this);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        Ref(std::move(other)).swap(*this);
        return *this;
    }
    Ref& operator=(T* object) {
        Ref(object).swap(*this);
        return *this;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    operator T*() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

    void reset() { Ref().swap(*this); }
    void swap(Ref& other) noexcept { std::swap(object_, other.object_); }
    // Gives up ownership without releasing (for moves between Ref types).
    T* release() { return std::exchange(object_, nullptr); }

private:
    void RetainIfAny() {
        if (object_ != nullptr) {
            object_->Retain();
        }
    }
    void ReleaseIfAny() {
        if (object_ != nullptr) {
            object_->Release();
        }
    }

    T* object_ = nullptr;
};

// Creates an object owned by the returned Ref.
template <class T, class... Args>
Ref<T> Make(Args&&... args) {
    return Ref<T>(new T(std::forward<Args>(args)...));
}

}  // namespace engine
