// Button wiring with its real-time throttle, the component shortcuts and the vector helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "framework/UI/CalculateExtensions.h"
#include "framework/UI/ComponentExtensions.h"
#include "framework/UI/UIExtensions.h"
#include "platform/Clock.h"
#include "platform/GameObject.h"
#include "platform/Runtime.h"
#include "platform/Time.h"
#include "platform/UI/Button.h"
#include "platform/UI/RectTransform.h"
#include "support/TestSupport.h"

using OFramework::CalculateExtensions;
using OFramework::ComponentExtensions;
using OFramework::UIExtensions;

namespace {

// An empty component that gives subscriptions a lifetime to follow and the shortcuts something to
// act on.
class Owner : public Engine::Component {};

class ButtonClickTest : public TestSupport::QuietLogTest {
protected:
    // The base SetUp has to be called explicitly, since overriding it replaces it. The runtime
    // member already exists at this point, so objects can be created.
    void SetUp() override {
        QuietLogTest::SetUp();
        auto go = Engine::GameObject::Create("Button");
        button = go->AddComponent<Engine::UI::Button>();
        owner = Engine::GameObject::Create("Owner")->AddComponent<Owner>();
    }

    // Declared first, so it is destroyed last, after the component pointers below have been
    // released.
    Engine::Runtime rt{std::make_shared<Engine::ManualClock>()};
    std::shared_ptr<Engine::UI::Button> button;
    std::shared_ptr<Owner> owner;
    int clicks = 0;
};

// The scales show that game time plays no part. At scale 0 a game-time throttle would never run
// out and the third press would be lost. At scale 8 the 0.1 s step would count as 0.8 s and let
// the second press through.
TEST_F(ButtonClickTest, AcceptsOneClickThenDropsClicksForTheThrottleInRealTime) {
    struct Case {
        double timeScale;
    };
    for (const Case c : {Case{1}, Case{0}, Case{8}}) {
        SCOPED_TRACE(c.timeScale);
        clicks = 0;
        Engine::Time::SetTimeScale(c.timeScale);
        // Each subscription has its own throttle. The next case presses at the very moment the
        // previous one last accepted a click, and is still accepted.
        auto subscription = UIExtensions::AddButtonClick(
            *button, [this] { ++clicks; }, *owner, 0.25f);
        button->Press();  // t = 0: accepted
        rt.Step(0.1);
        button->Press();  // t = 0.1: dropped
        rt.Step(0.2);
        button->Press();  // t = 0.3: accepted
        EXPECT_EQ(clicks, 2);
        // Disposing removes the listener from the button itself, as the listener count confirms.
        subscription->Dispose();
        button->Press();
        EXPECT_EQ(clicks, 2);
        EXPECT_EQ(button->onClick().listenerCount(), 0);
    }
    Engine::Time::SetTimeScale(1);
}

// Dropping the returned handle does not end the subscription, so the first press still counts.
// Destroying the owner's object does end it.
TEST_F(ButtonClickTest, TheSubscriptionEndsWithItsOwner) {
    UIExtensions::AddButtonClick(
        *button, [this] { ++clicks; }, *owner)
        .reset();
    button->Press();
    EXPECT_EQ(clicks, 1);
    Engine::Destroy(owner->gameObjectPtr());
    // Frames have to run for the destruction to take effect. The listener count of 0 below shows
    // that the listener is really gone, not merely throttled.
    rt.Step(1);
    rt.Step(1);
    button->Press();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->onClick().listenerCount(), 0);
}

// A quarter turn takes (1, 0) to (0, 1), and a half turn negates both parts of (2, 1). Pi is not
// exact in float, hence the tolerance.
TEST(CalculateExtensionsTest, RotatesCounterClockwiseByRadians) {
    const auto v =
        CalculateExtensions::Rotate(Engine::Vector2(1, 0), std::numbers::pi_v<float> / 2);
    EXPECT_NEAR(v.x, 0, 1e-6);
    EXPECT_NEAR(v.y, 1, 1e-6);
    const auto w = CalculateExtensions::Rotate(Engine::Vector2(2, 1), std::numbers::pi_v<float>);
    EXPECT_NEAR(w.x, -2, 1e-6);
    EXPECT_NEAR(w.y, -1, 1e-6);
}

class ComponentExtensionsTest : public TestSupport::QuietLogTest {
protected:
    Engine::Runtime rt{std::make_shared<Engine::ManualClock>()};
};

TEST_F(ComponentExtensionsTest, ShortcutsNestAndReturnTheComponent) {
    auto parent = Engine::GameObject::Create("Parent");
    auto go = Engine::GameObject::Create("Child");
    auto sibling = Engine::GameObject::Create("Sibling", &parent->transform());
    auto owner = go->AddComponent<Owner>();

    // The calls run from the inside out: parent, sibling order, position, then scale. The sibling
    // was under the parent first, so without SetAsFirstSibling the child would not be at index 0.
    // Each call returns the component with its own type, which is why the result binds to Owner&.
    Owner& same = ComponentExtensions::SetLocalScale(
        ComponentExtensions::SetLocalPositionY(
            ComponentExtensions::SetAsFirstSibling(
                ComponentExtensions::SetParent(*owner, &parent->transform(), false)),
            5),
        2.0f);
    EXPECT_EQ(&same, owner.get());
    EXPECT_EQ(go->transform().parent(), &parent->transform());
    EXPECT_EQ(go->transform().GetSiblingIndex(), 0);
    EXPECT_FLOAT_EQ(go->transform().localPosition().y, 5);
    EXPECT_FLOAT_EQ(go->transform().localScale().z, 2);

    ComponentExtensions::SetActive(*owner, false);
    EXPECT_FALSE(ComponentExtensions::IsActive(*owner));
    // The inner SetActive runs first, and the shortcut around it works on the component it
    // returns.
    ComponentExtensions::SetLocalScaleX(ComponentExtensions::SetActive(*owner, true), 3);
    EXPECT_TRUE(go->activeSelf());
    EXPECT_FLOAT_EQ(go->transform().localScale().x, 3);

    // Pivot, anchors and anchored position need a RectTransform. The object has none until Ensure
    // is called below, so the shortcut throws.
    EXPECT_THROW(ComponentExtensions::SetPivot(*owner, Engine::Vector2(0, 0)),
                 Engine::NullReferenceException);
    auto& rect = Engine::RectTransform::Ensure(*go);
    ComponentExtensions::SetAnchoredPositionX(
        ComponentExtensions::SetAnchors(*owner, Engine::Vector2(0, 0), Engine::Vector2(1, 1)), 7);
    EXPECT_FLOAT_EQ(rect.anchorMax().x, 1);
    EXPECT_FLOAT_EQ(rect.anchoredPosition().x, 7);
    EXPECT_EQ(&ComponentExtensions::ForceRebuildImmediate(*owner, true), owner.get());
}

}  // namespace
