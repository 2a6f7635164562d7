#pragma once
/// Cooperative cancellation. A token is cheap to copy; every copy sees its source's Cancel().
/// Frame waits (NextFrame, Delay, WaitUntil …) given a cancelled token resume their coroutine
/// with OperationCanceledException at the next check of their phase. Cancel() may be called
/// from any thread.

#include <atomic>
#include <memory>
#include <stdexcept>

namespace Engine {

class OperationCanceledException : public std::runtime_error {
public:
    OperationCanceledException() : std::runtime_error("The operation was canceled.") {}
};

namespace detail {
struct CancelState {
    std::atomic<bool> cancelled{false};
};
}  // namespace detail

class CancellationToken {
public:
    /// A token that is never cancelled.
    CancellationToken() = default;
    static CancellationToken None() { return {}; }

    bool IsCancellationRequested() const { return state_ && state_->cancelled; }
    bool CanBeCanceled() const { return state_ != nullptr; }
    void ThrowIfCancellationRequested() const {
        if (IsCancellationRequested()) throw OperationCanceledException();
    }

private:
    friend class CancellationTokenSource;
    explicit CancellationToken(std::shared_ptr<detail::CancelState> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::CancelState> state_;
};

class CancellationTokenSource {
public:
    CancellationTokenSource() : state_(std::make_shared<detail::CancelState>()) {}
    CancellationToken Token() const { return CancellationToken(state_); }
    void Cancel() { state_->cancelled = true; }
    bool IsCancellationRequested() const { return state_->cancelled; }

private:
    std::shared_ptr<detail::CancelState> state_;
};

}  // namespace Engine
