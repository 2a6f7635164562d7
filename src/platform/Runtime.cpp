/*
 * Keeps the one running engine and drives its frames: it registers the instance on construction,
 * measures time from a clock, walks the player loop and tears everything down at the end. Each
 * frame first updates the shared TimeState, then drains posted work, then passes through the
 * phases; the static Time functions read that same state through Runtime::Current(), so they throw
 * when no engine runs. Other threads hand work in through PostToMainThread, the rest reads the
 * current instance without a lock and belongs on the main thread. Per-run services are looked up
 * here too and end between two rounds of object and coroutine cleanup.
 */
#include "platform/Runtime.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>

#include "platform/Debug.h"
#include "platform/Task.h"

namespace Engine {
namespace {
Runtime* g_current = nullptr;

// Guards g_current for PostToMainThread; the main thread reads it without the lock.
std::mutex& CurrentMutex() {
    // Allocated once and never deleted, so a thread that posts while static objects are being
    // destroyed still finds a live mutex.
    static auto* m = new std::mutex();
    return *m;
}
}  // namespace

// Throws if another Runtime is registered. The check and the registration share one lock, and
// since a throwing constructor runs no destructor, the running instance stays registered.
Runtime::Runtime(std::shared_ptr<IClock> clock) : clock_(std::move(clock)) {
    static std::atomic<std::uint64_t> nextId{1};
    id_ = nextId++;
    if (!clock_) clock_ = std::make_shared<SystemClock>();
    manual_ = dynamic_cast<ManualClock*>(clock_.get());
    std::lock_guard lock(CurrentMutex());
    if (g_current) throw std::logic_error("an engine Runtime is already running");
    mainThread_ = std::this_thread::get_id();
    scenes_ = std::make_unique<SceneManager>();
    // The baseline for the first frame, whose delta therefore counts from construction and not
    // from the clock's own start.
    time_.lastRealtime = clock_->RealtimeSinceStartup();
    g_current = this;
}

// The instance stays registered during cleanup, so OnDestroy handlers and service endings can
// still use Current(). Rounds are capped at 16, so objects that keep recreating each other cannot
// hang the shutdown.
Runtime::~Runtime() {
    // Objects first (their OnDestroy may still cancel or post work), then the coroutines. Each
    // step can create more of the other (an OnDestroy that spawns, a frame whose locals start a
    // coroutine), so repeat until all is quiet; then the run's services, whose ending may
    // destroy objects of its own.
    for (int pass = 0; pass < 2; ++pass) {
        for (int round = 0; round < 16; ++round) {
            scenes_->DestroyAll();
            loop_.Clear();
            detail::DestroySuspendedTaskCoroutines();
            if (!scenes_->HasObjects() && loop_.PendingWaits() == 0 &&
                detail::SuspendedTaskCoroutineCount() == 0)
                break;
        }
        // Only after the first pass; the second clears objects and coroutines that the endings
        // left behind.
        if (pass == 0) services_.End();
    }
    {
        // Waits for a PostToMainThread already under way; later ones find no engine, so the final
        // Clear misses nothing.
        std::lock_guard lock(CurrentMutex());
        g_current = nullptr;
    }
    loop_.Clear();  // work posted meanwhile
    scenes_.reset();
}

bool Runtime::PostToMainThread(std::function<void()> work) {
    std::unique_lock lock(CurrentMutex());
    if (!g_current) {
        lock.unlock();
        work = nullptr;  // outside the lock: its destructor may post
        return false;
    }
    // Posted with the lock held, so the Runtime cannot be unregistered and destroyed in between.
    g_current->loop_.Post(std::move(work));
    return true;
}

bool Runtime::IsMainThread() {
    std::lock_guard lock(CurrentMutex());
    return g_current && g_current->mainThread_ == std::this_thread::get_id();
}

RunServices& RunServices::Current() {
    if (auto* rt = g_current) return rt->services();
    static auto* between = new RunServices();
    return *between;
}

void RunServices::OnEnd(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    onEnd_.push_back(std::move(work));
}

void RunServices::End() {
    // Taken out under the lock, ended outside it: an ending may reach the services again.
    for (int round = 0; round < 16; ++round) {
        std::vector<std::function<void()>> onEnd;
        std::vector<std::pair<std::type_index, std::shared_ptr<void>>> items;
        {
            std::lock_guard lock(mutex_);
            onEnd.swap(onEnd_);
            items.swap(items_);
        }
        if (onEnd.empty() && items.empty()) return;
        while (!onEnd.empty()) {
            // Moved out and popped before it runs, because the callback may register more; those
            // land in onEnd_ and wait for the next round.
            auto work = std::move(onEnd.back());
            onEnd.pop_back();
            try {
                work();
            } catch (const std::exception& e) {
                Debug::LogError(std::string("Ending the run failed: ") + e.what());
            }
        }
        while (!items.empty()) items.pop_back();
    }
}

SceneManager& Runtime::scenes() {
    if (!scenes_) throw std::logic_error("the engine Runtime is shutting down");
    return *scenes_;
}

Runtime& Runtime::Current() {
    if (!g_current) throw std::logic_error("no engine Runtime is running");
    return *g_current;
}

Runtime* Runtime::TryCurrent() {
    return g_current;
}

void Runtime::RunPhase(PlayerLoopTiming timing) {
    timing_ = timing;
    loop_.RunHooks(timing);
    loop_.RunWaits(timing);
}

void Runtime::RunFrame() {
    if (inFrame_) throw std::logic_error("RunFrame called from inside a frame");
    inFrame_ = true;
    // Resets the flags even when a phase throws, or every later RunFrame would be refused.
    struct Leave {
        Runtime* rt;
        ~Leave() {
            rt->inFrame_ = false;
            rt->time_.inFixedTimeStep = false;
        }
    } leave{this};
    TimeState& t = time_;
    double real = clock_->RealtimeSinceStartup();
    // A clock that steps backwards yields a zero delta, never a negative one.
    double unscaled = std::max(0.0, real - t.lastRealtime);
    t.lastRealtime = real;
    t.frameCount += 1;
    t.unscaledDeltaTime = unscaled;
    t.unscaledTime += unscaled;
    // The cap applies before the scale: after a 2 s stall with a maximum of 1/3 s and a scale of
    // 0.5, game time moves by 1/6 s while unscaled time moves by 2 s.
    t.deltaTime = std::min(unscaled, t.maximumDeltaTime) * t.timeScale;
    t.time += t.deltaTime;

    loop_.DrainPosted();
    RunPhase(PlayerLoopTiming::PreUpdate);

    // Start comes before a component's first FixedUpdate as well as its first Update.
    timing_ = PlayerLoopTiming::FixedUpdate;
    scenes_->RunStarts();

    // Fixed steps catch game time up in 0.02 s increments; a tiny tolerance absorbs rounding.
    while (t.fixedTime + t.fixedDeltaTime <= t.time + 1e-9) {
        // With steps of 0.02, fixed time 0 and game time 0.05, this runs at 0.02 and 0.04 and
        // stops, as 0.06 is too far; the remaining 0.01 carries over.
        t.fixedTime += t.fixedDeltaTime;
        t.inFixedTimeStep = true;
        timing_ = PlayerLoopTiming::FixedUpdate;
        scenes_->RunComponents(PlayerLoopTiming::FixedUpdate);
        RunPhase(PlayerLoopTiming::FixedUpdate);
        t.inFixedTimeStep = false;
    }

    timing_ = PlayerLoopTiming::Update;
    // Run again for components that appeared during the fixed steps.
    scenes_->RunStarts();
    scenes_->RunComponents(PlayerLoopTiming::Update);
    RunPhase(PlayerLoopTiming::Update);

    timing_ = PlayerLoopTiming::LateUpdate;
    scenes_->RunComponents(PlayerLoopTiming::LateUpdate);
    RunPhase(PlayerLoopTiming::LateUpdate);

    RunPhase(PlayerLoopTiming::PostLateUpdate);
    scenes_->FlushDestroyed();
}

void Runtime::Step(double seconds) {
    if (!manual_) throw std::logic_error("Step needs a manual clock");
    // Checked before the clock advances, so a refused call leaves time untouched.
    if (inFrame_) throw std::logic_error("RunFrame called from inside a frame");
    manual_->Advance(seconds);
    RunFrame();
}

void Runtime::StepFrames(int frames, double seconds) {
    for (int i = 0; i < frames; ++i) Step(seconds);
}

// ---------------------------------------------------------------- Time

long long Time::frameCount() {
    return Runtime::Current().time().frameCount;
}
// Inside a fixed step this is the step's own time, so code shared by both kinds of update needs no
// distinction; deltaTime switches likewise.
double Time::time() {
    auto& t = Runtime::Current().time();
    return t.inFixedTimeStep ? t.fixedTime : t.time;
}
double Time::deltaTime() {
    auto& t = Runtime::Current().time();
    return t.inFixedTimeStep ? t.fixedDeltaTime : t.deltaTime;
}
double Time::unscaledTime() {
    return Runtime::Current().time().unscaledTime;
}
double Time::unscaledDeltaTime() {
    return Runtime::Current().time().unscaledDeltaTime;
}
double Time::fixedDeltaTime() {
    return Runtime::Current().time().fixedDeltaTime;
}
double Time::fixedTime() {
    return Runtime::Current().time().fixedTime;
}
double Time::timeScale() {
    return Runtime::Current().time().timeScale;
}
// Zero is allowed and freezes game time and with it the fixed steps, while unscaled time runs on.
// It takes effect when the next frame computes its delta.
void Time::SetTimeScale(double scale) {
    if (scale < 0) throw std::invalid_argument("time scale must not be negative");
    Runtime::Current().time().timeScale = scale;
}
double Time::realtimeSinceStartup() {
    return Runtime::Current().clock().RealtimeSinceStartup();
}
UtcTime Time::UtcNow() {
    return Runtime::Current().clock().UtcNow();
}
std::int64_t Time::LocalOffsetSeconds() {
    auto& c = Runtime::Current().clock();
    return c.LocalOffsetSeconds(c.UtcNow());
}
UtcTime Time::LocalNow() {
    return UtcNow() + std::chrono::seconds(LocalOffsetSeconds());
}

SceneManager& SceneManager::Instance() {
    return Runtime::Current().scenes();
}

}  // namespace Engine
