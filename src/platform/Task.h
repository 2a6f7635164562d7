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
///
/// Coroutine lambdas: pass what the body needs as parameters, not captures; the lambda object is
/// usually gone by the time the body resumes.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Cancellation.h"

namespace Engine {

enum class TaskStatus { Pending, Succeeded, Faulted, Canceled };

namespace detail {

void ReportUnobserved(const std::exception_ptr& error);
bool IsCancellation(const std::exception_ptr& error);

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

    /// Completes the task, then resumes its awaiters and runs its callbacks in order.
    static void Complete(const std::shared_ptr<TaskStateBase>& self) {
        self->done_ = true;
        if (self->error_ && self->forgotten_) {
            self->observed_ = true;
            ReportUnobserved(self->error_);
        }
        auto waiters = std::move(self->waiters_);
        self->waiters_.clear();
        auto callbacks = std::move(self->callbacks_);
        self->callbacks_.clear();
        for (auto h : waiters) h.resume();
        for (auto& f : callbacks) RunCallback(f);
    }

    /// The producer went away without completing: nobody can ever resume the awaiters.
    void Abandon() {
        auto waiters = std::move(waiters_);
        waiters_.clear();
        callbacks_.clear();
        for (auto h : waiters) h.destroy();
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

}  // namespace detail

template <class T = void>
class Task;

namespace detail {

template <class T>
struct PromiseBase {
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
        state->SetError(std::current_exception());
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
        template <class U>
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

    bool await_ready() const noexcept { return state_->done(); }
    void await_suspend(std::coroutine_handle<> h) const { state_->AddWaiter(h); }
    T await_resume() const { return Result(); }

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

    bool await_ready() const noexcept { return state_->done(); }
    void await_suspend(std::coroutine_handle<> h) const { state_->AddWaiter(h); }
    void await_resume() const { Result(); }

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
        requires(!std::is_void_v<T>)
    bool TrySetResult(U&& value) {
        if (holder_->state->done()) return false;
        holder_->state->value.emplace(std::forward<U>(value));
        detail::TaskStateBase::Complete(holder_->state);
        return true;
    }
    bool TrySetResult()
        requires std::is_void_v<T>
    {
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
