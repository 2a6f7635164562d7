#pragma once
/// Tweens: values driven over game time by an ease curve, and sequences of them.
///
/// Tweens run in the Update phase of the current Runtime (after component Updates) and die with
/// it. A tween created during a frame starts counting from the next one. A tween with a target
/// (a scene object) is killed, without touching the target, once that object is destroyed.
/// Tweens created by the factories are owned by the tween system until killed; a caller's
/// shared_ptr only observes. Setters return the tween so they chain:
///   Tween::LocalMove(tf, {0, 1, 0}, 0.5f)->SetEase(Ease::OutQuad)->SetLoops(2, LoopType::Yoyo);

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/Color.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Task.h"

namespace Engine {

class Transform;

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

/// The eased progress for `t` in [0, 1]; exactly 0 at t <= 0 and 1 at t >= 1.
float EaseValue(Ease ease, float t);

/// Restart: each loop plays from the start. Yoyo: every other loop plays backwards.
enum class LoopType { Restart, Yoyo };

/// Fast: each Euler angle takes the shortest way (within 180°) to its end. FastBeyond360: the
/// angles are interpolated as given, so 0 → 360 is one full turn.
enum class RotateMode { Fast, FastBeyond360 };

class Sequence;

class Tween : public std::enable_shared_from_this<Tween> {
public:
    using Ptr = std::shared_ptr<Tween>;

    virtual ~Tween();
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // --- factories (need a running Runtime) ---
    static Ptr To(std::function<float()> getter, std::function<void(float)> setter, float end,
                  float duration);
    static Ptr To(std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 end,
                  float duration);
    static Ptr To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 end,
                  float duration);
    static Ptr To(std::function<Color()> getter, std::function<void(Color)> setter, Color end,
                  float duration);

    /// Transform tweens; the target is the transform's GameObject.
    static Ptr Move(Transform& t, Vector3 end, float duration);
    static Ptr LocalMove(Transform& t, Vector3 end, float duration);
    static Ptr LocalMoveX(Transform& t, float endX, float duration);
    static Ptr LocalMoveY(Transform& t, float endY, float duration);
    static Ptr Scale(Transform& t, Vector3 end, float duration);
    static Ptr Scale(Transform& t, float end, float duration);
    /// Euler angles in degrees, world and local.
    static Ptr Rotate(Transform& t, Vector3 endEuler, float duration,
                      RotateMode mode = RotateMode::Fast);
    static Ptr LocalRotate(Transform& t, Vector3 endEuler, float duration,
                           RotateMode mode = RotateMode::Fast);

    /// Kills every live tween whose target is `target`; returns how many.
    static int KillTweensOf(const Object* target, bool complete = false);
    /// Live tweens of the current Runtime (top level; children of sequences not counted).
    static int ActiveCount();

    // --- settings (before the tween starts; chainable) ---
    /// Links the tween to a scene object: the tween dies when the object is destroyed.
    Ptr SetTarget(const Ref<Object>& target);
    Ptr SetEase(Ease ease);
    /// `loops` = -1 repeats forever (inside a sequence, -1 counts as 1).
    Ptr SetLoops(int loops, LoopType type = LoopType::Restart);
    Ptr SetDelay(float seconds);
    /// Auto-kill off: the tween stays alive after completing (IsPlaying false) and can Restart.
    Ptr SetAutoKill(bool autoKill);
    /// True: runs on unscaled time (keeps running at time scale 0).
    Ptr SetUpdate(bool unscaledTime);
    /// The end value is start + the given end.
    Ptr SetRelative(bool relative = true);

    Ptr OnStart(std::function<void()> cb);
    Ptr OnUpdate(std::function<void()> cb);
    /// After each loop, the last included.
    Ptr OnStepComplete(std::function<void()> cb);
    Ptr OnComplete(std::function<void()> cb);
    Ptr OnKill(std::function<void()> cb);

    // --- control ---
    /// Ends the tween (OnKill fires, awaiters complete). With `complete`, first jumps to its end
    /// (firing OnComplete; for infinite loops, the end of the loop in progress). A tween
    /// nested in a sequence is controlled through its sequence: Kill on it does nothing.
    void Kill(bool complete = false);
    /// Jumps to the end (the end of the current loop for infinite loops) and completes.
    void Complete();
    void Pause();
    void Play();
    /// Back to the start (delay included) and playing; works on completed auto-kill-off tweens.
    void Restart();
    /// Moves to `position` (seconds from the start, delay included) without playing.
    void Goto(float position, bool andPlay = false);

    bool IsActive() const { return active_; }
    bool IsPlaying() const { return active_ && playing_ && !completed_; }
    bool IsComplete() const { return completed_; }
    /// Seconds of one loop, and of all loops with the delay (infinity for infinite loops).
    float Duration() const { return static_cast<float>(cycle_); }
    float FullDuration() const { return static_cast<float>(fullDur_); }
    float Elapsed() const { return static_cast<float>(position_); }
    int CompletedLoops() const { return completedLoops_; }

    /// Completes when the tween completes or is killed.
    Task<void> AwaitCompletion();

protected:
    Tween();
    double CycleDuration() const { return cycle_; }
    /// A subclass states its loop's length here whenever it changes.
    void SetCycleDuration(double seconds);
    /// Renders one loop's local time, moving from `from` (-1: from before the start) to `to`.
    virtual void RenderCycle(double from, double to) = 0;
    /// Called when the tween starts (after its delay): captures start values.
    virtual void Startup() {}
    virtual bool TargetsAlive() const;
    virtual void ReleaseContent(bool /*fireCallbacks*/) {}
    /// Children rewind before a restart loop replays them.
    virtual void Rewind() {}

    // Read per tween and per sequence child every frame: kept up to date by the settings that
    // change them (loops, delay, the cycle, joining a sequence) instead of derived per call.
    double FullDur() const { return fullDur_; }
    int EffectiveLoops() const { return effectiveLoops_; }
    void DurationsChanged();
    void Finish();
    void JumpToEnd();
    void GotoInternal(double t);
    void Advance(double dt);
    void DoKill(bool fireCallbacks);
    void FireSafe(const std::function<void()>& cb);
    void CompleteAwaiters();

    friend class Sequence;
    friend struct TweenSystem;
    friend struct TweenPass;

    Ref<Object> target_;
    bool hasTarget_ = false;
    Ease ease_ = Ease::Linear;
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    double delay_ = 0;
    bool autoKill_ = true;
    bool unscaled_ = false;
    bool relative_ = false;

    bool active_ = true;
    bool playing_ = true;
    bool started_ = false;
    bool completed_ = false;
    bool nested_ = false;
    double lastPos_ = -1;  // last rendered position; -1: never rendered
    long long createdFrame_ = -1;
    // Object::DeathCount() when the targets were last found alive; they need no new look
    // until something dies.
    std::uint64_t aliveAtDeaths_ = kNeverChecked;
    static constexpr std::uint64_t kNeverChecked = ~std::uint64_t{0};
    double position_ = 0;
    int completedLoops_ = 0;
    double cycle_ = 0;
    double fullDur_ = 0;
    int effectiveLoops_ = 1;

    std::function<void()> onStart_, onUpdate_, onStepComplete_, onComplete_, onKill_;
    std::unique_ptr<TaskCompletionSource<void>> done_;
};

/// Tweens placed on a timeline. Children belong to the sequence once added; add them before it
/// starts and before it joins another sequence. Callbacks placed on the timeline fire when the
/// play head passes them (also backwards, in a yoyo loop). Eases apply to the children, not to
/// the sequence as a whole.
class Sequence : public Tween {
public:
    using Ptr = std::shared_ptr<Sequence>;
    static Ptr Create();

    /// At the end of the timeline.
    Ptr Append(const Tween::Ptr& t);
    /// At the start of the last appended, joined or inserted tween.
    Ptr Join(const Tween::Ptr& t);
    Ptr Insert(float atTime, const Tween::Ptr& t);
    Ptr AppendInterval(float seconds);
    Ptr AppendCallback(std::function<void()> cb);
    Ptr InsertCallback(float atTime, std::function<void()> cb);

    Sequence() = default;

protected:
    void RenderCycle(double from, double to) override;
    bool TargetsAlive() const override;
    void ReleaseContent(bool fireCallbacks) override;
    void Rewind() override;

private:
    struct Item {
        double at;
        Tween::Ptr tween;  // null for a callback
        std::function<void()> callback;
    };
    friend struct TweenPass;
    bool Adopt(const Tween::Ptr& t);
    void Lengthen(double to);
    Ptr Self() { return std::static_pointer_cast<Sequence>(shared_from_this()); }

    std::vector<Item> items_;
    double lastStart_ = 0;
};

}  // namespace Engine
