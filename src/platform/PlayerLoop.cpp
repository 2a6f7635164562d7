#include "platform/PlayerLoop.h"

#include <algorithm>

#include "platform/Debug.h"
#include "platform/Runtime.h"

namespace Engine {

PlayerLoop::~PlayerLoop() {
    Clear();
}

namespace detail {
FrameWait::~FrameWait() {
    if (loop) loop->Forget(this);
}
}  // namespace detail

void PlayerLoop::Enqueue(PlayerLoopTiming timing, detail::FrameWait* wait) {
    const int i = static_cast<int>(timing);
    wait->loop = this;
    wait->timingIndex = i;
    incoming_[i].push_back(wait);
}

void PlayerLoop::Forget(detail::FrameWait* wait) {
    const int i = wait->timingIndex;
    wait->loop = nullptr;
    // Null, not erase: RunWaits may be walking this list.
    for (auto& w : waits_[i])
        if (w == wait) w = nullptr;
    std::erase(incoming_[i], wait);
}

void PlayerLoop::RunWaits(PlayerLoopTiming timing) {
    const int i = static_cast<int>(timing);
    if (running_[i]) return;  // a frame run from inside a wait; the outer run goes on
    auto& active = waits_[i];
    auto& incoming = incoming_[i];
    if (!incoming.empty()) {
        active.insert(active.end(), incoming.begin(), incoming.end());
        incoming.clear();
    }
    if (active.empty()) return;
    running_[i] = true;
    // Waits registered while resuming land in `incoming` and are checked next time; waits whose
    // frame dies meanwhile null their slot.
    const size_t n = active.size();
    for (size_t k = 0; k < n; ++k) {
        detail::FrameWait* w = active[k];
        if (!w) continue;
        bool go = false;
        if (w->token.IsCancellationRequested()) {
            w->canceled = true;
            go = true;
        } else {
            try {
                go = w->Ready();
            } catch (...) {
                if (active[k] == w) w->error = std::current_exception();
                go = true;
            }
        }
        if (!go || active[k] != w) continue;
        active[k] = nullptr;
        w->loop = nullptr;
        try {
            w->Resume();
        } catch (...) {
            // Only a foreign coroutine type lets a failure escape its body.
            Debug::LogException(std::current_exception());
        }
    }
    std::erase(active, nullptr);
    running_[i] = false;
}

int PlayerLoop::AddHook(PlayerLoopTiming timing, std::function<void()> hook) {
    int id = nextHookId_++;
    hooks_[static_cast<int>(timing)].push_back(
        {id, hook ? std::make_shared<std::function<void()>>(std::move(hook)) : nullptr});
    return id;
}

void PlayerLoop::RemoveHook(int id) {
    for (auto& list : hooks_)
        for (auto& h : list)
            if (h.id == id) h.fn = nullptr;  // compacted on the next run, safe mid-iteration
}

void PlayerLoop::RunHooks(PlayerLoopTiming timing) {
    auto& list = hooks_[static_cast<int>(timing)];
    const size_t n = list.size();
    for (size_t k = 0; k < n && k < list.size(); ++k) {
        if (!list[k].fn) continue;
        auto fn = list[k].fn;  // the hook may remove itself
        try {
            (*fn)();
        } catch (...) {
            Debug::LogException(std::current_exception());
        }
    }
    std::erase_if(list, [](const Hook& h) { return !h.fn; });
}

void PlayerLoop::Post(std::function<void()> work) {
    std::lock_guard lock(postMutex_);
    posted_.push_back(std::move(work));
}

void PlayerLoop::DrainPosted() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(postMutex_);
        work.swap(posted_);
    }
    for (auto& w : work) {
        try {
            w();
        } catch (...) {
            Debug::LogException(std::current_exception());
        }
    }
}

detail::FrameWait* PlayerLoop::TakeAny(int i) {
    if (!incoming_[i].empty()) {
        auto* w = incoming_[i].back();
        incoming_[i].pop_back();
        return w;
    }
    auto& active = waits_[i];
    while (!active.empty()) {
        auto* w = active.back();
        if (running_[i]) {
            // Cannot shrink a list being walked; null the last live slot instead.
            for (auto it = active.rbegin(); it != active.rend(); ++it)
                if (*it) return std::exchange(*it, nullptr);
            return nullptr;
        }
        active.pop_back();
        if (w) return w;
    }
    return nullptr;
}

void PlayerLoop::Clear() {
    // Destroying a frame can abandon tasks whose awaiters are destroyed in turn, and destructors
    // may post work or start coroutines that wait again; repeat until nothing is left.
    for (int round = 0; round < 64; ++round) {
        bool any = false;
        for (int i = 0; i < kPlayerLoopTimingCount; ++i) {
            while (detail::FrameWait* w = TakeAny(i)) {
                any = true;
                w->loop = nullptr;
                w->handle.destroy();
            }
        }
        std::vector<std::function<void()>> posted;
        {
            std::lock_guard lock(postMutex_);
            posted.swap(posted_);
        }
        if (!posted.empty()) any = true;
        posted.clear();  // outside the lock: a closure's destructor may post again
        if (!any) break;
    }
}

int PlayerLoop::PendingWaits() const {
    size_t n = 0;
    for (int i = 0; i < kPlayerLoopTimingCount; ++i) {
        n += incoming_[i].size();
        for (auto* w : waits_[i])
            if (w) ++n;
    }
    return static_cast<int>(n);
}

namespace detail {

void EnqueueOnCurrentLoop(PlayerLoopTiming timing, FrameWait* wait) {
    Runtime::Current().loop().Enqueue(timing, wait);
}

NextFrameAwaiter::NextFrameAwaiter(PlayerLoopTiming t, CancellationToken tok)
    : FrameAwaiter(t, std::move(tok)), frame(Runtime::Current().time().frameCount) {}

bool NextFrameAwaiter::Ready() {
    return Runtime::Current().time().frameCount > frame;
}

DelayFrameAwaiter::DelayFrameAwaiter(int frames, PlayerLoopTiming t, CancellationToken tok)
    : FrameAwaiter(t, std::move(tok)),
      targetFrame(Runtime::Current().time().frameCount + std::max(frames, 0)) {}

bool DelayFrameAwaiter::Ready() {
    return Runtime::Current().time().frameCount >= targetFrame;
}

namespace {
double DelayNow(DelayType type) {
    auto& rt = Runtime::Current();
    switch (type) {
        case DelayType::DeltaTime:
            return rt.time().time;
        case DelayType::UnscaledDeltaTime:
            return rt.time().unscaledTime;
        case DelayType::Realtime:
            return rt.clock().RealtimeSinceStartup();
    }
    return 0;
}
}  // namespace

DelayAwaiter::DelayAwaiter(double s, DelayType ty, PlayerLoopTiming t, CancellationToken tok)
    : FrameAwaiter(t, std::move(tok)), seconds(s), type(ty), start(DelayNow(ty)) {}

bool DelayAwaiter::Ready() {
    return DelayNow(type) - start >= seconds - 1e-9;
}

bool PredicateAwaiter::Ready() {
    return predicate() == expect;
}

}  // namespace detail
}  // namespace Engine
