#pragma once
/// Something that releases a resource or ends a subscription when disposed.
///
/// Subscriptions end with their holder: a Subscription is the move-only member or local that
/// disposes what it holds when it is destroyed or reassigned. Keep a Subscription next to the
/// state its handler touches (a member of the component, a local of the coroutine), and the
/// handler can never run after that state is gone, however the owner or the frame ends.

#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "platform/Debug.h"

namespace Engine {

class IDisposable {
public:
    virtual ~IDisposable() = default;
    virtual void Dispose() = 0;
};

/// Runs an action on the first Dispose(). Dropping it undisposed runs nothing: some holders
/// keep one for an explicit end that must not come at process exit (the game state's last save
/// runs at its system's UnInit, never from a static destructor). For an end tied to a scope,
/// hold it in a Subscription.
class ActionDisposable final : public IDisposable {
public:
    explicit ActionDisposable(std::function<void()> action) : action_(std::move(action)) {}
    void Dispose() override {
        if (auto a = std::exchange(action_, nullptr)) a();
    }

private:
    std::function<void()> action_;
};

inline std::shared_ptr<IDisposable> MakeDisposable(std::function<void()> action) {
    return std::make_shared<ActionDisposable>(std::move(action));
}

/// Holds one subscription and disposes it when destroyed, reset or assigned another.
class Subscription {
public:
    Subscription() = default;
    Subscription(std::shared_ptr<IDisposable> disposable) : d_(std::move(disposable)) {}
    Subscription(Subscription&& o) noexcept : d_(std::move(o.d_)) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            d_ = std::move(o.d_);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    /// Ends the subscription now; a failure is logged.
    void Reset() noexcept {
        if (auto d = std::exchange(d_, nullptr)) {
            try {
                d->Dispose();
            } catch (...) {
                Debug::LogException(std::current_exception());
            }
        }
    }
    explicit operator bool() const { return d_ != nullptr; }

private:
    std::shared_ptr<IDisposable> d_;
};

}  // namespace Engine
