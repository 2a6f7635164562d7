#include "platform/PlayerLoop.h"

#include <algorithm>

#include "platform/Debug.h"
#include "platform/Runtime.h"

namespace Engine {

PlayerLoop::~PlayerLoop() { Clear(); }

void PlayerLoop::Enqueue(PlayerLoopTiming timing, detail::FrameWait* wait) {
    incoming_[static_cast<int>(timing)].push_back(wait);
}

void PlayerLoop::RunWaits(PlayerLoopTiming timing) {
    const int i = static_cast<int>(timing);
    auto& active = waits_[i];
    auto& incoming = incoming_[i];
    if (!incoming.empty()) {
        active.insert(active.end(), incoming.begin(), incoming.end());
        incoming.clear();
    }
    if (active.empty()) return;
    // Waits registered while resuming land in `incoming` and are checked next time.
    std::vector<detail::FrameWait*> current;
    current.swap(active);
    std::vector<detail::FrameWait*> keep;
    keep.reserve(current.size());
    for (size_t k = 0; k < current.size(); ++k) {
        detail::FrameWait* w = current[k];
        bool go = false;
        if (w->token.IsCancellationRequested()) {
            w->canceled = true;
            go = true;
        } else {
            try {
                go = w->Ready();
            } catch (...) {
                w->error = std::current_exception();
                go = true;
            }
        }
        if (go) {
            w->Resume();
        } else {
            keep.push_back(w);
        }
    }
    // Anything added to `active` meanwhile (by Clear or nested runs) is kept too.
    keep.insert(keep.end(), active.begin(), active.end());
    active.swap(keep);
}

int PlayerLoop::AddHook(PlayerLoopTiming timing, std::function<void()> hook) {
    int id = nextHookId_++;
    hooks_[static_cast<int>(timing)].push_back({id, std::move(hook)});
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
            fn();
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

void PlayerLoop::Clear() {
    // Destroying a frame can abandon tasks whose awaiters are destroyed in turn; none of them
    // is in these lists (a coroutine waits on one thing at a time), but a destructor may enqueue
    // new waits, so repeat until empty.
    for (int round = 0; round < 16; ++round) {
        std::vector<detail::FrameWait*> all;
        for (int i = 0; i < kPlayerLoopTimingCount; ++i) {
            all.insert(all.end(), waits_[i].begin(), waits_[i].end());
            all.insert(all.end(), incoming_[i].begin(), incoming_[i].end());
            waits_[i].clear();
            incoming_[i].clear();
        }
        if (all.empty()) break;
        for (auto* w : all) w->handle.destroy();
    }
    {
        std::lock_guard lock(postMutex_);
        posted_.clear();
    }
}

int PlayerLoop::PendingWaits() const {
    size_t n = 0;
    for (int i = 0; i < kPlayerLoopTimingCount; ++i) n += waits_[i].size() + incoming_[i].size();
    return static_cast<int>(n);
}

namespace detail {

void EnqueueOnCurrentLoop(PlayerLoopTiming timing, FrameWait* wait) {
    Runtime::Current().loop().Enqueue(timing, wait);
}

NextFrameAwaiter::NextFrameAwaiter(PlayerLoopTiming t, CancellationToken tok)
    : FrameAwaiter(t, std::move(tok)), frame(Runtime::Current().time().frameCount) {}

bool NextFrameAwaiter::Ready() { return Runtime::Current().time().frameCount > frame; }

DelayFrameAwaiter::DelayFrameAwaiter(int frames, PlayerLoopTiming t, CancellationToken tok)
    : FrameAwaiter(t, std::move(tok)),
      targetFrame(Runtime::Current().time().frameCount + std::max(frames, 0)) {}

bool DelayFrameAwaiter::Ready() { return Runtime::Current().time().frameCount >= targetFrame; }

namespace {
double DelayNow(DelayType type) {
    auto& rt = Runtime::Current();
    switch (type) {
        case DelayType::DeltaTime: return rt.time().time;
        case DelayType::UnscaledDeltaTime: return rt.time().unscaledTime;
        case DelayType::Realtime: return rt.clock().RealtimeSinceStartup();
    }
    return 0;
}
}  // namespace

DelayAwaiter::DelayAwaiter(double s, DelayType ty, PlayerLoopTiming t, CancellationToken tok)
    : FrameAwaiter(t, std::move(tok)), seconds(s), type(ty), start(DelayNow(ty)) {}

bool DelayAwaiter::Ready() { return DelayNow(type) - start >= seconds - 1e-9; }

bool PredicateAwaiter::Ready() { return predicate() == expect; }

}  // namespace detail
}  // namespace Engine
