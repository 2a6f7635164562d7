#pragma once
/// The Game Loop's phases and the frame waits coroutines use.
///
/// One frame runs: posted work from other threads, PreUpdate, pending component Starts, the fixed
/// steps (zero or more, each FixedUpdate then physics), Update (Starts of components enabled
/// since, first), LateUpdate, PostLateUpdate (end of frame: deferred destruction last). In each
/// phase: component callbacks, then engine hooks, then coroutine waits. A frame wait resumes its
/// coroutine on the main thread, inside the phase it names, in the order the waits were registered.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Cancellation.h"
#include "platform/Task.h"

namespace Engine {

enum class PlayerLoopTiming { PreUpdate = 0, FixedUpdate, Update, LateUpdate, PostLateUpdate };
inline constexpr int kPlayerLoopTimingCount = 5;

/// Which time a Delay measures: scaled game time, unscaled frame time, or real time.
enum class DelayType { DeltaTime, UnscaledDeltaTime, Realtime };

class PlayerLoop;

namespace detail {

/// One suspended coroutine waiting in a phase. Lives in the coroutine frame; if the frame is
/// destroyed while waiting, the wait leaves its loop.
struct FrameWait {
    std::coroutine_handle<> handle;
    CancellationToken token;
    std::exception_ptr error;
    bool canceled = false;
    PlayerLoop* loop = nullptr;  // set while enqueued
    int timingIndex = 0;

    FrameWait() = default;
    FrameWait(const FrameWait& o) : token(o.token), error(o.error), canceled(o.canceled) {}
    FrameWait& operator=(const FrameWait&) = delete;
    virtual ~FrameWait();
    /// True once the coroutine may go on; checked once per occurrence of the phase.
    virtual bool Ready() = 0;

    void Resume() { handle.resume(); }
    void ThrowIfFailed() const {
        if (canceled) throw OperationCanceledException();
        if (error) std::rethrow_exception(error);
    }
};

}  // namespace detail

class PlayerLoop {
public:
    PlayerLoop() = default;
    PlayerLoop(const PlayerLoop&) = delete;
    PlayerLoop& operator=(const PlayerLoop&) = delete;
    ~PlayerLoop();

    void Enqueue(PlayerLoopTiming timing, detail::FrameWait* wait);
    /// Takes a wait off the loop without resuming it (its frame is going away).
    void Forget(detail::FrameWait* wait);
    /// Resumes every wait of `timing` registered before this call that is ready or cancelled.
    void RunWaits(PlayerLoopTiming timing);

    /// A per-frame hook of an engine service (physics, input, rendering …), called in its phase
    /// before the coroutine waits of that phase. Returns an id for RemoveHook.
    int AddHook(PlayerLoopTiming timing, std::function<void()> hook);
    void RemoveHook(int id);
    void RunHooks(PlayerLoopTiming timing);

    /// Thread-safe: runs `work` on the main thread at the start of the next frame. From another
    /// thread prefer Runtime::PostToMainThread, which cannot race with the Runtime's end.
    void Post(std::function<void()> work);
    void DrainPosted();

    /// Destroys every suspended coroutine (tear-down): nothing can resume them any more.
    void Clear();

    int PendingWaits() const;

private:
    struct Hook {
        int id;
        // Shared, so a run holds its hook alive by copying a pointer, not the function.
        std::shared_ptr<std::function<void()>> fn;
    };
    detail::FrameWait* TakeAny(int index);

    std::vector<detail::FrameWait*> waits_[kPlayerLoopTimingCount];
    std::vector<detail::FrameWait*> incoming_[kPlayerLoopTimingCount];
    bool running_[kPlayerLoopTimingCount] = {};
    std::vector<Hook> hooks_[kPlayerLoopTimingCount];
    int nextHookId_ = 1;
    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;
};

namespace detail {

template <class Derived>
struct FrameAwaiter : FrameWait {
    PlayerLoopTiming timing;
    FrameAwaiter(PlayerLoopTiming t, CancellationToken tok) : timing(t) { token = std::move(tok); }
    bool await_ready() {
        if (token.IsCancellationRequested()) {
            canceled = true;
            return true;
        }
        return static_cast<Derived*>(this)->ReadyNow();
    }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        owner = OwnerSlotOf(h);
        auto held = ReleaseHeld(owner);
        Enqueue(h);
    }
    void await_resume() const {
        if (owner) owner->Resume();
        ThrowIfFailed();
    }
    bool ReadyNow() { return false; }

private:
    void Enqueue(std::coroutine_handle<> h);
    OwnerSlot* owner = nullptr;
};

struct YieldAwaiter : FrameAwaiter<YieldAwaiter> {
    using FrameAwaiter::FrameAwaiter;
    bool Ready() override { return true; }
};

struct NextFrameAwaiter : FrameAwaiter<NextFrameAwaiter> {
    long long frame;
    NextFrameAwaiter(PlayerLoopTiming t, CancellationToken tok);
    bool Ready() override;
};

struct DelayFrameAwaiter : FrameAwaiter<DelayFrameAwaiter> {
    long long targetFrame;
    DelayFrameAwaiter(int frames, PlayerLoopTiming t, CancellationToken tok);
    bool Ready() override;
    bool ReadyNow() { return false; }
};

struct DelayAwaiter : FrameAwaiter<DelayAwaiter> {
    double seconds;
    DelayType type;
    double start;
    DelayAwaiter(double s, DelayType ty, PlayerLoopTiming t, CancellationToken tok);
    bool Ready() override;
};

struct PredicateAwaiter : FrameAwaiter<PredicateAwaiter> {
    std::function<bool()> predicate;
    bool expect;
    PredicateAwaiter(std::function<bool()> p, bool e, PlayerLoopTiming t, CancellationToken tok)
        : FrameAwaiter(t, std::move(tok)), predicate(std::move(p)), expect(e) {}
    bool Ready() override;
    bool ReadyNow() { return Ready(); }
};

void EnqueueOnCurrentLoop(PlayerLoopTiming timing, FrameWait* wait);

template <class Derived>
void FrameAwaiter<Derived>::Enqueue(std::coroutine_handle<> h) {
    handle = h;
    EnqueueOnCurrentLoop(timing, this);
}

}  // namespace detail

/// Resumes at the next occurrence of `timing` (later in this frame if that phase is still ahead).
inline detail::YieldAwaiter Yield(PlayerLoopTiming timing = PlayerLoopTiming::Update,
                                  CancellationToken token = {}) {
    return {timing, std::move(token)};
}

/// Resumes at `timing` of a later frame.
inline detail::NextFrameAwaiter NextFrame(PlayerLoopTiming timing = PlayerLoopTiming::Update,
                                          CancellationToken token = {}) {
    return {timing, std::move(token)};
}

/// Resumes at `timing` once `frames` more frames have begun.
inline detail::DelayFrameAwaiter DelayFrame(int frames,
                                            PlayerLoopTiming timing = PlayerLoopTiming::Update,
                                            CancellationToken token = {}) {
    return {frames, timing, std::move(token)};
}

/// Resumes at the first check of `timing` at which `seconds` have passed.
inline detail::DelayAwaiter Delay(double seconds, DelayType type = DelayType::DeltaTime,
                                  PlayerLoopTiming timing = PlayerLoopTiming::Update,
                                  CancellationToken token = {}) {
    return {seconds, type, timing, std::move(token)};
}

/// Tests `predicate` at once and then once per occurrence of `timing`; resumes when it holds.
/// A predicate that throws resumes the coroutine with that exception. With g++ 12, a lambda with
/// non-trivial captures must be a named local, not written inside the co_await (see Task.h).
inline detail::PredicateAwaiter WaitUntil(std::function<bool()> predicate,
                                          PlayerLoopTiming timing = PlayerLoopTiming::Update,
                                          CancellationToken token = {}) {
    return {std::move(predicate), true, timing, std::move(token)};
}

inline detail::PredicateAwaiter WaitWhile(std::function<bool()> predicate,
                                          PlayerLoopTiming timing = PlayerLoopTiming::Update,
                                          CancellationToken token = {}) {
    return {std::move(predicate), false, timing, std::move(token)};
}

}  // namespace Engine
