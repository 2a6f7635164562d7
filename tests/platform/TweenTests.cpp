/*
 * Exercises the tween engine from outside: tests build tweens and sequences, step a hand-driven
 * clock by fixed frames, then check the rendered values, the callbacks fired and what is still
 * active. Tweens register with the current runtime when created, so most tests keep no pointer and
 * simply run frames. The fixture supplies one runtime per test, while the runtime-lifetime test
 * creates its own. Expected values follow from frame arithmetic, mostly quarter-second steps, so
 * changing a duration or frame count means reworking the numbers after it.
 */
#include "platform/Tween.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Runtime.h"
#include "platform/Task.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "support/TestSupport.h"

using namespace Engine;

namespace {

// The clock is declared before the runtime because members are initialised in declaration order
// and the runtime takes the clock in its constructor.
class TweenTest : public TestSupport::QuietLogTest {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Runtime rt{clock};

    /// A float tween over `value`.
    Tween::Ptr FloatTo(float& value, float end, float duration) {
        // Both lambdas hold a reference to the caller's variable, so it must stay alive for as
        // long as the tween can still be rendered.
        return Tween::To([&value] { return value; }, [&value](float v) { value = v; }, end,
                         duration);
    }
    // A step of 0.25 s is exact in binary floating point, so four frames add up to exactly one
    // second and tests can land precisely on a boundary.
    void Run(int frames, double seconds = 0.25) { rt.StepFrames(frames, seconds); }
};

// ---------------------------------------------------------------- eases and end values

TEST(TweenEase, TableAtStartMiddleEnd) {
    struct Case {
        Ease ease;
        float mid;
    };
    // The In and Out forms mirror each other, so their midpoints add up to 1: InCubic gives 0.125
    // and OutCubic 0.875, InBounce 0.234375 and OutBounce 0.765625. The Back eases leave the 0 to
    // 1 range on the way, hence a negative midpoint and one above 1.
    const Case cases[] = {
        {Ease::Linear, 0.5f},         {Ease::InQuad, 0.25f},       {Ease::OutQuad, 0.75f},
        {Ease::InOutQuad, 0.5f},      {Ease::InCubic, 0.125f},     {Ease::OutCubic, 0.875f},
        {Ease::InOutCubic, 0.5f},     {Ease::InBack, -0.0876975f}, {Ease::OutBack, 1.0876975f},
        {Ease::OutBounce, 0.765625f}, {Ease::InOutSine, 0.5f},     {Ease::InSine, 0.2928932f},
        {Ease::OutSine, 0.7071068f},  {Ease::InBounce, 0.234375f}, {Ease::InOutBounce, 0.5f},
        {Ease::InOutBack, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        // The ends are compared exactly, unlike the midpoint, because a finished tween must land
        // on its end value. Input outside 0 to 1 is clamped, so -1 gives 0 and 2 gives 1.
        EXPECT_EQ(EaseValue(c.ease, 0.0f), 0.0f);
        EXPECT_NEAR(EaseValue(c.ease, 0.5f), c.mid, 1e-5f);
        EXPECT_EQ(EaseValue(c.ease, 1.0f), 1.0f);
        EXPECT_EQ(EaseValue(c.ease, -1.0f), 0.0f);
        EXPECT_EQ(EaseValue(c.ease, 2.0f), 1.0f);
    }
}

TEST_F(TweenTest, EndValuesAreExactForEveryEase) {
    for (Ease e : {Ease::Linear, Ease::OutQuad, Ease::InOutCubic, Ease::OutBack, Ease::OutBounce,
                   Ease::InOutSine}) {
        SCOPED_TRACE(static_cast<int>(e));
        // Neither 0.1 nor 0.3 has an exact float form, so computing start + (end - start) could
        // round to a neighbour of 0.3f. The exact comparison below demands the end value itself.
        float v = 0.1f;
        auto t = FloatTo(v, 0.3f, 0.7f)->SetEase(e);
        Run(3);  // 0.75 s: past the end
        EXPECT_EQ(v, 0.3f);
        EXPECT_FALSE(t->IsActive());
        EXPECT_TRUE(t->IsComplete());
    }
}

TEST_F(TweenTest, LinearHalfwayAndValueTypes) {
    float f = 0;
    Vector2 v2{0, 0};
    Color c{0, 0, 0, 1};
    // The returned pointer is dropped here and for the next two tweens; the runtime alone keeps
    // them going.
    FloatTo(f, 10, 1);
    Tween::To([&] { return v2; }, [&](Vector2 v) { v2 = v; }, Vector2{2, 4}, 1);
    Tween::To([&] { return c; }, [&](Color v) { c = v; }, Color{1, 1, 1, 0}, 1);
    Run(2);
    EXPECT_FLOAT_EQ(f, 5);
    EXPECT_EQ(v2, (Vector2{1, 2}));
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.a, 0.5f);
    Run(2);
    EXPECT_EQ(f, 10);
    EXPECT_EQ(c, (Color{1, 1, 1, 0}));
}

TEST_F(TweenTest, TransformTweensReachTheirEnds) {
    auto parent = GameObject::Create("parent");
    // The parent's offset separates world from local space: moving the child to world x = 1 must
    // leave it at local x = 1 - 10 = -9.
    parent->transform().SetPosition({10, 0, 0});
    auto go = GameObject::Create("child", &parent->transform());
    auto& tf = go->transform();
    Tween::Move(tf, {1, 2, 3}, 0.5f);
    Tween::Scale(tf, 2.0f, 0.5f);
    auto other = GameObject::Create("other");
    Tween::LocalMove(other->transform(), {4, 5, 6}, 0.5f)->SetEase(Ease::OutBack);
    // The delay lets the full move finish at 0.5 s before this one takes over until 0.75 s. It
    // writes x only, so y and z keep the 5 and 6 the first tween left.
    Tween::LocalMoveX(other->transform(), -23, 0.25f)->SetDelay(0.5f);
    Run(4);
    EXPECT_EQ(tf.position(), (Vector3{1, 2, 3}));
    EXPECT_EQ(tf.localPosition(), (Vector3{-9, 2, 3}));
    EXPECT_EQ(tf.localScale(), (Vector3{2, 2, 2}));
    EXPECT_EQ(other->transform().localPosition(), (Vector3{-23, 5, 6}));
}

TEST_F(TweenTest, RelativeEndAddsToStart) {
    float v = 3;
    // A relative end is an offset from the start value: 3 + 2 = 5.
    FloatTo(v, 2, 0.5f)->SetRelative();
    Run(2);
    EXPECT_EQ(v, 5);
}

TEST_F(TweenTest, TweenCreatedNowCountsFromTheNextFrame) {
    float v = 0;
    FloatTo(v, 1, 1);
    // A tween created between frames receives the whole of the next frame, so one step of 0.25 s
    // moves it a quarter of the way.
    Run(1);
    EXPECT_FLOAT_EQ(v, 0.25f);
    EXPECT_EQ(Tween::ActiveCount(), 1);
}

TEST_F(TweenTest, ZeroDurationEndsOnTheFirstFrame) {
    float v = 0, w = 0;
    int completes = 0;
    // With no duration there is no progress to divide out; the tween must jump to its end and
    // complete in a single frame, alone or inside a sequence. The counter reaches 2 from this
    // OnComplete and the sequence's callback.
    FloatTo(v, 5, 0)->OnComplete([&] { ++completes; });
    auto seq = Sequence::Create();
    seq->Append(FloatTo(w, 2, 0))->AppendCallback([&] { ++completes; });
    Run(1);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(completes, 2);
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

/// Starts a scale tween from its own first Update, as game scripts do.
class Pulser : public Component {
public:
    void Update() override {
        // The pointer check starts the tween once only. It stays set after the tween ends, so
        // later updates do not begin another.
        if (!tween) tween = Tween::Scale(transform(), 2.0f, 0.5f);
    }
    Tween::Ptr tween;
};

TEST_F(TweenTest, TweenStartedFromAComponentUpdateWaitsForTheNextFrame) {
    auto go = GameObject::Create("pulser");
    auto pulser = go->AddComponent<Pulser>();
    Run(1);
    ASSERT_TRUE(pulser->tween);
    // The tween was created during this frame's component updates, so none of the frame's time
    // counts towards it. The next frame gives 0.25 of 0.5 s, which is a scale of 1 + 1 * 0.5 =
    // 1.5.
    EXPECT_EQ(go->transform().localScale(), (Vector3{1, 1, 1}));
    Run(1);
    EXPECT_FLOAT_EQ(go->transform().localScale().x, 1.5f);
    Destroy(go);
    Run(1);
    EXPECT_FALSE(pulser->tween->IsActive());
}

// ---------------------------------------------------------------- rotation

TEST_F(TweenTest, FullTurnInterpolatesTheAngle) {
    auto go = GameObject::Create("spinner");
    auto& tf = go->transform();
    std::vector<float> seen;
    // FastBeyond360 interpolates the angle itself. Start and end are the same orientation, so
    // blending orientations would show no movement, whereas here each quarter second adds 90
    // degrees. OnUpdate runs after the value is written, and also on the last frame.
    Tween::LocalRotate(tf, {0, 0, 360}, 1, RotateMode::FastBeyond360)->OnUpdate([&] {
        seen.push_back(tf.localEulerAngles().z);
    });
    Run(4);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_NEAR(seen[0], 90, 1e-3);
    EXPECT_NEAR(seen[1], 180, 1e-3);
    EXPECT_NEAR(seen[2], 270, 1e-3);
    // An angle of 0 and one of 360 are the same heading; adding 360 and taking the remainder turns
    // both into 0.
    EXPECT_NEAR(std::fmod(seen[3] + 360.0f, 360.0f), 0, 1e-3);
}

TEST_F(TweenTest, FastRotationTakesTheShortWay) {
    auto go = GameObject::Create("dial");
    auto& tf = go->transform();
    tf.SetLocalEulerAngles({0, 0, 350});
    Tween::LocalRotate(tf, {0, 0, 10}, 1);  // 20° forward, not 340° back
    Run(2);
    EXPECT_NEAR(std::fmod(tf.localEulerAngles().z + 360.0f, 360.0f), 0, 1e-3);
    Run(2);
    EXPECT_NEAR(tf.localEulerAngles().z, 10, 1e-3);

    // A full turn in Fast mode is no turn at all.
    tf.SetLocalEulerAngles({0, 0, 0});
    Tween::Rotate(tf, {0, 0, 360}, 1);
    // Sampled halfway, where a real turn would read 180 degrees.
    Run(2);
    EXPECT_NEAR(std::fmod(tf.eulerAngles().z + 360.0f, 360.0f), 0, 1e-3);
}

// ---------------------------------------------------------------- sequences

TEST_F(TweenTest, SequenceTiming) {
    std::vector<std::string> order;
    float a = 0, b = 0, c = 0, d = 0;
    // Each marker copies its label but refers to the shared list, so the temporary string may go
    // while all callbacks write to one record.
    auto mark = [&order](std::string s) { return [&order, s] { order.push_back(s); }; };
    auto seq = Sequence::Create();
    // Append places a step at the current end, Join at the start of the last appended step, and
    // Insert at a given time. That puts a at 0 to 0.5, b at 0 to 0.25, the interval at 0.5 to
    // 0.75, cb at 0.75 and d at 0.75 to 1. Inserted c covers 0.25 to 0.5, inside the existing
    // length, so it does not push d back.
    seq->Append(FloatTo(a, 1, 0.5f)->OnStart(mark("a+"))->OnComplete(mark("a-")))
        ->Join(FloatTo(b, 1, 0.25f)->OnStart(mark("b+"))->OnComplete(mark("b-")))
        ->AppendInterval(0.25f)
        ->AppendCallback(mark("cb"))
        ->Insert(0.25f, FloatTo(c, 1, 0.25f)->OnStart(mark("c+"))->OnComplete(mark("c-")))
        ->Append(FloatTo(d, 1, 0.25f)->OnStart(mark("d+"))->OnComplete(mark("d-")));
    seq->OnComplete(mark("seq"));
    EXPECT_FLOAT_EQ(seq->Duration(), 1.0f);
    EXPECT_EQ(Tween::ActiveCount(), 1);  // children belong to the sequence

    Run(1);  // 0.25
    EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 0);
    Run(1);  // 0.5
    EXPECT_EQ(a, 1);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(d, 0);
    Run(1);  // 0.75: interval over, callback fires
    EXPECT_EQ(d, 0);
    Run(1);  // 1.0
    EXPECT_EQ(d, 1);
    EXPECT_FALSE(seq->IsActive());
    // Steps sharing a time need a fixed order: a and c both end at 0.5 with a reporting first, cb
    // comes before d starts at 0.75, and the sequence's own completion follows its last child's.
    const std::vector<std::string> expected = {"a+", "b+", "b-", "c+", "a-",
                                               "c-", "cb", "d+", "d-", "seq"};
    EXPECT_EQ(order, expected);
}

TEST_F(TweenTest, SequenceInOneLongFrameKeepsOrder) {
    std::vector<int> order;
    float x = 0;
    auto seq = Sequence::Create();
    seq->AppendCallback([&] { order.push_back(0); })
        ->Append(FloatTo(x, 1, 0.1f)->OnComplete([&] { order.push_back(1); }))
        ->AppendCallback([&] { order.push_back(2); })
        ->AppendInterval(0.05f)
        ->AppendCallback([&] { order.push_back(3); });
    // One frame of 0.25 s passes the whole 0.15 s timeline, so the sequence has to walk through
    // its steps in order rather than just jump to the end.
    Run(1);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(x, 1);
}

TEST_F(TweenTest, SequenceRestartLoopsRewindChildren) {
    float x = 0;
    int callbacks = 0;
    auto seq = Sequence::Create();
    seq->AppendCallback([&] { ++callbacks; })->Append(FloatTo(x, 1, 0.5f));
    seq->SetLoops(2);
    // The second loop starts at 0.5 s and must put x back to 0 first: 0.25 s into it x is 0.5, not
    // still 1. The callback at time 0 fires once per loop, hence 2.
    Run(3);  // 0.75: second loop, halfway
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_EQ(callbacks, 2);
    Run(1);
    EXPECT_EQ(x, 1);
    EXPECT_FALSE(seq->IsActive());
}

TEST_F(TweenTest, SequenceYoyoPlaysBackwards) {
    float x = 0, y = 0;
    auto seq = Sequence::Create();
    seq->Append(FloatTo(x, 1, 0.5f))->Append(FloatTo(y, 1, 0.5f));
    seq->SetLoops(2, LoopType::Yoyo);
    Run(4);  // end of the first loop
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    // The second loop runs the timeline in reverse, from 1 s down to 0. After 0.25 s it stands at
    // 0.75, halfway through y and still beyond the end of x.
    Run(1);  // 0.25 s back: y halfway down, x untouched
    EXPECT_FLOAT_EQ(y, 0.5f);
    EXPECT_EQ(x, 1);
    // At 1.75 s in total the timeline is back at 0.25: y is fully undone and x is halfway.
    Run(2);
    EXPECT_EQ(y, 0);
    EXPECT_FLOAT_EQ(x, 0.5f);
    Run(1);
    EXPECT_EQ(x, 0);
    EXPECT_FALSE(seq->IsActive());
}

TEST_F(TweenTest, NestedSequenceAndRestartOfAKeptSequence) {
    float x = 0, y = 0;
    int calls = 0;
    auto inner = Sequence::Create();
    inner->AppendCallback([&] { ++calls; })->Append(FloatTo(y, 2, 0.5f));
    auto outer = Sequence::Create();
    outer->Append(FloatTo(x, 1, 0.5f))->Append(inner);
    // Without this the sequence would be killed on completion and there would be nothing left to
    // restart.
    outer->SetAutoKill(false);
    EXPECT_FLOAT_EQ(outer->Duration(), 1.0f);
    // The inner sequence starts at 0.5 s of the outer one, so at 0.75 s its callback has fired and
    // y is halfway to 2.
    Run(3);
    EXPECT_EQ(x, 1);
    EXPECT_FLOAT_EQ(y, 1);
    EXPECT_EQ(calls, 1);
    Run(1);
    EXPECT_EQ(y, 2);
    EXPECT_FALSE(outer->IsPlaying());
    // Restart writes the start values straight away, nested children included, without waiting for
    // a frame.
    outer->Restart();
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(calls, 1);  // rewinding fires nothing
    Run(4);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(calls, 2);
}

TEST_F(TweenTest, KillingASequenceEndsItsChildren) {
    float x = 0;
    int childKills = 0, done = 0;
    auto child = FloatTo(x, 1, 1)->OnKill([&] { ++childKills; });
    auto seq = Sequence::Create();
    seq->Append(child)->AppendCallback([&] { ++done; });
    child->Kill();  // a child is driven by its sequence only
    EXPECT_TRUE(child->IsActive());
    Run(1);
    // Killing with completion first renders to the end, which brings x to 1 and fires the pending
    // callback, and then kills. The child's OnKill fires once through its parent; the direct Kill
    // above did not count.
    seq->Kill(true);  // completing runs the rest of the timeline
    EXPECT_EQ(x, 1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(childKills, 1);
    EXPECT_FALSE(child->IsActive());
}

TEST_F(TweenTest, CompletingAForeverSequenceEndsTheLoopInProgress) {
    float x = 0;
    int starts = 0, ends = 0;
    auto seq = Sequence::Create();
    seq->AppendCallback([&] { ++starts; })->Append(FloatTo(x, 1, 1))->AppendCallback([&] {
        ++ends;
    });
    seq->SetLoops(-1);
    Run(5);  // 1.25 s: second loop
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(ends, 1);
    // A forever loop has no last loop, so completing finishes the current one: the end callback
    // fires a second time, and no third loop begins to raise the start count.
    seq->Complete();
    EXPECT_EQ(x, 1);
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(ends, 2);
    EXPECT_FALSE(seq->IsActive());
}

TEST_F(TweenTest, ANestedSequenceTakesNoMoreChildren) {
    float x = 0, y = 0;
    auto inner = Sequence::Create();
    inner->Append(FloatTo(x, 1, 0.5f));
    auto outer = Sequence::Create();
    outer->Append(inner);
    auto late = FloatTo(y, 1, 0.5f);
    // Both this call and the outer sequence's attempt to append itself are refused with a warning,
    // giving the two counted below, and neither length changes.
    inner->Append(late);
    outer->Append(outer);
    EXPECT_FLOAT_EQ(inner->Duration(), 0.5f);
    EXPECT_FLOAT_EQ(outer->Duration(), 0.5f);
    EXPECT_EQ(log.Count(LogType::Warning), 2);
    Run(2);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);  // refused, so it ran on its own
}

TEST_F(TweenTest, AddingAStartedTweenToASequenceIsRefused) {
    float x = 0;
    auto t = FloatTo(x, 1, 1);
    Run(1);
    auto seq = Sequence::Create();
    // The tween has already run a frame by itself, so the sequence refuses it and keeps length 0,
    // while the tween stays active on its own.
    seq->Append(t);
    EXPECT_EQ(seq->Duration(), 0.0f);
    EXPECT_TRUE(log.Contains(LogType::Warning, "sequence"));
    EXPECT_TRUE(t->IsActive());
}

TEST_F(TweenTest, ASequenceTakesNoEditsOnceStarted) {
    float x = 0, y = 0;
    int calls = 0;
    auto seq = Sequence::Create();
    seq->Append(FloatTo(x, 1, 0.5f));
    Run(1);
    // Each edit is ignored, yet the chain can continue. Had the interval been taken, the sequence
    // would still be active after the next frame; the callback at 0.1 s lies in time already
    // played.
    seq->Append(FloatTo(y, 1, 0.5f))
        ->AppendInterval(1)
        ->AppendCallback([&] { ++calls; })
        ->InsertCallback(0.1f, [&] { ++calls; });
    EXPECT_FLOAT_EQ(seq->Duration(), 0.5f);
    EXPECT_FLOAT_EQ(seq->FullDuration(), 0.5f);
    Run(1);
    EXPECT_EQ(x, 1);
    EXPECT_FALSE(seq->IsActive());
    EXPECT_EQ(calls, 0);
    Run(2);
    EXPECT_EQ(y, 1);  // refused, so it ran on its own
}

// Each child is owned by its sequence alone here: a kill from a callback must not free what is
// still being rendered (the sanitizer build watches).
TEST_F(TweenTest, CallbacksMayKillTheSequenceTheyRunIn) {
    struct Case {
        const char* name;
        int killer;  // 0: a child's OnComplete, 1: a timeline callback, 2: a nested child's setter
    };
    for (const Case c : {Case{"child OnComplete", 0}, Case{"timeline callback", 1},
                         Case{"nested child's setter", 2}}) {
        SCOPED_TRACE(c.name);
        float a = 0, b = 0, after = 0;
        int kills = 0, seqKills = 0;
        // The killer holds a weak pointer because the sequence owns the child that stores the
        // callback. A shared pointer would form an ownership cycle, and the expiry check at the
        // end would fail. It is captured by reference, so it may be filled in after the callbacks
        // are built.
        std::weak_ptr<Sequence> weak;
        auto killOuter = [&weak] {
            if (auto s = weak.lock()) s->Kill();
        };
        auto inner = Sequence::Create();
        inner->Append(FloatTo(a, 1, 0.25f)->OnKill([&] { ++kills; }));
        if (c.killer == 0) {
            inner->Join(FloatTo(b, 1, 0.25f)->OnComplete(killOuter)->OnKill([&] { ++kills; }));
        } else if (c.killer == 1) {
            inner->AppendCallback(killOuter);
        } else {
            inner->Join(Tween::To([&b] { return b; },
                                  [&b, killOuter](float v) {
                                      b = v;
                                      // The setter receives exactly 1 on the child's last render,
                                      // so the kill arrives in the middle of writing a value.
                                      if (v == 1) killOuter();
                                  },
                                  1.0f, 0.25f)
                            ->OnKill([&] { ++kills; }));
        }
        inner->Append(FloatTo(after, 1, 0.25f)->OnKill([&] { ++kills; }));
        auto outer = Sequence::Create();
        // The short tween and the inner sequence both start at time 0, with the short one added
        // first. It has therefore set the variable to 2 before the inner sequence's first step
        // ends and triggers the kill.
        outer->Append(FloatTo(after, 2, 0.01f))->Join(inner)->OnKill([&] { ++seqKills; });
        weak = outer;
        outer.reset();
        inner.reset();
        Run(1);  // 0.25 s: the first step ends, the killer fires
        EXPECT_EQ(a, 1);
        EXPECT_EQ(b, c.killer == 1 ? 0 : 1);
        EXPECT_EQ(after, 2);  // the outer sibling ran before the kill, the inner one never did
        EXPECT_EQ(seqKills, 1);
        // Children that never started are still told of the kill. The inner sequence has three
        // counted children, or two in the timeline callback case, which has no b tween.
        EXPECT_EQ(kills, c.killer == 1 ? 2 : 3);
        Run(2);
        EXPECT_EQ(after, 2);
        EXPECT_EQ(Tween::ActiveCount(), 0);
        EXPECT_TRUE(weak.expired());
    }
}

TEST_F(TweenTest, ARestartRewindThatKillsTheSequenceStopsThere) {
    float x = 0, y = 0;
    int rewinds = 0;
    bool armed = false;
    std::weak_ptr<Sequence> weak;
    auto seq = Sequence::Create();
    seq->Append(FloatTo(x, 1, 0.25f))
        ->Append(Tween::To([&y] { return y; },
                           [&](float v) {
                               y = v;
                               // The flag keeps zeros written during normal play from counting.
                               // Once armed, every zero written adds to the counter, but only the
                               // first triggers the kill.
                               if (armed && v == 0 && ++rewinds == 1)
                                   if (auto s = weak.lock()) s->Kill();
                           },
                           1.0f, 0.25f));
    seq->SetAutoKill(false);
    weak = seq;
    Run(2);
    EXPECT_EQ(y, 1);
    armed = true;
    seq->Restart();  // rewinds the last child first; its setter kills the sequence
    EXPECT_FALSE(seq->IsActive());
    EXPECT_EQ(y, 0);
    EXPECT_EQ(x, 1);  // not rewound: the timeline had gone
    EXPECT_EQ(rewinds, 1);
}

TEST_F(TweenTest, DurationsFollowLoopsDelayAndNesting) {
    float v = 0;
    auto t = FloatTo(v, 1, 0.5f);
    EXPECT_FLOAT_EQ(t->FullDuration(), 0.5f);
    t->SetLoops(3)->SetDelay(0.25f);
    EXPECT_FLOAT_EQ(t->Duration(), 0.5f);
    // The delay is counted once and not per loop: 0.25 + 3 * 0.5 = 1.75.
    EXPECT_FLOAT_EQ(t->FullDuration(), 1.75f);
    t->SetLoops(-1);
    EXPECT_EQ(t->FullDuration(), std::numeric_limits<float>::infinity());
    // Inside a sequence a forever loop counts once.
    auto seq = Sequence::Create();
    seq->Append(t)->AppendInterval(0.5f);
    // Once nested, the forever loop shrinks to a single pass: 0.25 + 0.5 = 0.75. The interval
    // brings the sequence to 1.25, and two loops plus its own delay make 1 + 2 * 1.25 = 3.5.
    EXPECT_FLOAT_EQ(t->FullDuration(), 0.75f);
    EXPECT_FLOAT_EQ(seq->Duration(), 1.25f);
    seq->SetLoops(2)->SetDelay(1);
    EXPECT_FLOAT_EQ(seq->FullDuration(), 3.5f);
    Run(5);  // 1.25 s: 0.25 s into the timeline, the child's delay just over
    EXPECT_EQ(v, 0);
    Run(1);
    EXPECT_FLOAT_EQ(v, 0.5f);
}

// ---------------------------------------------------------------- loops and delays

TEST_F(TweenTest, LoopsRestartAndYoyo) {
    struct Case {
        LoopType type;
        int loops;
        float at125;  // value at 1.25 s of a 1 s 0 → 1 tween
        float final;
    };
    // At 1.25 s each case is a quarter into its second loop: Restart shows 0.25, while Yoyo is on
    // its way back at 0.75. Two Yoyo loops finish at the start value and three at the end value.
    const Case cases[] = {{LoopType::Restart, 2, 0.25f, 1},
                          {LoopType::Yoyo, 2, 0.75f, 0},
                          {LoopType::Yoyo, 3, 0.75f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loops);
        float v = 0;
        int steps = 0;
        auto t = FloatTo(v, 1, 1)->SetLoops(c.loops, c.type)->OnStepComplete([&] { ++steps; });
        Run(5);
        EXPECT_FLOAT_EQ(v, c.at125);
        EXPECT_EQ(steps, 1);
        // This runs well past the last loop, so the checks also show that the step count stops at
        // the number of loops.
        Run(4 * c.loops);
        EXPECT_EQ(v, c.final);
        EXPECT_EQ(steps, c.loops);
        EXPECT_FALSE(t->IsActive());
    }
}

TEST_F(TweenTest, InfiniteLoopsRunUntilKilled) {
    float v = 0;
    auto t = FloatTo(v, 1, 0.5f)->SetLoops(-1, LoopType::Yoyo);
    Run(41);  // 10.25 s
    EXPECT_TRUE(t->IsPlaying());
    EXPECT_FLOAT_EQ(v, 0.5f);
    // 10.25 s over 0.5 s loops is 20.5 loops. Twenty are complete and the next runs forward, as
    // even-numbered ones counted from 0 do, so completing it ends at 1.
    EXPECT_EQ(t->CompletedLoops(), 20);
    t->Complete();  // ends the loop in progress (a forward one)
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(t->IsActive());
}

TEST_F(TweenTest, DelayHoldsAndStartValueIsTakenAfterIt) {
    float v = 0;
    bool started = false;
    auto t = FloatTo(v, 10, 1)->SetDelay(0.5f)->OnStart([&] { started = true; });
    Run(1);
    EXPECT_FALSE(started);
    v = 2;  // changed during the delay: the tween starts from here
    // The delay ends exactly on this frame with no time left over, so the tween starts, reads 2 as
    // its start value and writes it back unchanged. Half a second later it is at 2 + (10 - 2) *
    // 0.5 = 6.
    Run(1);
    EXPECT_TRUE(started);
    EXPECT_EQ(v, 2);
    Run(2);
    EXPECT_FLOAT_EQ(v, 6);
    EXPECT_FLOAT_EQ(t->FullDuration(), 1.5f);
}

// ---------------------------------------------------------------- control

TEST_F(TweenTest, KillWithAndWithoutComplete) {
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete);
        float v = 0;
        int completes = 0, kills = 0;
        auto t = FloatTo(v, 1, 1)->OnComplete([&] { ++completes; })->OnKill([&] { ++kills; });
        Run(1);
        t->Kill(complete);
        EXPECT_FALSE(t->IsActive());
        EXPECT_EQ(v, complete ? 1.0f : 0.25f);
        EXPECT_EQ(completes, complete ? 1 : 0);
        EXPECT_EQ(kills, 1);
        Run(2);
        EXPECT_EQ(v, complete ? 1.0f : 0.25f);
        // Killing a dead tween does nothing, so OnKill is not called again.
        t->Kill();
        EXPECT_EQ(kills, 1);
    }
}

TEST_F(TweenTest, KillTweensOfTarget) {
    auto go = GameObject::Create("t");
    Tween::LocalMove(go->transform(), {1, 0, 0}, 1);
    Tween::Scale(go->transform(), 3.0f, 1);
    float v = 0;
    FloatTo(v, 1, 1);
    // Transform tweens are linked to the game object that owns the transform, so both match it.
    // The float tween has no target and survives.
    EXPECT_EQ(Tween::KillTweensOf(go.get(), true), 2);
    EXPECT_EQ(go->transform().localScale(), (Vector3{3, 3, 3}));
    Run(1);
    EXPECT_EQ(Tween::ActiveCount(), 1);
}

TEST_F(TweenTest, PauseAndPlay) {
    float v = 0;
    auto t = FloatTo(v, 1, 1);
    Run(1);
    t->Pause();
    EXPECT_FALSE(t->IsPlaying());
    // Paused frames are not made up later: after Play the tween goes on from 0.25 and one frame
    // brings it to 0.5.
    Run(2);
    EXPECT_FLOAT_EQ(v, 0.25f);
    t->Play();
    Run(1);
    EXPECT_FLOAT_EQ(v, 0.5f);
    EXPECT_TRUE(t->IsPlaying());
}

TEST_F(TweenTest, AutoKillOffStaysAndRestarts) {
    float v = 0;
    int completes = 0;
    auto t = FloatTo(v, 1, 0.5f)->SetAutoKill(false)->OnComplete([&] { ++completes; });
    // One frame more than the tween needs, showing that a finished but kept tween does not
    // complete again. Restarting does allow a second completion.
    Run(3);
    EXPECT_TRUE(t->IsActive());
    EXPECT_FALSE(t->IsPlaying());
    EXPECT_EQ(v, 1);
    EXPECT_EQ(completes, 1);
    t->Restart();
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(t->IsPlaying());
    Run(1);
    EXPECT_FLOAT_EQ(v, 0.5f);
    Run(1);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(completes, 2);
    EXPECT_FALSE(t->IsPlaying());
    t->Kill();
    EXPECT_FALSE(t->IsActive());
}

TEST_F(TweenTest, GotoRendersWithoutPlaying) {
    float v = 0;
    auto t = FloatTo(v, 4, 1)->SetAutoKill(false);
    // Going to a time on a tween that has not yet run starts it, renders at once and leaves it
    // paused.
    t->Goto(0.5f);
    EXPECT_FLOAT_EQ(v, 2);
    EXPECT_FALSE(t->IsPlaying());
    Run(1);
    EXPECT_FLOAT_EQ(v, 2);
    // This sets the time back to 0.25 s and plays on, so the following frame brings it to 0.5 s
    // and a value of 2 again.
    t->Goto(0.25f, true);
    Run(1);
    EXPECT_FLOAT_EQ(v, 2);
}

// ---------------------------------------------------------------- time and targets

TEST_F(TweenTest, TimeScaleZeroPausesScaledTweensOnly) {
    float scaled = 0, unscaled = 0;
    FloatTo(scaled, 1, 1);
    // SetUpdate(true) makes the tween follow unscaled time, so it keeps moving while the time
    // scale is 0.
    FloatTo(unscaled, 1, 1)->SetUpdate(true);
    Time::SetTimeScale(0);
    Run(2);
    EXPECT_EQ(scaled, 0);
    EXPECT_FLOAT_EQ(unscaled, 0.5f);
    Time::SetTimeScale(1);
    Run(1);
    EXPECT_FLOAT_EQ(scaled, 0.25f);
}

TEST_F(TweenTest, DestroyedTargetKillsWithoutTouchingIt) {
    auto go = GameObject::Create("doomed");
    bool killed = false, completed = false;
    auto t = Tween::LocalMove(go->transform(), {5, 0, 0}, 1)
                 ->OnKill([&] { killed = true; })
                 ->OnComplete([&] { completed = true; });
    float x = 0;
    auto seq = Sequence::Create();
    auto other = GameObject::Create("other");
    seq->Append(FloatTo(x, 1, 1))->Join(Tween::Scale(other->transform(), 2.0f, 1));
    Run(1);
    Destroy(go);
    Destroy(other);
    Run(1);  // destruction happens at the end of that frame
    Run(1);
    EXPECT_FALSE(t->IsActive());
    EXPECT_TRUE(killed);
    EXPECT_FALSE(completed);
    // One dead target ends the whole sequence, including the float child that has no target.
    EXPECT_FALSE(seq->IsActive());
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

// Targets are looked at again only after something died: a target that dies, is freed, or
// was already dead when it was linked must still end its tween at the next frame.
TEST_F(TweenTest, TargetsThatDieLaterOrWereDeadWhenLinkedEndTheirTweens) {
    struct Plain : Object {};
    float x = 0, y = 0;
    std::shared_ptr<Object> freed = std::make_shared<Plain>();  // held by nothing else
    auto dead = GameObject::Create("dead");
    auto keeper = GameObject::Create("keeper");
    // The target link does not own the object, which is why releasing the last shared pointer
    // further down can end this tween.
    auto byFreed = FloatTo(x, 1, 10)->SetTarget(Ref<Object>(freed));
    auto late = FloatTo(y, 1, 10);
    auto seq = Sequence::Create();
    Run(1);
    Run(1);  // every tween above has been found alive once
    Destroy(dead);
    Run(1);
    ASSERT_TRUE(late->IsActive());
    late->SetTarget(Ref<Object>(dead));  // dead already: nothing dies after this
    seq->Append(Tween::Scale(dead->transform(), 2.0f, 1));
    Run(1);
    EXPECT_FALSE(late->IsActive());
    EXPECT_FALSE(seq->IsActive());
    ASSERT_TRUE(byFreed->IsActive());
    freed.reset();  // freed without Destroy
    Run(1);
    EXPECT_FALSE(byFreed->IsActive());
    // The counterpart case: a tween whose target lives must survive the check that earlier deaths
    // brought about.
    auto kept = FloatTo(x, 1, 10)->SetTarget(Ref<Object>(keeper));
    Run(2);
    EXPECT_TRUE(kept->IsActive());
}

// Uses no fixture, because the fixture would already hold a runtime of its own.
TEST(TweenRuntime, TweensDoNotOutliveTheirRuntime) {
    float v = 0, w = 0;
    auto tick = [](float* p) {
        return Tween::To([p] { return *p; }, [p](float x) { *p = x; }, 1, 1);
    };
    // Declared outside the block so that the tween object outlives its runtime and can still be
    // asked for its state.
    Tween::Ptr t;
    {
        Runtime first(std::make_shared<ManualClock>());
        t = tick(&v);
        EXPECT_EQ(Tween::ActiveCount(), 1);
    }
    EXPECT_FALSE(t->IsActive());
    Runtime second(std::make_shared<ManualClock>());
    EXPECT_EQ(Tween::ActiveCount(), 0);
    tick(&w);
    second.StepFrames(2, 0.25);
    EXPECT_FLOAT_EQ(w, 0.5f);
    // The second runtime did not pick up the first one's tween, so its value never moved.
    EXPECT_EQ(v, 0);
}

// ---------------------------------------------------------------- callbacks

TEST_F(TweenTest, CallbacksMayCreateAndKillTweens) {
    float a = 0, b = 0, c = 0, d = 0;
    Tween::Ptr later = nullptr;
    Tween::Ptr victim;
    FloatTo(a, 1, 0.25f)->OnComplete([&] {
        victim->Kill();
        later = FloatTo(d, 1, 0.5f);
    });
    // Registered after `a`, so updated after its callback in the same frame.
    victim = FloatTo(c, 1, 1);
    auto self = FloatTo(b, 1, 1);
    self->OnUpdate([&] { self->Kill(); });
    Run(1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(c, 0);  // killed before its turn this frame
    // OnUpdate runs after the value is written, so the tween keeps this frame's step although it
    // kills itself there.
    EXPECT_FLOAT_EQ(b, 0.25f);
    EXPECT_FALSE(self->IsActive());
    ASSERT_TRUE(later);
    EXPECT_EQ(d, 0);  // starts counting next frame
    Run(1);
    EXPECT_FLOAT_EQ(d, 0.5f);
    EXPECT_EQ(Tween::ActiveCount(), 1);
}

TEST_F(TweenTest, ThrowingCallbackIsLoggedAndOthersGoOn) {
    float a = 0, b = 0;
    FloatTo(a, 1, 0.25f)->OnComplete([] { throw std::runtime_error("callback boom"); });
    FloatTo(b, 1, 0.5f);
    Run(2);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_TRUE(log.Contains(LogType::Error, "callback boom"));
    // A throw in OnComplete does not keep the tween alive; it has ended like any other.
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, ThrowingSetterKillsOnlyItsTween) {
    float b = 0;
    int kills = 0;
    // A throw from the setter ends the tween, unlike one from a callback, which is only logged.
    // OnKill still fires, and only once although two frames are run.
    auto bad = Tween::To([] { return 0.0f; },
                         [](float) { throw std::runtime_error("setter boom"); }, 1.0f, 1)
                   ->OnKill([&] { ++kills; });
    FloatTo(b, 1, 0.5f);
    Run(2);
    EXPECT_FALSE(bad->IsActive());
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(b, 1);
    EXPECT_TRUE(log.Contains(LogType::Error, "setter boom"));
}

// The tween pointer is taken by value so that the coroutine keeps the tween alive while suspended.
// The counter is a plain pointer and must outlive the task.
Task<void> AwaitTween(Tween::Ptr t, int* done) {
    co_await t->AwaitCompletion();
    *done += 1;
}

TEST_F(TweenTest, AwaitCompletionOnCompleteOrKill) {
    float v = 0;
    int done = 0;
    auto t = FloatTo(v, 1, 0.5f);
    auto task1 = AwaitTween(t, &done);
    auto killed = FloatTo(v, 1, 10);
    auto task2 = AwaitTween(killed, &done);
    Run(1);
    EXPECT_EQ(done, 0);
    // Kill resumes the waiting coroutine before it returns, so the count rises without another
    // frame.
    killed->Kill();
    EXPECT_EQ(done, 1);
    Run(1);
    EXPECT_EQ(done, 2);
    EXPECT_TRUE(task1.IsCompleted());
    EXPECT_TRUE(task2.IsCompleted());
    // Awaiting a finished tween completes at once.
    auto task3 = AwaitTween(t, &done);
    EXPECT_EQ(done, 3);
}

}  // namespace
