/*
 * Drives buttons and toggles through queued pointer input and direct calls, and checks their tint,
 * their change events and the rules of a toggle group. Pointer events are pushed first and take
 * effect when a frame runs, so a test pushes, runs a frame and then looks at the result. Toggles
 * report into a shared list of strings, which makes the order of notifications visible across the
 * whole group. The last test loads the same kinds of control from a template by their registered
 * type names.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UIInputTestSupport.h"
#include "platform/ComponentRegistry.h"
#include "platform/Template.h"
#include "platform/UI/Button.h"
#include "platform/UI/CanvasGroup.h"
#include "platform/UI/InputComponents.h"
#include "platform/UI/Toggle.h"

using namespace Engine;
using namespace Engine::UI;
using namespace UIInputTestSupport;

namespace {

class UIInputControls : public UIInputTest {
protected:
    // Initialised as a member, so it is created after the base fixture's constructor has run and
    // before the test body.
    std::shared_ptr<GameObject> canvas = MakeCanvas("Canvas");
};

// ---------------------------------------------------------------- selectable tint

TEST_F(UIInputControls, TintFollowsThePointerAndInteractability) {
    auto go = MakeBox(*canvas, "Button", {0, 0}, {100, 100});
    auto image = go->GetComponent<Image>();
    // The green of 0.5 is there to tell multiplying from replacing: a tint is multiplied with this
    // base colour channel by channel.
    image->SetColor({1, 0.5f, 1, 1});
    auto button = go->AddComponent<Button>();
    EXPECT_EQ(button->targetGraphic(), image.get()) << "its own graphic by default";
    Selectable::ColorBlock colors;
    colors.highlightedColor = {0.5f, 0.5f, 0.5f, 1};
    colors.pressedColor = {0.25f, 0.25f, 0.25f, 1};
    colors.disabledColor = {1, 1, 1, 0.5f};
    button->SetColors(colors);
    Frame();

    Push(Phase::Move, {0, 0});
    Frame();
    EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Highlighted);
    // Highlight times base: green is 0.5 × 0.5 = 0.25, the other colours 0.5 × 1.
    EXPECT_EQ(image->color(), Color(0.5f, 0.25f, 0.5f, 1));
    Push(Phase::Down, {0, 0});
    Frame();
    EXPECT_TRUE(button->IsPressed());
    // The pressed tint applies to the base again, 0.25 × 0.5 = 0.125 for green. Tinting the
    // already highlighted colour would give 0.0625.
    EXPECT_EQ(image->color(), Color(0.25f, 0.125f, 0.25f, 1));
    Push(Phase::Up, {0, 0});
    // The pointer must also leave, or the button would go back to its highlighted tint instead of
    // the plain colour.
    Push(Phase::Move, {300, 300});
    Frame();
    EXPECT_EQ(image->color(), Color(1, 0.5f, 1, 1)) << "back to the untinted colour";

    image->SetColor({0, 1, 0, 1});  // a colour set from outside becomes the base
    // The button's own flag stays on; a group further up is enough to make it disabled.
    canvas->AddComponent<CanvasGroup>()->SetInteractable(false);
    Frame();
    EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Disabled);
    EXPECT_EQ(image->color(), Color(0, 1, 0, 0.5f));
    button->SetEnabled(false);
    // No frame runs in between, so the base colour has to be restored by the call that disables
    // the button.
    EXPECT_EQ(image->color(), Color(0, 1, 0, 1)) << "a disabled control leaves no tint";
}

TEST_F(UIInputControls, ButtonPressHonoursInteractable) {
    auto button = MakeBox(*canvas, "Button", {0, 0}, {100, 100})->AddComponent<Button>();
    int clicks = 0;
    // The handle is what identifies this listener when it is removed below.
    const int handle = button->onClick().AddListener([&clicks] { ++clicks; });
    // Press runs the click listeners without any pointer, but only while the button is
    // interactable, so of the first two calls one counts.
    button->Press();
    button->SetInteractable(false);
    button->Press();
    EXPECT_EQ(clicks, 1);
    button->SetInteractable(true);
    button->onClick().RemoveListener(handle);
    button->Press();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->onClick().listenerCount(), 0);
}

// ---------------------------------------------------------------- toggles

struct ToggleSet {
    std::shared_ptr<ToggleGroup> group;
    std::vector<std::shared_ptr<Toggle>> toggles;
    // Held by a shared pointer because the listeners keep it too: the set is returned by value,
    // and they must go on writing to the list the test reads.
    std::shared_ptr<std::vector<std::string>> changes =
        std::make_shared<std::vector<std::string>>();
};

// Builds a row of toggles under one group, each with a check mark as its graphic. The centres are
// at x = -200, -50 and 100, and the boxes are 100 wide with gaps of 50, so a tap at a centre can
// hit only one of them.
ToggleSet MakeToggles(GameObject& canvas, int count, bool allowSwitchOff) {
    ToggleSet set;
    auto groupObject = GameObject::Create("Group", &canvas.transform());
    set.group = groupObject->AddComponent<ToggleGroup>();
    set.group->SetAllowSwitchOff(allowSwitchOff);
    for (int i = 0; i < count; ++i) {
        auto go = MakeBox(*groupObject, "T" + std::to_string(i),
                          {-200.0f + 150.0f * static_cast<float>(i), 0}, {100, 100});
        auto check = MakeBox(*go, "Check", {0, 0}, {40, 40});
        auto toggle = go->AddComponent<Toggle>();
        toggle->SetGraphic(check->GetComponent<Image>().get());
        toggle->SetGroup(set.group.get());
        set.toggles.push_back(toggle);
    }
    // Listeners are added after all toggles have joined the group, so nothing that happens while
    // joining is recorded. The index and the list pointer are captured by value since both locals
    // end with this function.
    for (int i = 0; i < count; ++i)
        set.toggles[i]->onValueChanged().AddListener([changes = set.changes, i](bool on) {
            changes->push_back("T" + std::to_string(i) + (on ? "+" : "-"));
        });
    return set;
}

TEST_F(UIInputControls, ToggleGroupKeepsOneOn) {
    ToggleSet set = MakeToggles(*canvas, 3, false);
    Frame();  // the group's Start switches the first one on
    EXPECT_TRUE(set.toggles[0]->isOn());
    EXPECT_EQ(set.group->GetFirstActiveToggle(), set.toggles[0].get());
    EXPECT_TRUE(set.toggles[0]->graphic()->enabled());
    EXPECT_FALSE(set.toggles[1]->graphic()->enabled());
    // Forgets whatever the switch at the start has logged, so the next check sees the tap alone.
    set.changes->clear();

    Tap({-50, 0});  // T1
    // The old toggle reports off before the new one reports on.
    EXPECT_EQ(*set.changes, (std::vector<std::string>{"T0-", "T1+"}));
    EXPECT_TRUE(set.toggles[1]->isOn());
    EXPECT_FALSE(set.toggles[0]->isOn());
    EXPECT_FALSE(set.toggles[0]->graphic()->enabled());

    set.changes->clear();
    Tap({-50, 0});  // switching the last one off is refused
    EXPECT_TRUE(set.toggles[1]->isOn());
    EXPECT_TRUE(set.changes->empty());

    // The silent setter still obeys the group: T1 goes off to make room for T2, and neither of
    // them notifies.
    set.toggles[2]->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(set.changes->empty());
    EXPECT_FALSE(set.toggles[1]->isOn());
    EXPECT_EQ(set.group->ActiveToggles().size(), 1u);
}

TEST_F(UIInputControls, ToggleGroupWithSwitchOffAndToggleOnItsOwn) {
    ToggleSet set = MakeToggles(*canvas, 2, true);
    Frame();
    // With switching off allowed, the group does not pick a toggle at the start.
    EXPECT_FALSE(set.group->AnyTogglesOn());
    Tap({-200, 0});
    // The second tap on the same toggle turns it off again, which the group accepts here.
    Tap({-200, 0});
    EXPECT_EQ(*set.changes, (std::vector<std::string>{"T0+", "T0-"}));

    // Leaving the group also removes the toggle from the group's list, so both can be on from
    // here.
    set.toggles[1]->SetGroup(nullptr);
    set.toggles[0]->SetIsOn(true);
    set.toggles[1]->SetIsOn(true);
    EXPECT_TRUE(set.toggles[0]->isOn()) << "no longer in the same group";
    EXPECT_EQ(set.group->toggles().size(), 1u);

    set.toggles[1]->SetInteractable(false);
    // This is T1's centre, so the tap does reach the toggle and is ignored there.
    Tap({-50, 0});
    EXPECT_TRUE(set.toggles[1]->isOn()) << "a non-interactable toggle ignores clicks";
}

// ---------------------------------------------------------------- templates

TEST_F(UIInputControls, TemplatesNameTheControlsAndTheirFields) {
    RegisterUIInputComponents();
    RegisterUIInputComponents();  // twice is harmless
    for (const char* name :
         {"Engine.EventSystems.EventSystem", "Engine.EventSystems.StandaloneInputModule",
          "Engine.EventSystems.BaseInput", "Engine.EventSystems.EventTrigger", "Engine.UI.Button",
          "Engine.UI.Toggle", "Engine.UI.ToggleGroup", "Engine.UI.ScrollRect",
          "Engine.UI.LoopGridView", "Engine.UI.LoopGridViewItem"})
        EXPECT_NE(ComponentRegistry::Find(name), nullptr) << name;

    const char* text = R"({
        "name": "Tabs",
        "components": [{"type": "Engine.UI.ToggleGroup", "fields": {"allowSwitchOff": true}}],
        "children": [
            {"name": "A", "components": [{"type": "Engine.UI.Toggle", "fields": {
                "isOn": true, "group": {"ref": ""}, "interactable": false,
                "transition": "None", "pressedColor": "#FF0000"}}]},
            {"name": "B", "components": [{"type": "Engine.UI.Button", "fields": {}}]}
        ]})";
    std::string error;
    // A null result means the text was rejected; the reason is then in the error string and is
    // printed by the assertion.
    auto prefab = Prefab::Parse(text, "Test/Tabs", error);
    ASSERT_NE(prefab, nullptr) << error;
    auto tabs = prefab->Instantiate();
    ASSERT_NE(tabs, nullptr);
    auto toggle = tabs->transform().Find("A")->gameObject().GetComponent<Toggle>();
    ASSERT_NE(toggle, nullptr);
    // The toggle is on although it is not interactable: that flag stops clicks, not values set by
    // the template.
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(toggle->group(), tabs->GetComponent<ToggleGroup>().get());
    EXPECT_TRUE(tabs->GetComponent<ToggleGroup>()->allowSwitchOff());
    EXPECT_FALSE(toggle->interactable());
    EXPECT_EQ(toggle->transition(), Selectable::Transition::None);
    // Six hex digits carry no alpha, and the colour comes out opaque.
    EXPECT_EQ(toggle->colors().pressedColor, Color(1, 0, 0, 1));
    // No frame has run since the template was instantiated, so the toggle has to be in its group
    // by the time the call returns.
    EXPECT_EQ(tabs->GetComponent<ToggleGroup>()->ActiveToggles().size(), 1u);
}

}  // namespace
