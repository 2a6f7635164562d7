// The prize wheel and the slot reel: sector placement, refusals, the reel's object count and
// recycling, and stops that land exactly on the item asked for.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/Runtime.h"
#include "platform/Template.h"
#include "platform/Transform.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/UIComponents.h"
#include "progression/Wheel/SlotLine.h"
#include "progression/Wheel/Turntable.h"
#include "support/TestSupport.h"

using Marrowby::Play::SlotLine;
using Marrowby::Play::SlotState;
using Marrowby::Play::Turntable;
using Marrowby::Play::TurntableState;

namespace {

// Builds wheels and reels from a prefab made in memory and moves them by calling Tick directly, so
// every test chooses its own frame times. The reel's refresh callback feeds a map from object to
// item index, which lets the tests compare what an object displays with what the reel reports.
class WheelTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        Engine::UI::RegisterUIComponents();
    }

    // The height is spliced into the JSON, since the reel's spacing depends on it. A parse error
    // marks the test as failed but still returns the null prefab.
    std::shared_ptr<Engine::Prefab> Item(float height) {
        std::string error;
        auto prefab = Engine::Prefab::Parse(
            R"({"name": "Item", "rect": {"sizeDelta": [80, )" + std::to_string(height) + "]}}",
            "Test/Item", error);
        EXPECT_TRUE(prefab) << error;
        return prefab;
    }

    std::shared_ptr<Turntable> Wheel(int sectors) {
        auto go = Engine::GameObject::Create("Wheel");
        Engine::RectTransform::Ensure(*go);
        auto wheel = go->AddComponent<Turntable>();
        wheel->SetItemPrefab(Item(100));
        wheel->InitItems(sectors);
        return wheel;
    }

    // With items 100 high and a space of 10, neighbouring items lie 110 apart. The callback is
    // installed before InitItems so that the first fill is recorded too.
    std::shared_ptr<SlotLine> Reel(float viewportHeight, int items) {
        auto go = Engine::GameObject::Create("Reel");
        Engine::RectTransform::Ensure(*go).SetSizeDelta({100, viewportHeight});
        auto reel = go->AddComponent<SlotLine>();
        reel->SetItemPrefab(Item(100));
        reel->SetSpace(10);
        // Keyed by object, so a recycled object overwrites its old entry and the map holds the
        // item it shows now.
        reel->onItemRefresh = [this](Engine::GameObject& o, int index) { shown[&o] = index; };
        reel->InitItems(items);
        return reel;
    }

    Engine::Runtime rt{std::make_shared<Engine::ManualClock>()};
    std::map<const Engine::GameObject*, int> shown;
};

TEST_F(WheelTest, SevenSectorsSitAtIntegerDivisionAngles) {
    auto wheel = Wheel(7);
    ASSERT_EQ(wheel->Items().size(), 7u);
    // Each angle is k * 360 / 7 in whole numbers, multiplied before dividing: k = 3 gives 1080 / 7
    // = 154, whereas 3 * 51 would give 153.
    const std::vector<float> expected{0, 51, 102, 154, 205, 257, 308};
    for (size_t k = 0; k < expected.size(); ++k) {
        auto& tf = wheel->Items()[k]->transform();
        EXPECT_NEAR(tf.localEulerAngles().z, expected[k], 0.01) << k;
        // The pivot is the middle of the item's bottom edge, so an item turns about its foot.
        EXPECT_EQ(Engine::RectTransform::Find(*wheel->Items()[k].Get())->pivot(),
                  Engine::Vector2(0.5f, 0.0f));
    }
    // Fewer sectors destroy from the end; every sector is refreshed in order.
    std::vector<int> refreshed;
    wheel->onItemRefresh = [&](Engine::GameObject&, int i) { refreshed.push_back(i); };
    wheel->InitItems(4);
    EXPECT_EQ(wheel->Items().size(), 4u);
    EXPECT_EQ(refreshed, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(WheelTest, TheWheelRefusesWhileSpinningAndIgnoresTuningChanges) {
    auto wheel = Wheel(6);
    int spins = 0;
    wheel->onSpin = [&] { ++spins; };
    wheel->Spin();
    // The second Spin is refused with a logged error, and onSpin is not called again.
    wheel->Spin();
    EXPECT_EQ(spins, 1);
    EXPECT_TRUE(log.Contains(Engine::LogType::Error, "Turnable is spinning now"));
    wheel->InitItems(3);
    EXPECT_TRUE(log.Contains(Engine::LogType::Error, "Trying FreshItems while spinning"));
    EXPECT_EQ(wheel->Items().size(), 6u);
    // The loop speed set while the wheel turns is dropped, and the old 360 remains.
    wheel->SetLoopSpeed(10);
    EXPECT_EQ(wheel->LoopSpeed(), 360);
    // Six sectors have the indices 0 to 5, so 6 is the first invalid one. The refusal leaves the
    // state as it was.
    wheel->StopToItem(6);
    EXPECT_TRUE(log.Contains(Engine::LogType::Error, "Error Target item"));
    EXPECT_EQ(wheel->State(), TurntableState::Starting);
}

TEST_F(WheelTest, TheWheelLandsExactlyOnTheChosenSectorInBothDirections) {
    for (bool clockwise : {true, false}) {
        for (int target : {0, 3, 6}) {
            SCOPED_TRACE(std::to_string(clockwise) + " " + std::to_string(target));
            auto wheel = Wheel(7);
            wheel->SetIsClockwise(clockwise);
            int entered = 0, exited = 0, stoppedAt = -1;
            wheel->onEnterLoop = [&] { ++entered; };
            wheel->onExitLoop = [&] { ++exited; };
            wheel->onStop = [&](Engine::GameObject&, int i) { stoppedAt = i; };
            // A callback that throws is logged and does not stop the wheel.
            wheel->onSpin = [] { throw std::runtime_error("listener fault"); };
            wheel->Spin();
            // Capped at 600 frames, ten seconds, so that a wheel that never reaches its loop fails
            // the assertion below instead of hanging the test.
            for (int f = 0; f < 600 && wheel->State() != TurntableState::Loop; ++f)
                wheel->Tick(1.0f / 60);
            ASSERT_EQ(wheel->State(), TurntableState::Loop);
            // Some further frames in the loop, so that the stop is not asked for at the very
            // moment the loop begins.
            for (int f = 0; f < 37; ++f) wheel->Tick(1.0f / 60);
            if (target == 0)
                wheel->StopToItem(*wheel->Items()[0].Get());  // by object, as by index
            else
                wheel->StopToItem(target);
            int frames = 0;
            while (wheel->State() != TurntableState::Idle && frames < 10000) {
                wheel->Tick(1.0f / 60);
                ++frames;
            }
            // Tells a real landing from a loop that merely ran out of its 10000 frames.
            ASSERT_EQ(wheel->State(), TurntableState::Idle);
            EXPECT_EQ(stoppedAt, target);
            EXPECT_EQ(wheel->GetCurrentIndex(), target);
            // Bringing sector k to the top means turning back by its angle. Target 3 gives -154.29
            // + 360 = 205.71, and target 0 gives 360, which fmod folds to 0. The division here is
            // exact, unlike the whole-number angles at which the items are placed.
            const float expected = std::fmod(-target * 360.0f / 7 + 360.0f, 360.0f);
            float diff = std::fabs(wheel->EulerZ() - expected);
            // Measures the shorter way round: 359.995 against 0 differs by 0.005, not by 359.995.
            diff = std::min(diff, 360 - diff);
            EXPECT_LT(diff, 0.01f);
            EXPECT_EQ(wheel->CurrentSpeed(), 0);
            EXPECT_EQ(entered, 1);
            EXPECT_EQ(exited, 1);
            EXPECT_TRUE(log.Contains(Engine::LogType::Error, "listener fault"));
        }
    }
}

TEST_F(WheelTest, ARandomLandingStaysInsideTheChosenSector) {
    // A fixed seed makes the random landings the same on each run.
    Engine::Random::Seed(3);
    for (int target = 0; target < 7; ++target) {
        auto wheel = Wheel(7);
        // The landing may now miss the sector's exact angle, so the test asks only which sector is
        // current, not for an angle.
        wheel->SetRandomRange(0.45f);
        wheel->Spin();
        for (int f = 0; f < 300; ++f) wheel->Tick(1.0f / 60);
        wheel->StopToItem(target);
        for (int f = 0; f < 10000 && wheel->State() != TurntableState::Idle; ++f)
            wheel->Tick(1.0f / 60);
        EXPECT_EQ(wheel->GetCurrentIndex(), target);
    }
}

TEST_F(WheelTest, TheReelHoldsAnOddNumberOfObjectsCoveringTheViewport) {
    struct Case {
        float viewport;
        int objects;
    };
    // The step is 110, and the counts agree with the viewport divided by 110, rounded up, plus 2,
    // then raised to an odd number. For 400 that is 4 + 2 = 6, raised to 7; for 250 it is 3 + 2 =
    // 5. An odd count leaves one object in the exact middle.
    for (const Case c : {Case{500, 7}, Case{400, 7}, Case{100, 3}, Case{250, 5}}) {
        SCOPED_TRACE(c.viewport);
        auto reel = Reel(c.viewport, 10);
        EXPECT_EQ(reel->MaxCount(), c.objects);
        EXPECT_EQ(reel->transform().childCount(), c.objects);
    }
}

TEST_F(WheelTest, TheReelRecyclesItsObjectsAndStopsOnTheChosenItem) {
    auto reel = Reel(500, 10);
    const int objects = reel->MaxCount();
    // Bottom index 10 - 7/2 = 7: the middle shows item 0.
    EXPECT_EQ(reel->CurrentCenterIndex(), 0);
    // Child 3 is the middle of seven. Counting up from bottom item 7, the children show 7, 8, 9,
    // 0, 1, 2 and 3, so the list wraps round at ten.
    EXPECT_EQ(shown[&reel->transform().GetChild(3).gameObject()], 0);

    int stoppedAt = -1;
    const Engine::GameObject* stopObject = nullptr;
    reel->onStop = [&](Engine::GameObject& o, int i) {
        stoppedAt = i;
        stopObject = &o;
    };
    reel->Spin();
    reel->Spin();
    EXPECT_TRUE(log.Contains(Engine::LogType::Error, "SlotLine is spinning now"));
    for (int f = 0; f < 200; ++f) reel->Tick(1.0f / 60, 0.02f);
    ASSERT_EQ(reel->State(), SlotState::Loop);
    EXPECT_EQ(reel->transform().childCount(), objects);  // recycled, never re-created
    // Target 4 is stopped from the loop already running; 9 and 0 find the reel idle and need a new
    // spin. They are the last and the first item, where the index wraps.
    for (int target : {4, 9, 0}) {
        SCOPED_TRACE(target);
        if (reel->State() == SlotState::Idle) {
            reel->Spin();
            for (int f = 0; f < 200; ++f) reel->Tick(1.0f / 60, 0.02f);
        }
        reel->StopToItem(target);
        for (int f = 0; f < 10000 && reel->State() != SlotState::Idle; ++f)
            reel->Tick(1.0f / 60, 0.02f);
        ASSERT_EQ(reel->State(), SlotState::Idle);
        EXPECT_EQ(stoppedAt, target);
        EXPECT_EQ(reel->CurrentCenterIndex(), target);
        ASSERT_NE(stopObject, nullptr);
        // The reel's centre is at height 0, and the object handed to onStop has to rest there.
        EXPECT_NEAR(stopObject->transform().localPosition().y, 0, 0.01);
        // Checks that the object in the centre was last refreshed with the target, so the picture
        // agrees with the reported index.
        EXPECT_EQ(shown[stopObject], target);
        // The objects stay in order, one step apart, lowest first.
        for (int i = 1; i < objects; ++i)
            EXPECT_NEAR(reel->transform().GetChild(i).localPosition().y -
                            reel->transform().GetChild(i - 1).localPosition().y,
                        110, 0.01);
    }
}

TEST_F(WheelTest, AnInvalidReelTargetStillLeavesTheLoop) {
    auto reel = Reel(500, 10);
    int exits = 0;
    reel->onExitLoop = [&] { ++exits; };
    reel->Spin();
    for (int f = 0; f < 200; ++f) reel->Tick(1.0f / 60, 0.02f);
    // Ten items end at index 9, so 10 names none. The reel still leaves its loop and reports that
    // once, in the same call and without a further Tick.
    reel->StopToItem(10);
    EXPECT_EQ(reel->State(), SlotState::Stopping);
    EXPECT_EQ(exits, 1);
    reel->Spin();  // refused: it rests in its stopping state
    EXPECT_EQ(reel->State(), SlotState::Stopping);
}

}  // namespace
