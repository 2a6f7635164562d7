#pragma once
/// Task<T>: the awaitable result of an asynchronous operation, as a C++20 coroutine.
///
/// - A coroutine returning Task<T> starts at once, on the caller's stack, and runs until its
///   first suspension; the Task is a shared handle to its result, cheap to copy.
/// - Any number of coroutines may co_await the same Task. When it completes, its awaiters are
///   resumed in the order they started waiting, on the thread that completed it, which is the
///   main thread for everything driven by the frame loop. An awaiter of an already completed
///   Task does not suspend.
/// - A failure inside the coroutine completes the Task with that exception, which is rethrown to
///   every awaiter. A failed Task whose failure nobody observed (no awaiter, no Result()) logs the
///   failure at error level: at once if Forget() was called, otherwise when the last handle goes.
///   Cancellation (OperationCanceledException) is never logged.
/// - A Task that can never complete, because its coroutine or its completion source was dropped
///   unfinished, destroys the coroutines awaiting it, which in turn abandons their own Tasks.
///   Nothing ever resumes such a coroutine; its locals are destroyed.
/// - Destroying the Runtime destroys every Task coroutine still suspended on a Task or a frame
///   wait, including ones that hold the only copy of the completion source they wait for.
///   (One suspended on some other awaitable is left to that awaitable's owner.)
/// - Tasks and completion sources belong to the main thread: complete a source from another
///   thread through Runtime::PostToMainThread.
///
/// Coroutine lambdas: pass what the body needs as parameters, not captures; the lambda object is
/// usually gone by the time the body resumes.
///
/// g++ 12: a lambda or a braced temporary written inside a co_await expression is destroyed twice
/// when it has a non-trivial destructor (a capture holding a shared_ptr, a string …). Name such
/// an argument, or the awaitable, in a local first.
///
/// Owner-bound tasks: a component's coroutine that begins with `co_await Engine::OwnedBy(*this);`
/// (Component.h) belongs to that component. While it runs it holds its owner; while it waits it
/// does not. At the first resume after the owner was destroyed (or freed) it ends quietly: no more
/// of its body runs, its locals are destroyed, and its Task completes as canceled (nothing is
/// logged). This replaces the hand-written `auto keep = self<T>()` and `if (!Alive()) co_return;`
/// after every wait. The check sits in the Task and frame-wait awaiters, so it covers every
/// `co_await` on a Task, Delay, WaitUntil, Yield …; do not catch `(...)` around such a wait in an
/// owner-bound body without rethrowing.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Cancellation.h"

namespace Engine {

enum class TaskStatus { Pending, Succeeded, Faulted, Canceled };

namespace detail {

void ReportUnobserved(const std::exception_ptr& error);
bool IsCancellation(const std::exception_ptr& error);

/// Thrown at the resume of an owner-bound coroutine whose owner is gone; the promise turns it
/// into a quiet cancellation. Not a std::exception, so `catch (const std::exception&)` lets it by.
struct OwnerGone {};

/// The owner of an owner-bound coroutine (see the top of this header).
struct OwnerSlot {
    std::weak_ptr<const void> owner;
    bool (*isGone)(const void*) = nullptr;
    /// Held while the body runs, dropped while it waits.
    std::shared_ptr<const void> held;

    bool bound() const { return isGone != nullptr; }
    /// At a resume: holds the owner again, or throws OwnerGone.
    void Resume() {
        if (!bound()) return;
        auto strong = owner.lock();
        if (!strong || isGone(strong.get())) throw OwnerGone{};
        held = std::move(strong);
    }
};

/// Base of the promises of Task coroutines, so awaiters can tell them from foreign coroutines.
struct TaskPromiseTag {
    OwnerSlot ownerSlot;
};

/// The owner slot of `h`'s promise, or null for a coroutine that is not a Task.
template <class P>
OwnerSlot* OwnerSlotOf(std::coroutine_handle<P> h) {
    if constexpr (std::is_base_of_v<TaskPromiseTag, P>)
        return &h.promise().ownerSlot;
    else
        return nullptr;
}

/// Drops the held owner for the length of a wait. Returned to a local of await_suspend: the
/// owner may go with it, after the coroutine is registered and no longer touched.
inline std::shared_ptr<const void> ReleaseHeld(OwnerSlot* slot) {
    return slot ? std::move(slot->held) : nullptr;
}

/// A Task coroutine suspended on a Task: registered so the Runtime can destroy it at tear-down.
struct SuspendedTaskAwait {
    SuspendedTaskAwait* prev = nullptr;
    SuspendedTaskAwait* next = nullptr;
    std::coroutine_handle<> frame;
    bool linked = false;
};
void LinkSuspended(SuspendedTaskAwait* node);
void UnlinkSuspended(SuspendedTaskAwait* node);
/// Destroys every registered suspended Task coroutine; returns how many were destroyed directly.
int DestroySuspendedTaskCoroutines();
int SuspendedTaskCoroutineCount();

struct TaskStateBase {
    TaskStateBase() = default;
    TaskStateBase(const TaskStateBase&) = delete;
    TaskStateBase& operator=(const TaskStateBase&) = delete;

    ~TaskStateBase() {
        if (error_ && !observed_) ReportUnobserved(error_);
    }

    bool done() const { return done_; }
    const std::exception_ptr& error() const { return error_; }

    TaskStatus status() const {
        if (!done_) return TaskStatus::Pending;
        if (!error_) return TaskStatus::Succeeded;
        return IsCancellation(error_) ? TaskStatus::Canceled : TaskStatus::Faulted;
    }

    void AddWaiter(std::coroutine_handle<> h) { waiters_.push_back(h); }
    /// An awaiter whose frame is destroyed while waiting takes itself off the list.
    void RemoveWaiter(std::coroutine_handle<> h) {
        for (auto& w : waiters_)
            if (w == h) w = nullptr;
    }
    void AddCallback(std::function<void()> f) {
        if (done_) {
            RunCallback(f);
        } else {
            callbacks_.push_back(std::move(f));
        }
    }

    void MarkObserved() { observed_ = true; }

    void Forget() {
        forgotten_ = true;
        if (done_ && error_ && !observed_) {
            observed_ = true;
            ReportUnobserved(error_);
        }
    }

    void SetError(std::exception_ptr e) { error_ = std::move(e); }

    /// Completes the task, then resumes its awaiters and runs its callbacks in order. A failure of
    /// a forgotten task that no awaiter observed is logged.
    static void Complete(const std::shared_ptr<TaskStateBase>& state) {
        std::shared_ptr<TaskStateBase> self = state;  // a continuation may drop the last handle
        self->done_ = true;
        // Index loop: an awaiter destroyed meanwhile nulls its own slot; none can be added.
        for (size_t i = 0; i < self->waiters_.size(); ++i) {
            auto h = std::exchange(self->waiters_[i], nullptr);
            if (h) h.resume();
        }
        self->waiters_.clear();
        auto callbacks = std::move(self->callbacks_);
        self->callbacks_.clear();
        for (auto& f : callbacks) RunCallback(f);
        if (self->error_ && self->forgotten_ && !self->observed_) {
            self->observed_ = true;
            ReportUnobserved(self->error_);
        }
    }

    /// The producer went away without completing: nobody can ever resume the awaiters.
    void Abandon() {
        callbacks_.clear();
        for (size_t i = 0; i < waiters_.size(); ++i) {
            auto h = std::exchange(waiters_[i], nullptr);
            if (h) h.destroy();
        }
        waiters_.clear();
    }

private:
    static void RunCallback(const std::function<void()>& f);

    bool done_ = false;
    bool observed_ = false;
    bool forgotten_ = false;
    std::exception_ptr error_;
    std::vector<std::coroutine_handle<>> waiters_;
    std::vector<std::function<void()>> callbacks_;
};

template <class T>
struct TaskState : TaskStateBase {
    std::optional<T> value;
};

template <>
struct TaskState<void> : TaskStateBase {};

template <class T>
struct PromiseBase;

/// What `co_await task` suspends on. If the awaiting frame is destroyed while waiting, it leaves
/// the task's waiter list, so a later completion never resumes freed memory.
template <class T>
struct TaskAwaiter : SuspendedTaskAwait {
    std::shared_ptr<TaskState<T>> state;
    std::coroutine_handle<> waiting;
    OwnerSlot* owner = nullptr;

    explicit TaskAwaiter(std::shared_ptr<TaskState<T>> s) : state(std::move(s)) {}
    TaskAwaiter(const TaskAwaiter&) = delete;
    TaskAwaiter& operator=(const TaskAwaiter&) = delete;
    ~TaskAwaiter() {
        if (waiting) {
            state->RemoveWaiter(waiting);
            if (linked) UnlinkSuspended(this);
        }
    }

    bool await_ready() const noexcept { return state->done(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        owner = OwnerSlotOf(h);
        auto held = ReleaseHeld(owner);
        state->AddWaiter(h);
        waiting = h;
        if constexpr (std::is_base_of_v<TaskPromiseTag, P>) {
            frame = h;
            LinkSuspended(this);
        }
    }
    T await_resume() {
        if (waiting) {
            waiting = nullptr;
            if (linked) UnlinkSuspended(this);
            if (owner) owner->Resume();
        }
        state->MarkObserved();
        if (state->error()) std::rethrow_exception(state->error());
        if constexpr (!std::is_void_v<T>) return *state->value;
    }
};

}  // namespace detail

template <class T = void>
class Task;

namespace detail {

template <class T>
struct PromiseBase : TaskPromiseTag {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
    bool finished = false;

    PromiseBase() = default;
    PromiseBase(const PromiseBase&) = delete;
    PromiseBase& operator=(const PromiseBase&) = delete;
    ~PromiseBase() {
        if (!finished) state->Abandon();
    }

    std::suspend_never initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        void await_suspend(std::coroutine_handle<P> h) noexcept {
            std::shared_ptr<TaskStateBase> st = h.promise().state;
            h.destroy();
            TaskStateBase::Complete(st);
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    void unhandled_exception() {
        try {
            throw;
        } catch (const OwnerGone&) {
            state->SetError(std::make_exception_ptr(OperationCanceledException()));
            state->MarkObserved();
        } catch (...) {
            state->SetError(std::current_exception());
        }
        ownerSlot.held.reset();
        finished = true;
    }
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
public:
    using State = detail::TaskState<T>;

    struct promise_type : detail::PromiseBase<T> {
        Task get_return_object() { return Task(this->state); }
        template <class U = T>
        void return_value(U&& v) {
            this->state->value.emplace(std::forward<U>(v));
            this->finished = true;
        }
    };

    /// A completed task holding a default value.
    Task() : state_(std::make_shared<State>()) {
        state_->value.emplace();
        detail::TaskStateBase::Complete(state_);
    }
    explicit Task(std::shared_ptr<State> s) : state_(std::move(s)) {}

    static Task FromResult(T value) {
        auto s = std::make_shared<State>();
        s->value.emplace(std::move(value));
        detail::TaskStateBase::Complete(s);
        return Task(std::move(s));
    }
    static Task FromException(std::exception_ptr e) {
        auto s = std::make_shared<State>();
        s->SetError(std::move(e));
        detail::TaskStateBase::Complete(s);
        return Task(std::move(s));
    }

    bool IsCompleted() const { return state_->done(); }
    TaskStatus Status() const { return state_->status(); }
    bool IsFaulted() const { return Status() == TaskStatus::Faulted; }
    bool IsCanceled() const { return Status() == TaskStatus::Canceled; }
    std::exception_ptr Exception() const {
        state_->MarkObserved();
        return state_->error();
    }

    /// The value of a completed task; rethrows its failure. Fails for a pending task.
    T Result() const {
        if (!state_->done()) throw std::logic_error("Task is not completed");
        state_->MarkObserved();
        if (state_->error()) std::rethrow_exception(state_->error());
        return *state_->value;
    }

    /// Lets the task run on unobserved; a failure is logged.
    void Forget() const { state_->Forget(); }

    /// Runs `f` once the task completes (at once if it has).
    void OnCompleted(std::function<void()> f) const { state_->AddCallback(std::move(f)); }

    /// `co_await task`: the value, or the failure rethrown.
    detail::TaskAwaiter<T> operator co_await() const { return detail::TaskAwaiter<T>(state_); }

    const std::shared_ptr<State>& state() const { return state_; }

private:
    std::shared_ptr<State> state_;
};

template <>
class [[nodiscard]] Task<void> {
public:
    using State = detail::TaskState<void>;

    struct promise_type : detail::PromiseBase<void> {
        Task get_return_object() { return Task(this->state); }
        void return_void() { this->finished = true; }
    };

    Task() : state_(Completed()) {}
    explicit Task(std::shared_ptr<State> s) : state_(std::move(s)) {}

    static Task CompletedTask() { return Task(); }
    static Task FromException(std::exception_ptr e) {
        auto s = std::make_shared<State>();
        s->SetError(std::move(e));
        detail::TaskStateBase::Complete(s);
        return Task(std::move(s));
    }

    bool IsCompleted() const { return state_->done(); }
    TaskStatus Status() const { return state_->status(); }
    bool IsFaulted() const { return Status() == TaskStatus::Faulted; }
    bool IsCanceled() const { return Status() == TaskStatus::Canceled; }
    std::exception_ptr Exception() const {
        state_->MarkObserved();
        return state_->error();
    }

    void Result() const {
        if (!state_->done()) throw std::logic_error("Task is not completed");
        state_->MarkObserved();
        if (state_->error()) std::rethrow_exception(state_->error());
    }

    void Forget() const { state_->Forget(); }
    void OnCompleted(std::function<void()> f) const { state_->AddCallback(std::move(f)); }

    detail::TaskAwaiter<void> operator co_await() const {
        return detail::TaskAwaiter<void>(state_);
    }

    const std::shared_ptr<State>& state() const { return state_; }

private:
    static std::shared_ptr<State> Completed() {
        auto s = std::make_shared<State>();
        detail::TaskStateBase::Complete(s);
        return s;
    }
    std::shared_ptr<State> state_;
};

/// The producer side of a Task that is completed by hand. Copies share one task. If every copy
/// is dropped before the task completes, the task is abandoned (see Task).
template <class T = void>
class TaskCompletionSource {
public:
    TaskCompletionSource() : holder_(std::make_shared<Holder>()) {}

    Task<T> GetTask() const { return Task<T>(holder_->state); }

    /// Each returns false when the task had already completed.
    template <class U = T>
    requires(!std::is_void_v<T>) bool TrySetResult(U&& value) {
        if (holder_->state->done()) return false;
        holder_->state->value.emplace(std::forward<U>(value));
        detail::TaskStateBase::Complete(holder_->state);
        return true;
    }
    bool TrySetResult() requires std::is_void_v<T> {
        if (holder_->state->done()) return false;
        detail::TaskStateBase::Complete(holder_->state);
        return true;
    }
    bool TrySetException(std::exception_ptr e) {
        if (holder_->state->done()) return false;
        holder_->state->SetError(std::move(e));
        detail::TaskStateBase::Complete(holder_->state);
        return true;
    }
    bool TrySetCanceled() {
        return TrySetException(std::make_exception_ptr(OperationCanceledException()));
    }
    bool IsCompleted() const { return holder_->state->done(); }

private:
    struct Holder {
        std::shared_ptr<detail::TaskState<T>> state = std::make_shared<detail::TaskState<T>>();
        Holder() = default;
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;
        ~Holder() {
            if (!state->done()) state->Abandon();
        }
    };
    std::shared_ptr<Holder> holder_;
};

/// Completes when every task has completed; fails with the first failure in argument order
/// once all are done.
Task<void> WhenAll(std::vector<Task<void>> tasks);

template <class T>
Task<std::vector<T>> WhenAll(std::vector<Task<T>> tasks) {
    std::exception_ptr first;
    std::vector<T> results;
    results.reserve(tasks.size());
    for (auto& t : tasks) {
        try {
            results.push_back(co_await t);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
    co_return results;
}

}  // namespace Engine
