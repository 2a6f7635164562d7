/*
 * Moves values over time, easing them, looping them and nesting them in timelines. Each new tween
 * or sequence is registered with a per-Runtime system whose Update hook adds the frame's delta to
 * every playing top-level tween. That goes through Advance to GotoInternal, which turns a position
 * into loop and local time and hands it to the virtual RenderCycle: a Tweener writes a blended
 * value, a Sequence passes the time on to its children. User callbacks run in the middle of this
 * and may kill the tween, so the code tests `active_` again after them, and TweenPass keeps a
 * killed timeline in memory until the outermost pass ends.
 */
#include "platform/Tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/Runtime.h"
#include "platform/Time.h"
#include "platform/Transform.h"

namespace Engine {

// ---------------------------------------------------------------- eases

namespace {

// Four parabolas that meet at height 1. With t = 1/d the first gives n/d² = 7.5625/7.5625 = 1; the
// second is centred on 1.5/d, dips to 0.75 and is back at 0.25 + 0.75 = 1 when t = 2/d. Changing
// `n`, `d` or one offset alone breaks the joins.
float BounceOut(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

}  // namespace

// Input outside 0..1 is pinned, and the ends return exactly 0 and 1, which Tweener::RenderCycle
// relies on to write its exact end values. In between, the Back eases leave the range: InBack at
// 0.5 gives 2.70158 × 0.125 − 1.70158 × 0.25, about −0.088.
float EaseValue(Ease ease, float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    constexpr float pi = std::numbers::pi_v<float>;
    constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * pi / 2);
        case Ease::OutSine:
            return std::sin(t * pi / 2);
        case Ease::InOutSine:
            return -(std::cos(pi * t) - 1) / 2;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InBack:
            return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack:
            return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
        case Ease::InOutBack:
            return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                            : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
        case Ease::InBounce:
            return 1 - BounceOut(1 - t);
        case Ease::OutBounce:
            return BounceOut(t);
        case Ease::InOutBounce:
            // Two half-size bounces joined at 0.5. At t = 0.25 the first half needs BounceOut(0.5)
            // = 0.765625 and returns (1 − 0.765625) / 2, about 0.117.
            return t < 0.5f ? (1 - BounceOut(1 - 2 * t)) / 2 : (1 + BounceOut(2 * t - 1)) / 2;
    }
    // Reached only by an Ease value that no case names; it then behaves as Linear.
    return t;
}

// ---------------------------------------------------------------- the per-Runtime system

/// Tweens are rendered without taking references: a top-level tween is held by the system's
/// list for the whole pass, a sequence's children by the sequence, and the entries from outside
/// (Kill, Goto ...) hold the tween they were called on. A callback may kill a sequence whose
/// child is still being rendered further up the stack, so while a pass is open a killed
/// sequence's timeline is kept here, and freed when the outermost pass ends.
struct TweenPass {
    TweenPass() { ++depth; }
    ~TweenPass() {
        // The list is moved to a local before it is destroyed, because destroying captured state
        // can run foreign destructors. If one of them opens a new pass, it finds `retired` empty
        // instead of a list that is being torn down.
        if (--depth == 0 && !retired.empty()) {
            auto gone = std::move(retired);
            retired.clear();
        }
    }
    TweenPass(const TweenPass&) = delete;
    TweenPass& operator=(const TweenPass&) = delete;

    // With no pass open the items are not taken, so they die with the caller's vector. Moving a
    // vector keeps its element buffer, so references to an Item held further up the stack stay
    // valid while it is parked here.
    static void Retire(std::vector<Sequence::Item>&& items) {
        if (depth > 0) retired.push_back(std::move(items));
    }

    static inline thread_local int depth = 0;
    static inline thread_local std::vector<std::vector<Sequence::Item>> retired;
};

struct TweenSystem {
    std::vector<std::shared_ptr<Tween>> tweens;

    TweenSystem() = default;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    ~TweenSystem() {
        // The Runtime is going away: nothing may run any more, awaiters are abandoned.
        for (auto& t : tweens) {
            t->done_.reset();
            // False keeps OnKill from firing and is handed on to ReleaseContent, so a sequence
            // drops its children's awaiters in the same way.
            t->DoKill(false);
        }
    }

    static void Add(const std::shared_ptr<Tween>& t, TweenSystem& sys) {
        // Update skips a tween in its creation frame, so the first delta it receives is that of a
        // later frame.
        t->createdFrame_ = Time::frameCount();
        sys.tweens.push_back(t);
    }

    void Update() {
        const long long frame = Time::frameCount();
        // Read once, before any callback runs. An object dying during this pass leaves the stored
        // count behind the current one, so the next frame checks the targets again. While the
        // count stands still, the target check is skipped.
        const std::uint64_t deaths = Object::DeathCount();
        const double scaledDt = Time::deltaTime(), unscaledDt = Time::unscaledDeltaTime();
        TweenPass pass;
        // Tweens added by callbacks during the pass lie beyond `n` and wait for the next Update.
        const size_t n = tweens.size();
        for (size_t i = 0; i < n; ++i) {
            // A callback may grow the list (moving its handles); entries leave it only below.
            Tween* t = tweens[i].get();
            // A nested tween gets its time from its sequence; advancing it here as well would move
            // it twice.
            if (!t->active_ || t->nested_) continue;
            try {
                if (t->aliveAtDeaths_ != deaths) {
                    // This comes before the `playing_` test, so paused or completed tweens also go
                    // when their target dies. OnKill still fires and awaiters are resolved.
                    if (!t->TargetsAlive()) {
                        t->DoKill(true);
                        continue;
                    }
                    t->aliveAtDeaths_ = deaths;
                }
                if (!t->playing_ || t->completed_ || t->createdFrame_ == frame) continue;
                t->Advance(t->unscaled_ ? unscaledDt : scaledDt);
            } catch (...) {
                // Callbacks run through FireSafe, which logs their exceptions itself, so what
                // lands here comes from elsewhere, such as a getter or setter. The tween is killed
                // and the rest of the list still runs.
                Debug::LogException(std::current_exception());
                t->DoKill(true);
            }
        }
        // Removes killed tweens and those a sequence has adopted; the sequence's own item keeps
        // the latter alive.
        std::erase_if(tweens, [](const auto& t) { return !t->active_ || t->nested_; });
    }
};

namespace {

// Weak, so this global does not keep the system alive after its hook is gone. It counts only
// together with `g_systemRuntime`: TrySystem ignores a system that belongs to a Runtime other than
// the current one.
std::weak_ptr<TweenSystem> g_system;
const Runtime* g_systemRuntime = nullptr;

TweenSystem* TrySystem() {
    auto* rt = Runtime::TryCurrent();
    if (!rt) return nullptr;
    auto s = g_system.lock();
    if (s && g_systemRuntime == rt) return s.get();
    return nullptr;
}

// Creates the system on first use. Since Register comes through here, making any tween without a
// current Runtime throws std::logic_error, while KillTweensOf and ActiveCount use TrySystem and
// just return 0.
TweenSystem& System() {
    auto* rt = Runtime::TryCurrent();
    if (!rt) throw std::logic_error("tweens need a running Runtime");
    if (auto* s = TrySystem()) return *s;
    // The hook owns the system, so it dies with the Runtime's loop.
    auto s = std::make_shared<TweenSystem>();
    rt->loop().AddHook(PlayerLoopTiming::Update, [s] { s->Update(); });
    g_system = s;
    g_systemRuntime = rt;
    return *s;
}

template <class T>
std::shared_ptr<T> Register(std::shared_ptr<T> t) {
    TweenSystem::Add(t, System());
    return t;
}

// `e` is not clamped, so an overshooting ease passes the end: a = 0, b = 10, e = 1.1 gives 11.
float Mix(float a, float b, float e) {
    return a + (b - a) * e;
}
Vector2 Mix(Vector2 a, Vector2 b, float e) {
    return {Mix(a.x, b.x, e), Mix(a.y, b.y, e)};
}
Vector3 Mix(Vector3 a, Vector3 b, float e) {
    return {Mix(a.x, b.x, e), Mix(a.y, b.y, e), Mix(a.z, b.z, e)};
}
Color Mix(Color a, Color b, float e) {
    return {Mix(a.r, b.r, e), Mix(a.g, b.g, e), Mix(a.b, b.b, e), Mix(a.a, b.a, e)};
}
float Add(float a, float b) {
    return a + b;
}
Vector2 Add(Vector2 a, Vector2 b) {
    return a + b;
}
Vector3 Add(Vector3 a, Vector3 b) {
    return a + b;
}
Color Add(Color a, Color b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}

// Picks the end angle equal to `end` modulo 360 that lies within (−180, 180] of `start`. From 350
// to 10, fmod gives −340, which becomes 20, so the result is 370 and the blend turns 20 degrees
// forward instead of 340 back. The result may lie outside 0..360.
float ShortestEnd(float start, float end) {
    float d = std::fmod(end - start, 360.0f);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return start + d;
}

}  // namespace

// ---------------------------------------------------------------- value tweens

/// A value reached through a getter and a setter of the caller's.
template <class V>
struct FunctionAccess {
    std::function<V()> get;
    std::function<void(V)> set;

    // Without a setter the tween still runs its time and callbacks but writes nothing.
    bool CanSet() const { return static_cast<bool>(set); }
    // A missing getter makes the tween start from a value-initialized V.
    V Get() const { return get ? get() : V{}; }
    void Set(V v) const { set(v); }
    void Release() {
        get = nullptr;
        set = nullptr;
    }
};

/// One property of a transform, read and written only while its object lives; without a
/// std::function or a reference count per frame.
template <class V, class GetFn, class SetFn>
struct TransformAccess {
    Ref<GameObject> object;
    Transform* transform;  // the object's own, valid while `object` reads alive
    [[no_unique_address]] GetFn get;
    [[no_unique_address]] SetFn set;

    bool CanSet() const { return true; }
    V Get() const { return object ? get(*transform) : V{}; }
    void Set(V v) const {
        if (object) set(*transform, v);
    }
    // The raw `transform` pointer stays behind, but Get and Set reach it only through the `object`
    // test.
    void Release() { object.Reset(); }
};

// Blends one value from start to end. Access supplies the reading and writing, so the same timing
// code serves both std::function pairs and transform properties without a virtual call per access.
template <class V, class Access = FunctionAccess<V>>
class Tweener final : public Tween {
public:
    Tweener(Access access, V end, float duration) : access_(std::move(access)), endInput_(end) {
        SetCycleDuration(std::max(0.0f, duration));
    }

    bool shortestAngles = false;

protected:
    // Runs when the delay is over, not at creation, so the start value is whatever the property
    // holds by then, for example where an earlier tween of a sequence left it. With start 5 and
    // input 3 the end is 8 when relative, else 3.
    void Startup() override {
        start_ = access_.Get();
        end_ = relative_ ? Add(start_, endInput_) : endInput_;
        if constexpr (std::is_same_v<V, Vector3>) {
            if (shortestAngles) {
                end_ = {ShortestEnd(start_.x, end_.x), ShortestEnd(start_.y, end_.y),
                        ShortestEnd(start_.z, end_.z)};
            }
        }
    }
    // The value depends on `to` alone, so jumps and backward steps need no history. With d = 2, to
    // = 0.5 and OutQuad, p = 0.25 and e = 0.4375, so a blend from 0 to 10 writes 4.375. A zero
    // duration goes straight to the end value.
    void RenderCycle(double, double to) override {
        if (!access_.CanSet()) return;
        const double d = CycleDuration();
        const float p = d > 0 ? static_cast<float>(to / d) : 1.0f;
        const float e = EaseValue(ease_, p);
        // The ends are set exactly, not recomputed through the blend.
        access_.Set(e == 1.0f ? end_ : e == 0.0f ? start_ : Mix(start_, end_, e));
    }
    void Rewind() override {
        // `start_` holds nothing meaningful before Startup has read it, hence the `started_` test.
        if (started_ && access_.CanSet()) access_.Set(start_);
    }
    void ReleaseContent(bool) override { access_.Release(); }

private:
    Access access_;
    V endInput_;
    V start_{};
    V end_{};
};

namespace {

// No target is set here. A caller whose functions capture an object can bind the tween to it with
// SetTarget, so that Update kills the tween once the object is gone.
template <class V>
Tween::Ptr ValueTween(std::function<V()> get, std::function<void(V)> set, V end, float duration) {
    return Register(std::make_shared<Tweener<V>>(FunctionAccess<V>{std::move(get), std::move(set)},
                                                 end, duration));
}

}  // namespace

// ---------------------------------------------------------------- Tween

Tween::Tween() = default;
Tween::~Tween() = default;

Tween::Ptr Tween::To(std::function<float()> g, std::function<void(float)> s, float end, float d) {
    return ValueTween<float>(std::move(g), std::move(s), end, d);
}
Tween::Ptr Tween::To(std::function<Vector2()> g, std::function<void(Vector2)> s, Vector2 end,
                     float d) {
    return ValueTween<Vector2>(std::move(g), std::move(s), end, d);
}
Tween::Ptr Tween::To(std::function<Vector3()> g, std::function<void(Vector3)> s, Vector3 end,
                     float d) {
    return ValueTween<Vector3>(std::move(g), std::move(s), end, d);
}
Tween::Ptr Tween::To(std::function<Color()> g, std::function<void(Color)> s, Color end, float d) {
    return ValueTween<Color>(std::move(g), std::move(s), end, d);
}

namespace {

/// A tween of one transform property; reads and writes only while the object lives.
template <class V, class Get, class Set>
Tween::Ptr TransformTween(Transform& tf, V end, float duration, Get get, Set set,
                          bool shortestAngles = false) {
    Ref<GameObject> go = tf.gameObject().self();
    using Access = TransformAccess<V, Get, Set>;
    auto tw = std::make_shared<Tweener<V, Access>>(Access{go, &tf, get, set}, end, duration);
    tw->shortestAngles = shortestAngles;
    // Setting the target makes Update kill the tween after the object dies. The Ref inside the
    // access covers the time before that check, when a write could still be attempted.
    tw->SetTarget(Ref<Object>(go));
    return Register(tw);
}

}  // namespace

Tween::Ptr Tween::Move(Transform& t, Vector3 end, float d) {
    return TransformTween(
        t, end, d, [](Transform& x) { return x.position(); },
        [](Transform& x, Vector3 v) { x.SetPosition(v); });
}
Tween::Ptr Tween::LocalMove(Transform& t, Vector3 end, float d) {
    return TransformTween(
        t, end, d, [](Transform& x) { return x.localPosition(); },
        [](Transform& x, Vector3 v) { x.SetLocalPosition(v); });
}
Tween::Ptr Tween::LocalMoveX(Transform& t, float end, float d) {
    return TransformTween(
        t, end, d, [](Transform& x) { return x.localPosition().x; },
        [](Transform& x, float v) {
            // The position is read anew on each write and one component replaced, so LocalMoveX
            // and LocalMoveY can run on the same transform together.
            auto p = x.localPosition();
            p.x = v;
            x.SetLocalPosition(p);
        });
}
Tween::Ptr Tween::LocalMoveY(Transform& t, float end, float d) {
    return TransformTween(
        t, end, d, [](Transform& x) { return x.localPosition().y; },
        [](Transform& x, float v) {
            auto p = x.localPosition();
            p.y = v;
            x.SetLocalPosition(p);
        });
}
Tween::Ptr Tween::Scale(Transform& t, Vector3 end, float d) {
    return TransformTween(
        t, end, d, [](Transform& x) { return x.localScale(); },
        [](Transform& x, Vector3 v) { x.SetLocalScale(v); });
}
Tween::Ptr Tween::Scale(Transform& t, float end, float d) {
    return Scale(t, {end, end, end}, d);
}
// Fast takes the shortest way per axis, so going from 0 to 720 does not turn at all. Another mode
// blends the angles as given and makes both turns.
Tween::Ptr Tween::Rotate(Transform& t, Vector3 end, float d, RotateMode mode) {
    return TransformTween(
        t, end, d, [](Transform& x) { return x.eulerAngles(); },
        [](Transform& x, Vector3 v) { x.SetEulerAngles(v); }, mode == RotateMode::Fast);
}
Tween::Ptr Tween::LocalRotate(Transform& t, Vector3 end, float d, RotateMode mode) {
    return TransformTween(
        t, end, d, [](Transform& x) { return x.localEulerAngles(); },
        [](Transform& x, Vector3 v) { x.SetLocalEulerAngles(v); }, mode == RotateMode::Fast);
}

// Matches are collected first, because Kill runs callbacks that may add tweens and so reallocate
// the list being walked. Only a top-level tween's own target counts: a sequence is not matched
// through its children. The result is the number matched, even if a callback had already killed
// one of them.
int Tween::KillTweensOf(const Object* target, bool complete) {
    auto* sys = TrySystem();
    if (!sys || !target) return 0;
    std::vector<Ptr> hit;
    for (auto& t : sys->tweens) {
        if (t->active_ && !t->nested_ && t->hasTarget_ && t->target_.Get().get() == target) {
            hit.push_back(t);
        }
    }
    for (auto& t : hit) t->Kill(complete);
    return static_cast<int>(hit.size());
}

// Includes paused tweens and completed ones kept by SetAutoKill(false). Killed ones can remain in
// the list until the next Update, so they are filtered here.
int Tween::ActiveCount() {
    auto* sys = TrySystem();
    if (!sys) return 0;
    return static_cast<int>(std::count_if(sys->tweens.begin(), sys->tweens.end(),
                                          [](auto& t) { return t->active_ && !t->nested_; }));
}

Tween::Ptr Tween::SetTarget(const Ref<Object>& target) {
    target_ = target;
    hasTarget_ = true;
    // Forces a target check on the next Update, since the stored count was taken for the previous
    // target.
    aliveAtDeaths_ = kNeverChecked;
    return shared_from_this();
}
// Read by Tweener when it blends; a Sequence does not ease its own time.
Tween::Ptr Tween::SetEase(Ease ease) {
    ease_ = ease;
    return shared_from_this();
}
Tween::Ptr Tween::SetLoops(int loops, LoopType type) {
    // Any negative count means endless, and 0 is raised to 1.
    loops_ = loops < 0 ? -1 : std::max(1, loops);
    loopType_ = type;
    DurationsChanged();
    return shared_from_this();
}
Tween::Ptr Tween::SetDelay(float seconds) {
    delay_ = std::max(0.0f, seconds);
    DurationsChanged();
    return shared_from_this();
}
Tween::Ptr Tween::SetAutoKill(bool autoKill) {
    autoKill_ = autoKill;
    return shared_from_this();
}
Tween::Ptr Tween::SetUpdate(bool unscaledTime) {
    unscaled_ = unscaledTime;
    return shared_from_this();
}
// Read in Startup, so a change after the tween has started has no effect.
Tween::Ptr Tween::SetRelative(bool relative) {
    relative_ = relative;
    return shared_from_this();
}
Tween::Ptr Tween::OnStart(std::function<void()> cb) {
    onStart_ = std::move(cb);
    return shared_from_this();
}
Tween::Ptr Tween::OnUpdate(std::function<void()> cb) {
    onUpdate_ = std::move(cb);
    return shared_from_this();
}
Tween::Ptr Tween::OnStepComplete(std::function<void()> cb) {
    onStepComplete_ = std::move(cb);
    return shared_from_this();
}
Tween::Ptr Tween::OnComplete(std::function<void()> cb) {
    onComplete_ = std::move(cb);
    return shared_from_this();
}
Tween::Ptr Tween::OnKill(std::function<void()> cb) {
    onKill_ = std::move(cb);
    return shared_from_this();
}

void Tween::SetCycleDuration(double seconds) {
    cycle_ = seconds;
    DurationsChanged();
}

// Must run after any change to loops, delay, cycle length or nesting, since FullDur and
// EffectiveLoops rest on it. Delay 0.5, cycle 2 and 3 loops give 6.5: the delay counts once, not
// per loop. An endless tween lasts forever on its own but counts as one loop when nested, as it
// would otherwise stretch its sequence to infinity.
void Tween::DurationsChanged() {
    effectiveLoops_ = loops_ < 0 ? (nested_ ? 1 : -1) : std::max(1, loops_);
    fullDur_ = effectiveLoops_ < 0 ? std::numeric_limits<double>::infinity()
                                   : delay_ + cycle_ * effectiveLoops_;
}

bool Tween::TargetsAlive() const {
    return !hasTarget_ || static_cast<bool>(target_);
}

// Exceptions from the callback are logged and stop here, so the time step goes on. The callback
// may have killed the tween, which is why callers test `active_` afterwards.
void Tween::FireSafe(const std::function<void()>& cb) {
    if (!cb) return;
    auto copy = cb;  // the callback may replace itself
    try {
        copy();
    } catch (...) {
        Debug::LogException(std::current_exception());
    }
}

void Tween::CompleteAwaiters() {
    // The source is moved out before it is resolved, so code resumed by it that gets back here
    // finds `done_` empty and cannot resolve it twice.
    if (auto d = std::move(done_)) d->TrySetResult();
}

// Moves the tween to absolute position `t`, delay included, and renders what lies between the last
// position and the new one. `lastPos_` below 0 means not rendered since creation or rewind, and is
// passed to RenderCycle as −1 so that things placed at time 0 count as crossed.
void Tween::GotoInternal(double t) {
    const double full = FullDur();
    t = std::clamp(t, 0.0, full);
    position_ = t;
    if (!started_) {
        // Still in the delay: the position is kept so that deltas add up, but `lastPos_` stays
        // negative and no callback fires.
        if (t < delay_) return;
        started_ = true;
        Startup();
        FireSafe(onStart_);
        if (!active_) return;
    }
    const double cd = CycleDuration();
    const int loops = EffectiveLoops();
    const double prevInner = lastPos_ < 0 ? -1 : std::max(0.0, lastPos_ - delay_);
    const double inner = std::max(0.0, t - delay_);
    lastPos_ = t;

    // A zero-length cycle is rendered once, whatever the loop count, since dividing by `cd` is
    // impossible.
    if (cd <= 0) {
        if (prevInner < 0) RenderCycle(-1, 0);
        if (!active_) return;
    } else {
        // Most tweens play once: what the general form gives them, without its floor.
        const bool once = loops == 1 && std::isfinite(cd);
        // Splits time into loop index and time within the loop. With cd = 2 and 3 loops, 5 gives
        // loop 2 at 1, and 4 gives loop 2 at 0. The full 6 would be loop 3 at 0, so it is pulled
        // back to loop 2 at 2, the end of the last loop.
        auto split = [&](double x, long long& c, double& l) {
            const double q = x / cd;
            if (once) {
                c = 0;
                l = q < 1 ? x : cd;
                return;
            }
            c = static_cast<long long>(std::floor(q));
            l = x - static_cast<double>(c) * cd;
            if (loops > 0 && c >= loops) {
                c = loops - 1;
                l = cd;
            }
        };
        // Odd Yoyo loops run mirrored: with cd = 2, 0.5 into loop 1 renders at 1.5.
        auto dir = [&](long long c, double l) {
            return (loopType_ == LoopType::Yoyo && (c % 2) == 1) ? cd - l : l;
        };
        long long pc = 0, nc = 0;
        double pl = -1, nl = 0;
        if (prevInner >= 0) split(prevInner, pc, pl);
        split(inner, nc, nl);
        if (prevInner < 0 || inner >= prevInner) {
            // Every loop crossed is rendered in turn, so a long frame skips nothing. From 0.4 to
            // 2.3 with cd = 1 it renders 0.4 to 1, then a whole loop, then the first 0.3 of the
            // next, with OnStepComplete fired at both crossings.
            for (long long c = pc; c <= nc; ++c) {
                double a = pl;
                if (c != pc) {
                    completedLoops_ = static_cast<int>(c);
                    FireSafe(onStepComplete_);
                    if (!active_) return;
                    if (loopType_ == LoopType::Restart) {
                        // Puts a sequence's children back to unplayed; together with `a = −1` this
                        // lets callbacks at time 0 fire again in the new loop.
                        Rewind();
                        a = -1;
                    } else {
                        a = 0;
                    }
                }
                const double b = c == nc ? nl : cd;
                RenderCycle(a < 0 ? -1 : dir(c, a), dir(c, b));
                if (!active_) return;
            }
        } else {
            // Going back mirrors the walk but fires no OnStepComplete; the loop count is simply
            // set to where it lands.
            for (long long c = pc; c >= nc; --c) {
                const double a = c == pc ? pl : cd;
                const double b = c == nc ? nl : 0;
                RenderCycle(dir(c, a), dir(c, b));
                if (!active_) return;
            }
            completedLoops_ = static_cast<int>(nc);
        }
    }

    FireSafe(onUpdate_);
    if (!active_) return;
    const bool atEnd = loops > 0 && t >= full;
    if (atEnd && !completed_) {
        // The walk above fires a step only on entering a following loop, so the last loop's step
        // is fired here. Three loops give two there and one here.
        if (cd > 0) FireSafe(onStepComplete_);
        if (!active_) return;
        Finish();
    } else if (!atEnd) {
        // Moving back from the end lets the tween complete again later.
        completed_ = false;
    }
}

void Tween::Finish() {
    completed_ = true;
    // Covers zero-length cycles, which skip the counting. For an endless tween EffectiveLoops is
    // −1, so the count set by JumpToEnd stands.
    completedLoops_ = std::max(completedLoops_, EffectiveLoops());
    FireSafe(onComplete_);
    CompleteAwaiters();
}

void Tween::Advance(double dt) {
    GotoInternal(position_ + dt);
    if (active_ && completed_) {
        playing_ = false;
        // Without auto-kill the tween stays registered, stopped at its end, so that Restart or
        // Goto can use it again.
        if (autoKill_) DoKill(true);
    }
}

// `active_` is cleared before anything else runs, so a callback that kills the tween again returns
// at once. `self` keeps the object alive while its callbacks and content are dropped. The system's
// list lets go of it later, in Update.
void Tween::DoKill(bool fireCallbacks) {
    if (!active_) return;
    auto self = shared_from_this();
    active_ = false;
    playing_ = false;
    if (fireCallbacks) {
        FireSafe(onKill_);
        CompleteAwaiters();
    }
    // Callbacks often capture their own tween; dropping them breaks the cycle.
    onStart_ = onUpdate_ = onStepComplete_ = onComplete_ = onKill_ = nullptr;
    ReleaseContent(fireCallbacks);
}

void Tween::Kill(bool complete) {
    // A nested tween belongs to its sequence, which ends it through DoKill; a direct call on it
    // does nothing.
    if (!active_ || nested_) return;
    auto self = shared_from_this();
    TweenPass pass;
    if (complete && !completed_) JumpToEnd();
    DoKill(true);
}

// A finite tween goes through GotoInternal like normal time. An endless one has no end to go to,
// so the current loop is finished: with cd = 2, no delay and position 5, loop 2 is rendered from 1
// to 2, the position becomes 6 and the loop count 3.
void Tween::JumpToEnd() {
    if (EffectiveLoops() > 0) {
        GotoInternal(FullDur());
        return;
    }
    // Forever-looping: end the loop in progress.
    if (!started_) GotoInternal(delay_);
    if (!active_) return;
    const double cd = CycleDuration();
    if (cd > 0) {
        const double inner = std::max(0.0, position_ - delay_);
        const auto c = static_cast<long long>(std::floor(inner / cd));
        const double l = inner - static_cast<double>(c) * cd;
        // An odd Yoyo loop ends at the start value, so at position 3 with cd = 2 it renders from 1
        // down to 0.
        const bool back = loopType_ == LoopType::Yoyo && (c % 2) == 1;
        RenderCycle(back ? cd - l : l, back ? 0 : cd);
        if (!active_) return;
        position_ = lastPos_ = delay_ + static_cast<double>(c + 1) * cd;
        completedLoops_ = static_cast<int>(c + 1);
    }
    FireSafe(onUpdate_);
    if (!active_) return;
    FireSafe(onStepComplete_);
    if (!active_) return;
    Finish();
}

void Tween::Complete() {
    if (!active_ || nested_ || completed_) return;
    auto self = shared_from_this();
    TweenPass pass;
    JumpToEnd();
    if (!active_) return;
    playing_ = false;
    if (autoKill_) DoKill(true);
}

void Tween::Pause() {
    playing_ = false;
}
void Tween::Play() {
    if (active_) playing_ = true;
}

// `started_` stays set, so the start value is not read again and OnStart does not fire a second
// time. The delay is counted anew.
void Tween::Restart() {
    if (!active_ || nested_) return;
    auto self = shared_from_this();
    TweenPass pass;
    if (started_) Rewind();
    lastPos_ = -1;
    position_ = 0;
    completed_ = false;
    completedLoops_ = 0;
    playing_ = true;
    // Counting starts with the next frame, as for a new tween.
    if (Runtime::TryCurrent()) createdFrame_ = Time::frameCount();
}

void Tween::Goto(float position, bool andPlay) {
    if (!active_ || nested_) return;
    auto self = shared_from_this();
    TweenPass pass;
    // The position includes the delay: with a delay of 0.5, Goto(1) lands 0.5 into the first loop.
    GotoInternal(position);
    if (!active_) return;
    playing_ = andPlay && !completed_;
    if (completed_ && autoKill_) DoKill(true);
}

// Callers waiting on the same run share one source. It is resolved by a kill as well as by
// completion, so the await does not tell which happened. A dead or completed tween gives a task
// that is already resolved.
Task<void> Tween::AwaitCompletion() {
    if (!active_ || completed_) {
        TaskCompletionSource<void> done;
        done.TrySetResult();
        return done.GetTask();
    }
    if (!done_) done_ = std::make_unique<TaskCompletionSource<void>>();
    return done_->GetTask();
}

// ---------------------------------------------------------------- Sequence

Sequence::Ptr Sequence::Create() {
    // The sequence runs like any top-level tween, so unless it is paused or delayed, the first
    // Update in a later frame renders it and Adopt then refuses additions.
    return Register(std::make_shared<Sequence>());
}

// From here on the child is driven through GotoInternal directly, bypassing Advance, so its own
// pause state, auto-kill and unscaled setting play no part. The sequence's stored death count is
// reset because the new child may bring a target not yet checked.
bool Sequence::Adopt(const Tween::Ptr& t) {
    if (lastPos_ >= 0 || started_ || nested_) {
        Debug::LogWarning("A tween can not be added to a sequence that has started");
        return false;
    }
    if (!t || !t->active_ || t->nested_ || t->lastPos_ >= 0 || t.get() == this) {
        Debug::LogWarning("Only a live tween that has not started can join a sequence");
        return false;
    }
    t->nested_ = true;
    t->DurationsChanged();
    aliveAtDeaths_ = kNeverChecked;
    return true;
}

void Sequence::Lengthen(double to) {
    SetCycleDuration(std::max(CycleDuration(), to));
}

namespace {
template <class Item>
void InsertSorted(std::vector<Item>& items, Item item) {
    // upper_bound puts an item after those with the same time, so equal times keep the order in
    // which they were added.
    auto at = std::upper_bound(items.begin(), items.end(), item.at,
                               [](double v, const Item& i) { return v < i.at; });
    items.insert(at, std::move(item));
}
}  // namespace

Sequence::Ptr Sequence::Insert(float atTime, const Tween::Ptr& t) {
    if (!Adopt(t)) return Self();
    const double at = std::max(0.0f, atTime);
    lastStart_ = at;
    // The child's delay and loops count: at 1, a tween with delay 0.5 and two loops of 2 makes the
    // sequence at least 5.5 long. The length is taken now; changing the child later does not
    // lengthen the sequence.
    Lengthen(at + t->FullDur());
    InsertSorted(items_, Item{at, t, nullptr});
    return Self();
}
Sequence::Ptr Sequence::Append(const Tween::Ptr& t) {
    return Insert(static_cast<float>(CycleDuration()), t);
}
Sequence::Ptr Sequence::Join(const Tween::Ptr& t) {
    // Starts with the last inserted tween. Intervals and callbacks do not move `lastStart_`, so
    // after Append(2 s) and Join(3 s) the next Append begins at 3.
    return Insert(static_cast<float>(lastStart_), t);
}
Sequence::Ptr Sequence::AppendInterval(float seconds) {
    if (lastPos_ < 0 && !nested_) Lengthen(CycleDuration() + std::max(0.0f, seconds));
    return Self();
}
Sequence::Ptr Sequence::InsertCallback(float atTime, std::function<void()> cb) {
    if (lastPos_ >= 0 || nested_) return Self();
    const double at = std::max(0.0f, atTime);
    Lengthen(at);
    InsertSorted(items_, Item{at, nullptr, std::move(cb)});
    return Self();
}
Sequence::Ptr Sequence::AppendCallback(std::function<void()> cb) {
    return InsertCallback(static_cast<float>(CycleDuration()), std::move(cb));
}

void Sequence::RenderCycle(double from, double to) {
    if (to >= from) {
        // The size and `active_` are tested on every turn because a callback or setter may kill
        // this sequence, which empties `items_`.
        for (size_t i = 0; i < items_.size() && active_; ++i) {
            const Item& it = items_[i];
            if (!it.tween) {
                // The interval leaves out `from` and includes `to`, so a callback at 1 fires in
                // the step 0.9 to 1 and not again in 1 to 1.1. Going backward the ends are swapped
                // for the same reason.
                if (from < it.at && it.at <= to) FireSafe(it.callback);
                continue;
            }
            Tween& tw = *it.tween;
            const double d = tw.FullDur();
            const double lt = to - it.at;
            if (lt < 0) continue;
            // A child already at its end is left alone; otherwise its OnUpdate would fire on every
            // later step.
            if (tw.lastPos_ >= d && lt >= d) continue;
            tw.GotoInternal(std::min(lt, d));
        }
    } else {
        // Latest first, so when two children drive the same property, the earlier one writes last
        // and its value stands.
        for (size_t i = items_.size(); i-- > 0 && active_;) {
            const Item& it = items_[i];
            if (!it.tween) {
                if (to <= it.at && it.at < from) FireSafe(it.callback);
                continue;
            }
            Tween& tw = *it.tween;
            if (tw.lastPos_ < 0) continue;
            const double lt = std::max(0.0, to - it.at);
            // The child is already at or before this point, so there is nothing to undo.
            if (lt >= tw.lastPos_) continue;
            tw.GotoInternal(std::min(lt, tw.FullDur()));
        }
    }
}

// Also latest first, so the earliest child's start value is the one that remains. The children
// keep `started_`, and with it the start values they first read.
void Sequence::Rewind() {
    for (size_t i = items_.size(); i-- > 0;) {
        Tween* tw = items_[i].tween.get();
        if (!tw || tw->lastPos_ < 0) continue;
        tw->Rewind();
        tw->lastPos_ = -1;
        tw->completedLoops_ = 0;
        tw->completed_ = false;
        // A setter that killed this sequence took the timeline with it.
        if (!active_) return;
    }
}

// One dead target among the children is enough to end the whole sequence.
bool Sequence::TargetsAlive() const {
    if (!Tween::TargetsAlive()) return false;
    return std::all_of(items_.begin(), items_.end(),
                       [](const Item& i) { return !i.tween || i.tween->TargetsAlive(); });
}

void Sequence::ReleaseContent(bool fireCallbacks) {
    // Emptied before any child callback runs, so a render loop further up the stack sees no items
    // and stops.
    auto items = std::move(items_);
    items_.clear();
    for (auto& i : items) {
        if (!i.tween) continue;
        if (!fireCallbacks) i.tween->done_.reset();
        i.tween->DoKill(fireCallbacks);
    }
    // A child may be rendering further up the stack (its callback killed us).
    TweenPass::Retire(std::move(items));
}

}  // namespace Engine
