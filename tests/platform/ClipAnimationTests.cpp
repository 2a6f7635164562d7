/*
 * Tests the two clip players by stepping a runtime with a manual clock and watching time,
 * completion and end states. In the skeleton player, starting a clip on a track yields an entry
 * that gathers track time each frame, raises Complete when the clip or a loop of it finishes, and
 * is ended when it is replaced, cleared or destroyed with its owner. Waiters and handlers hang off
 * that entry. The legacy player has no tracks and is asked by clip name whether it is playing. The
 * final test fills both players from a JSON template.
 */
#include "platform/ClipAnimation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Cancellation.h"
#include "platform/Debug.h"
#include "platform/EngineComponents.h"
#include "platform/GameObject.h"
#include "platform/Runtime.h"
#include "platform/Task.h"
#include "platform/Template.h"
#include "support/TestSupport.h"

using namespace Engine;

namespace {

class ClipAnimationTest : public TestSupport::QuietLogTest {
protected:
    // Declared before the runtime, which is initialised from it; members are built in declaration
    // order.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Runtime rt{clock};

    /// A skeleton with a 1 s one-shot-style clip "freed" and a 0.5 s clip "loop".
    std::shared_ptr<SkeletonAnimation> MakeSkeleton() {
        auto go = GameObject::Create("Fx");
        auto skeleton = go->AddComponent<SkeletonAnimation>();
        // Apart from "instant", the lengths are binary fractions, so frames of 0.25 or 0.125 s
        // reach a clip's end exactly, without rounding.
        skeleton->clips = {{"freed", 1.0f}, {"loop", 0.5f}, {"instant", 0.0f}, {"blink", 0.125f}};
        return skeleton;
    }
    /// Counts an entry's Complete notifications.
    static std::shared_ptr<int> Count(const SkeletonAnimation::EntryPtr& entry) {
        // The counter is shared with the handler, so it stays valid for whichever of the test and
        // the entry lives longer.
        auto n = std::make_shared<int>(0);
        entry->Complete.Add([n] { ++*n; });
        return n;
    }
};

// ---------------------------------------------------------------- SkeletonAnimation

TEST_F(ClipAnimationTest, OneShotCompletesOnceAndHoldsItsTrack) {
    // Complete and ended are separate states: a finished one-shot stays current on its track and
    // is ended by something else taking it off.
    auto skeleton = MakeSkeleton();
    auto entry = skeleton->SetAnimation(0, "freed", false);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->animationName(), "freed");
    EXPECT_FALSE(entry->loop());
    auto completes = Count(entry);

    rt.StepFrames(2, 0.25);
    EXPECT_FLOAT_EQ(entry->trackTime(), 0.5f);
    EXPECT_FALSE(entry->IsComplete());
    EXPECT_EQ(*completes, 0);
    rt.StepFrames(2, 0.25);
    EXPECT_TRUE(entry->IsComplete());
    EXPECT_EQ(*completes, 1);
    // Two more seconds, twice the clip's length, must not raise Complete again.
    rt.StepFrames(8, 0.25);
    EXPECT_EQ(*completes, 1);
    EXPECT_EQ(skeleton->GetCurrent(0), entry);
    EXPECT_FALSE(entry->IsEnded());
}

TEST_F(ClipAnimationTest, LoopingClipCompletesEveryLoop) {
    struct Case {
        const char* clip;
        double step;
        int frames;
        int expected;
    };
    // Frames are at most 1/3 s of game time; "blink" loops twice in one 0.25 s frame.
    const Case cases[] = {
        {"loop", 0.25, 8, 4}, {"loop", 0.125, 3, 0}, {"loop", 0.25, 6, 3}, {"blink", 0.25, 2, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip + std::to_string(c.step));
        auto skeleton = MakeSkeleton();
        auto entry = skeleton->SetAnimation(0, c.clip, true);
        auto completes = Count(entry);
        rt.StepFrames(c.frames, c.step);
        EXPECT_EQ(*completes, c.expected);
        // For a looping entry this turns true with the first finished loop and does not mean that
        // playing has stopped.
        EXPECT_EQ(entry->IsComplete(), c.expected > 0);
        EXPECT_EQ(skeleton->GetCurrent(0), entry);
        // Track time keeps growing over the loops: the first case ends at 2.0 and not at a
        // position within the 0.5 s clip.
        EXPECT_NEAR(entry->trackTime(), c.step * c.frames, 1e-4);
        Destroy(skeleton->gameObjectPtr());
        // A step of zero length carries out the destruction without moving time, so the next case
        // starts with the old skeleton gone.
        rt.Step(0);
    }
}

TEST_F(ClipAnimationTest, ZeroLengthClips) {
    auto skeleton = MakeSkeleton();
    auto once = skeleton->SetAnimation(0, "instant", false);
    auto looped = skeleton->SetAnimation(1, "instant", true);
    auto onceCount = Count(once);
    auto loopCount = Count(looped);
    // A looping clip of no length completes once per frame, so three frames give 3. Working out
    // loops by dividing by the length would break here, and so would repeating until the time is
    // used up.
    rt.StepFrames(3, 0.1);
    EXPECT_EQ(*onceCount, 1);
    EXPECT_EQ(*loopCount, 3);
}

TEST_F(ClipAnimationTest, SetAnimationReplacesTheTracksClip) {
    auto skeleton = MakeSkeleton();
    auto first = skeleton->SetAnimation(0, "freed", false);
    auto firstCount = Count(first);
    // Stops at 0.75 s of the 1 s clip. Replacing it must freeze that time and drop its Complete,
    // even though the frames that follow would have carried it past the end.
    rt.StepFrames(3, 0.25);
    auto second = skeleton->SetAnimation(0, "loop", false);
    EXPECT_TRUE(first->IsEnded());
    EXPECT_EQ(skeleton->GetCurrent(0), second);
    EXPECT_FLOAT_EQ(second->trackTime(), 0.0f);
    rt.StepFrames(2, 0.25);
    EXPECT_EQ(*firstCount, 0);
    EXPECT_FLOAT_EQ(first->trackTime(), 0.75f);
    EXPECT_TRUE(second->IsComplete());
}

TEST_F(ClipAnimationTest, TracksAreIndependentAndClearable) {
    auto skeleton = MakeSkeleton();
    auto fire = skeleton->SetAnimation(0, "freed", false);
    auto idle = skeleton->SetAnimation(2, "loop", true);
    // The track count is the highest used index plus one, so using 0 and 2 gives 3. The gap at 1
    // and the index 7 beyond the end both read as null.
    EXPECT_EQ(skeleton->trackCount(), 3);
    EXPECT_EQ(skeleton->GetCurrent(1), nullptr);
    EXPECT_EQ(skeleton->GetCurrent(7), nullptr);
    auto fireCount = Count(fire);
    auto idleCount = Count(idle);
    rt.StepFrames(4, 0.25);
    EXPECT_EQ(*fireCount, 1);
    EXPECT_EQ(*idleCount, 2);

    skeleton->ClearTrack(0);
    EXPECT_TRUE(fire->IsEnded());
    EXPECT_EQ(skeleton->GetCurrent(2), idle);
    // Another 0.5 s adds one loop to the two so far, which shows that clearing track 0 left track
    // 2 running.
    rt.StepFrames(2, 0.25);
    EXPECT_EQ(*idleCount, 3);

    skeleton->ClearTracks();
    // Resetting the pose must not bring back the cleared tracks.
    skeleton->SetToSetupPose();
    EXPECT_TRUE(idle->IsEnded());
    EXPECT_EQ(skeleton->GetCurrent(2), nullptr);
    rt.StepFrames(4, 0.25);
    EXPECT_EQ(*idleCount, 3);
}

TEST_F(ClipAnimationTest, UnknownClipWarnsAndPlaysNothing) {
    LogCapture log;
    auto skeleton = MakeSkeleton();
    auto playing = skeleton->SetAnimation(0, "loop", true);
    // A failed request must leave the track as it was. The name is therefore checked before the
    // current entry is ended, and a caller has to expect null back.
    EXPECT_EQ(skeleton->SetAnimation(0, "missing", false), nullptr);
    EXPECT_EQ(skeleton->SetAnimation(-1, "loop", false), nullptr);
    EXPECT_EQ(log.Count(LogType::Warning, "missing"), 1);
    EXPECT_EQ(skeleton->GetCurrent(0), playing);
    EXPECT_FALSE(playing->IsEnded());
}

TEST_F(ClipAnimationTest, TimeScaleScalesEveryTrack) {
    struct Case {
        float scale;
        float expectedTime;
        bool complete;
    };
    // Two frames of 0.3 s give 0.6 s. Doubled, that is 1.2 s, which passes the 1 s clip and is not
    // cut back to its length. A negative scale is stored as given but holds time at 0 instead of
    // running backwards.
    const Case cases[] = {{1, 0.6f, false}, {2, 1.2f, true}, {0, 0, false}, {-1, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        auto skeleton = MakeSkeleton();
        skeleton->SetTimeScale(c.scale);
        EXPECT_FLOAT_EQ(skeleton->timeScale(), c.scale);
        auto entry = skeleton->SetAnimation(0, "freed", false);
        rt.StepFrames(2, 0.3);
        EXPECT_NEAR(entry->trackTime(), c.expectedTime, 1e-5);
        EXPECT_EQ(entry->IsComplete(), c.complete);
        Destroy(skeleton->gameObjectPtr());
        rt.Step(0);
    }
}

TEST_F(ClipAnimationTest, WaitForComplete) {
    auto skeleton = MakeSkeleton();
    auto entry = skeleton->SetAnimation(0, "freed", false);
    auto done = SkeletonAnimation::WaitForComplete(entry);
    rt.StepFrames(2, 0.25);
    EXPECT_FALSE(done.IsCompleted());
    rt.StepFrames(2, 0.25);
    ASSERT_TRUE(done.IsCompleted());
    // Result rethrows whatever ended the task, so calling it checks that the wait finished without
    // an error.
    done.Result();

    // A clip replaced before its end releases its waiter.
    auto replaced = skeleton->SetAnimation(1, "freed", false);
    auto released = SkeletonAnimation::WaitForComplete(replaced);
    skeleton->SetAnimation(1, "loop", true);
    // The waiter is released within a frame, although the replaced clip had most of its second
    // still to run.
    rt.Step(0.1);
    ASSERT_TRUE(released.IsCompleted());
    released.Result();

    // Waiting on null is finished from the start, so the result of a refused SetAnimation can be
    // passed on without a check.
    auto nothing = SkeletonAnimation::WaitForComplete(nullptr);
    EXPECT_TRUE(nothing.IsCompleted());

    CancellationTokenSource cts;
    auto cancelled =
        SkeletonAnimation::WaitForComplete(skeleton->SetAnimation(0, "freed", false), cts.Token());
    // Unlike replacement, cancelling makes the wait end as cancelled, and Result throws.
    cts.Cancel();
    rt.Step(0.1);
    ASSERT_TRUE(cancelled.IsCompleted());
    EXPECT_TRUE(cancelled.IsCanceled());
    EXPECT_THROW(cancelled.Result(), OperationCanceledException);
}

TEST_F(ClipAnimationTest, CompleteHandlersMayChainClipsAndDestroyTheObject) {
    auto skeleton = MakeSkeleton();
    // The handlers hold the skeleton weakly. A strong pointer would close a ring from skeleton to
    // entry to handler and back, and the expiry check at the end would fail.
    std::weak_ptr<SkeletonAnimation> weak = skeleton;
    std::vector<std::string> played;
    auto first = skeleton->SetAnimation(0, "loop", false);
    first->Complete.Add([&played, weak] {
        played.push_back("loop");
        auto s = weak.lock();
        // Replace this very track and start another from inside the notification.
        auto next = s->SetAnimation(0, "freed", false);
        s->SetAnimation(1, "loop", true);
        next->Complete.Add([&played, weak] {
            played.push_back("freed");
            auto owner = weak.lock();
            // Clears the tracks and destroys the owner while that owner is still notifying, so its
            // update must survive losing the entry it is working on.
            owner->ClearTracks();
            Destroy(owner->gameObjectPtr());
        });
    });
    rt.StepFrames(2, 0.25);
    EXPECT_EQ(played, std::vector<std::string>{"loop"});
    // Clips started by a handler begin on the next frame.
    EXPECT_FLOAT_EQ(skeleton->GetCurrent(0)->trackTime(), 0.0f);
    EXPECT_FLOAT_EQ(skeleton->GetCurrent(1)->trackTime(), 0.0f);
    // Kept so that the entry can still be examined once the skeleton has dropped it.
    auto looping = skeleton->GetCurrent(1);
    // One second finishes "freed", whose handler then tears everything down.
    rt.StepFrames(4, 0.25);
    EXPECT_EQ(played, (std::vector<std::string>{"loop", "freed"}));
    EXPECT_TRUE(skeleton->IsDestroyed());
    EXPECT_TRUE(looping->IsEnded());
    // Drops the test's own reference; the weak pointer expires only if nothing else still owns the
    // component.
    skeleton.reset();
    rt.StepFrames(2, 1.0);
    EXPECT_TRUE(weak.expired());
}

TEST_F(ClipAnimationTest, DestroyedSkeletonEndsItsEntries) {
    auto skeleton = MakeSkeleton();
    auto entry = skeleton->SetAnimation(0, "loop", true);
    auto completes = Count(entry);
    auto waiter = SkeletonAnimation::WaitForComplete(skeleton->SetAnimation(1, "freed", false));
    Destroy(skeleton->gameObjectPtr());
    // Destruction ends both entries in this step. The loop never counts a completion, yet the wait
    // on the unfinished "freed" is released, so no task hangs on a dead object.
    rt.Step(0.1);
    EXPECT_TRUE(entry->IsEnded());
    EXPECT_EQ(skeleton->GetCurrent(0), nullptr);
    rt.StepFrames(3, 0.5);
    EXPECT_EQ(*completes, 0);
    EXPECT_TRUE(waiter.IsCompleted());
}

// ---------------------------------------------------------------- LegacyAnimation

TEST_F(ClipAnimationTest, LegacyPlayerPlaysForTheClipsDuration) {
    auto go = GameObject::Create("Page");
    auto player = go->AddComponent<LegacyAnimation>();
    player->AddClip("open", 0.5f);
    player->AddClip("close", 0.3f);
    // Adding a name again overwrites its length, so there are two clips and not three.
    player->AddClip("open", 0.4f);  // replaces
    EXPECT_EQ(player->clipCount(), 2);
    EXPECT_FLOAT_EQ(player->FindClip("open")->duration, 0.4f);

    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FALSE(player->Play());  // no current clip
    player->SetClip("open");
    EXPECT_EQ(player->clip(), "open");
    EXPECT_TRUE(player->Play());
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_TRUE(player->IsPlaying("open"));
    EXPECT_FALSE(player->IsPlaying("close"));
    rt.Step(0.25);
    EXPECT_TRUE(player->IsPlaying("open"));
    EXPECT_FLOAT_EQ(player->time(), 0.25f);
    // The second quarter brings the time to 0.5 s, past the 0.4 s clip. Finishing stops the player
    // but leaves the current clip selected.
    rt.Step(0.25);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->clip(), "open");

    EXPECT_TRUE(player->Play("close"));
    EXPECT_EQ(player->clip(), "open");  // playing by name keeps the current clip
    // An unknown name is refused without disturbing the clip that is playing.
    EXPECT_FALSE(player->Play("nope"));
    EXPECT_TRUE(player->IsPlaying("close"));
    player->Stop();
    EXPECT_FALSE(player->IsPlaying());

    // Selecting an unknown clip is allowed; the refusal comes from Play, while playing a known
    // clip by name still works.
    player->SetClip("gone");
    EXPECT_FALSE(player->Play());
    EXPECT_TRUE(player->Play("close"));
    Destroy(go);
    rt.Step(0.01);
    EXPECT_FALSE(player->IsPlaying());
}

// ---------------------------------------------------------------- templates

TEST_F(ClipAnimationTest, TemplateSetsClipsOfBothPlayers) {
    // The template refers to components by type name, so these must be registered before it is
    // parsed.
    RegisterEngineComponents();
    std::string error;
    auto prefab = Prefab::Parse(R"({"name": "Splash", "components": [
        {"type": "Engine.SkeletonAnimation", "fields": {
            "clips": [{"name": "animation", "duration": 1.5}, {"name": "loop", "duration": 2}],
            "timeScale": 0.5}},
        {"type": "Engine.LegacyAnimation", "fields": {
            "clips": [{"name": "show", "duration": 0.25}], "clip": "show"}}]})",
                                "Mem/Splash", error);
    ASSERT_NE(prefab, nullptr) << error;
    auto go = prefab->Instantiate();
    ASSERT_NE(go, nullptr);
    auto skeleton = go->GetComponent<SkeletonAnimation>();
    auto legacy = go->GetComponent<LegacyAnimation>();
    ASSERT_NE(skeleton, nullptr);
    ASSERT_NE(legacy, nullptr);
    // Asserted because the next lines index into the list.
    ASSERT_EQ(skeleton->clips.size(), 2u);
    EXPECT_EQ(skeleton->clips[0].name, "animation");
    EXPECT_FLOAT_EQ(skeleton->clips[1].duration, 2.0f);
    EXPECT_FLOAT_EQ(skeleton->timeScale(), 0.5f);
    EXPECT_EQ(legacy->clip(), "show");
    // Play without a name works because the template's "clip" field has already chosen "show".
    EXPECT_TRUE(legacy->Play());

    auto entry = skeleton->SetAnimation(0, "animation", false);
    // At scale 0.5, 2 s of frames advance the 1.5 s clip by 1 s; four more frames bring it to
    // exactly 1.5.
    rt.StepFrames(8, 0.25);
    EXPECT_FALSE(entry->IsComplete());  // half speed
    rt.StepFrames(4, 0.25);
    EXPECT_TRUE(entry->IsComplete());
    EXPECT_FALSE(legacy->IsPlaying());

    // One entry that is not an object, one negative length and one clip without a name. Each must
    // fail the whole parse and name the "clips" field, so an author can find the mistake.
    const char* bad[] = {
        R"({"components": [{"type": "Engine.SkeletonAnimation", "fields": {"clips": [3]}}]})",
        R"({"components": [{"type": "Engine.SkeletonAnimation", "fields": {
            "clips": [{"name": "x", "duration": -1}]}}]})",
        R"({"components": [{"type": "Engine.LegacyAnimation", "fields": {
            "clips": [{"duration": 1}]}}]})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Prefab::Parse(text, "Mem/Bad", error), nullptr);
        EXPECT_NE(error.find("clips"), std::string::npos) << error;
    }
}

}  // namespace
