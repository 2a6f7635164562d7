/*
 * Follows pointer input from the queue to the objects that handle it: the input state of a frame,
 * enter, exit, press, click, drag and scroll events, the choice between overlapping canvases, and
 * the event system's own state. Recorder components append one line per event to a log shared by
 * the fixture, so a test can compare the exact order across several objects. Input is only queued
 * by a push; a frame then works through it in order, and several events may fall into one frame.
 * Handlers that destroy their own object or throw are covered too.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "UIInputTestSupport.h"
#include "platform/SceneManager.h"
#include "platform/UI/Button.h"
#include "platform/UI/CanvasGroup.h"
#include "platform/UI/EventTrigger.h"
#include "platform/UI/ExecuteEvents.h"

using namespace Engine;
using namespace Engine::EventSystems;
using namespace UIInputTestSupport;
using Log = std::vector<std::string>;

namespace {

class UIInputRouting : public UIInputTest {
protected:
    std::shared_ptr<GameObject> canvas = MakeCanvas("Canvas");
    // One log for all recorders, so events of different objects appear in the order they were
    // sent.
    std::shared_ptr<Log> events = std::make_shared<Log>();

    template <class R = Recorder>
    std::shared_ptr<R> Record(GameObject& go) {
        // The recorder type needs a public log pointer. It must be set before the next frame, when
        // the first events can arrive.
        auto r = go.AddComponent<R>();
        r->log = events;
        return r;
    }
    // Makes a button that counts its clicks. The counter is captured by reference, so it has to
    // live for as long as the button can be clicked.
    std::shared_ptr<UI::Button> MakeButton(GameObject& parent, const std::string& name,
                                           Vector2 centre, int& clicks) {
        auto go = MakeBox(parent, name, centre, {100, 100});
        auto button = go->AddComponent<UI::Button>();
        button->onClick().AddListener([&clicks] { ++clicks; });
        return button;
    }
};

// ---------------------------------------------------------------- input state

TEST_F(UIInputRouting, MouseStateFollowsTheFrameQueue) {
    Push(Phase::Down, {10, 20});
    EXPECT_FALSE(Input::GetMouseButton(0));  // nothing is taken before the frame
    Frame();
    // The down state lasts for the one frame that took the press, while the held state stays until
    // the release. The next frame checks the difference.
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), Screen({10, 20}));
    Frame();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    Push(Phase::Up, {10, 20});
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));

    // A touch stands in for the left button; a second touch does not.
    Push(Phase::Down, {0, 0}, 0);
    Push(Phase::Down, {50, 50}, 1);
    Push(Phase::Move, {5, 5}, 0);
    Frame();
    EXPECT_EQ(Input::touchCount(), 2);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    // The position follows touch 0, which moved last to (5, 5), and not the second touch at (50,
    // 50).
    EXPECT_EQ(Input::mousePosition(), Screen({5, 5}));
    Push(Phase::Up, {50, 50}, 1);
    Frame();
    // Lifting the second touch leaves the button held, as touch 0 is still down.
    EXPECT_TRUE(Input::GetMouseButton(0));
    // A cancelled touch ends the press like a release does: the button reads as up and the touch
    // is no longer counted.
    Push(Phase::Cancel, {5, 5}, 0);
    Input::PushScroll({0, 2});
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 2));
    // An index without a button reads as not pressed.
    EXPECT_FALSE(Input::GetMouseButton(7));
}

// ---------------------------------------------------------------- press, release, click

TEST_F(UIInputRouting, ClickNeedsTheReleaseOverThePressedObject) {
    auto box = MakeBox(*canvas, "Box", {0, 0}, {100, 100});
    Record(*box);
    Frame();

    Push(Phase::Down, {10, 10});
    Frame();
    // The pointer never moved onto the box before the press, so the enter event is produced by the
    // press itself and comes first.
    EXPECT_EQ(*events, (Log{"enter:Box", "down:Box"}));
    // A different point of the same box still counts as the same target, so this is a click, and
    // it follows the up event.
    Push(Phase::Up, {-10, -10});
    Frame();
    EXPECT_EQ(*events, (Log{"enter:Box", "down:Box", "up:Box", "click:Box"}));

    events->clear();
    Push(Phase::Down, {0, 0});
    Push(Phase::Move, {300, 0});
    Push(Phase::Up, {300, 0});
    Frame();
    // The three events share a frame and are still handled one by one. There is no enter, as the
    // pointer was over the box already. The up event goes to the object that was pressed, although
    // the pointer has left it.
    EXPECT_EQ(*events, (Log{"down:Box", "exit:Box", "up:Box"})) << "released elsewhere: no click";

    events->clear();
    // Id 3 is a pointer of its own with its own hover state, so the box is entered anew.
    Push(Phase::Down, {0, 0}, 3);
    Push(Phase::Cancel, {0, 0}, 3);
    Frame();
    EXPECT_EQ(*events, (Log{"enter:Box", "down:Box", "up:Box", "exit:Box"})) << "cancel: no click";
}

TEST_F(UIInputRouting, ParentHandlesWhatItsChildGraphicIsHit) {
    auto parent = MakeBox(*canvas, "Parent", {0, 0}, {300, 300}, false);
    auto left = MakeBox(*parent, "Left", {-60, 0}, {100, 100});
    MakeBox(*parent, "Right", {60, 0}, {100, 100});
    // Only the parent can handle events. Left covers x from -110 to -10 and Right from 10 to 110,
    // so press and release hit different children.
    Record(*parent);
    Frame();

    Push(Phase::Down, {-60, 0});
    Push(Phase::Up, {60, 0});  // another child of the same handler
    Frame();
    // A click compares the handlers found upwards from the two hits, and both lead to Parent.
    // Comparing the hit children themselves would lose the click.
    EXPECT_EQ(*events, (Log{"enter:Parent", "down:Parent", "up:Parent", "click:Parent"}));
}

TEST_F(UIInputRouting, HoverEntersAndExitsUpToTheCommonParent) {
    auto parent = MakeBox(*canvas, "P", {0, 0}, {300, 300}, false);
    auto a = MakeBox(*parent, "A", {-60, 0}, {100, 100});
    auto b = MakeBox(*parent, "B", {60, 0}, {100, 100});
    Record(*parent);
    Record(*a);
    Record(*b);
    Frame();

    Push(Phase::Move, {-60, 0});
    Frame();
    // Enter events run from the object that was hit up to its parents.
    EXPECT_EQ(*events, (Log{"enter:A", "enter:P"}));
    events->clear();
    Push(Phase::Move, {60, 0});
    Frame();
    // P contains both boxes, so the pointer never left it: only the branches below the common
    // parent change.
    EXPECT_EQ(*events, (Log{"exit:A", "enter:B"}));
    EXPECT_TRUE(system().IsPointerOverGameObject());
    events->clear();
    // P reaches only 150 from the centre, so this point is outside everything.
    Push(Phase::Move, {300, 300});
    Frame();
    EXPECT_EQ(*events, (Log{"exit:B", "exit:P"}));
    EXPECT_FALSE(system().IsPointerOverGameObject());
}

// ---------------------------------------------------------------- drags

TEST_F(UIInputRouting, DragStartsAtTheThresholdAndTakesThePressAway) {
    struct Case {
        float move;
        bool useThreshold;
        bool drags;
    };
    // The threshold of 10 is inclusive: 9 stays a press and 10 starts a drag. A handler that opts
    // out of the threshold drags from the first move, here 1.
    const Case cases[] = {{9, true, false}, {10, true, true}, {1, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.move);
        auto area = MakeBox(*canvas, "Area", {0, 0}, {400, 400});
        auto drag = Record<DragRecorder>(*area);
        drag->useThreshold = c.useThreshold;
        int clicks = 0;
        // The button lies on top of the draggable area, so press and drag belong to different
        // objects: the button gets the press and the area, as its parent, the drag.
        MakeButton(*area, "Button", {0, 0}, clicks);
        Frame();
        events->clear();

        Push(Phase::Down, {0, 0});
        Push(Phase::Move, {0, c.move});
        Frame();
        if (!c.drags) {
            // The potential drag is announced at the press, before it is known whether a drag
            // follows.
            EXPECT_EQ(*events, (Log{"enter:Area", "potential:Area"}));
            Push(Phase::Up, {0, c.move});
            Frame();
            EXPECT_EQ(clicks, 1) << "a press that never dragged still clicks";
        } else {
            // The move that crosses the threshold gives both the begin and the first drag event.
            EXPECT_EQ(*events, (Log{"enter:Area", "potential:Area", "begin:Area", "drag:Area"}));
            // At 40 the pointer is still within the button's half size of 50, so the release would
            // have clicked if the drag had not cancelled the press.
            Push(Phase::Move, {0, 40});
            Push(Phase::Up, {0, 40});
            Frame();
            EXPECT_EQ(*events, (Log{"enter:Area", "potential:Area", "begin:Area", "drag:Area",
                                    "drag:Area", "end:Area"}));
            EXPECT_EQ(clicks, 0) << "the drag took the press away from the button";
        }
        // Removes the area before the next case adds its own at the same place, and before the
        // click counter that the button refers to goes out of scope.
        Destroy(area);
        Frame();
    }
}

TEST_F(UIInputRouting, ScrollGoesToTheFirstScrollHandlerUp) {
    auto area = MakeBox(*canvas, "Area", {0, 0}, {400, 400}, false);
    auto drag = Record<DragRecorder>(*area);
    MakeBox(*area, "Child", {0, 0}, {100, 100});
    Frame();
    Push(Phase::Move, {0, 0});
    Input::PushScroll({0, 3});
    Frame();
    ASSERT_FALSE(events->empty());
    // Child takes no scroll events, so the search goes up to Area. Only the last entry is compared
    // because hovering has logged an enter event before it.
    EXPECT_EQ(events->back(), "scroll:Area");
    EXPECT_EQ(drag->lastScroll, Vector2(0, 3));
}

TEST_F(UIInputRouting, TouchesAreTrackedIndependently) {
    int leftClicks = 0, rightClicks = 0;
    MakeButton(*canvas, "L", {-100, 0}, leftClicks);
    MakeButton(*canvas, "R", {100, 0}, rightClicks);
    Frame();

    Push(Phase::Down, {-100, 0}, 0);
    Push(Phase::Down, {100, 0}, 1);
    Frame();
    // Hover is kept per touch id, so both touches can be over an object at the same time.
    EXPECT_TRUE(system().IsPointerOverGameObject(0));
    EXPECT_TRUE(system().IsPointerOverGameObject(1));
    Push(Phase::Up, {100, 0}, 1);
    Frame();
    EXPECT_EQ(rightClicks, 1);
    EXPECT_EQ(leftClicks, 0);
    // A lifted touch is over nothing any more, while touch 0 goes on undisturbed.
    EXPECT_FALSE(system().IsPointerOverGameObject(1));
    // The move of 10 stays inside the button, and no drag handler takes the press away, so the
    // release still clicks.
    Push(Phase::Move, {-90, 0}, 0);
    Push(Phase::Up, {-90, 0}, 0);
    Frame();
    EXPECT_EQ(leftClicks, 1);
}

TEST_F(UIInputRouting, EventTriggerForwardsToCallbacksElsewhere) {
    auto area = MakeBox(*canvas, "PlayArea", {0, 0}, {400, 400});
    auto trigger = area->AddComponent<EventTrigger>();
    std::vector<std::string> seen;
    // Makes a callback that logs its label and the pointer's y. The trigger passes the base event
    // type, hence the cast. The callback returns nothing, which the fatal assertion inside it
    // requires.
    auto note = [&seen](const char* what) {
        return [&seen, what](BaseEventData& d) {
            auto* p = dynamic_cast<PointerEventData*>(&d);
            ASSERT_NE(p, nullptr);
            seen.push_back(std::string(what) + " " +
                           std::to_string(static_cast<int>(p->position().y)));
        };
    };
    trigger->AddListener(EventTriggerType::PointerDown, note("down"));
    trigger->AddListener(EventTriggerType::Drag, note("drag"));
    const int up = trigger->AddListener(EventTriggerType::PointerUp, note("up"));
    Frame();
    Push(Phase::Down, {0, 0});
    Push(Phase::Move, {0, 50});
    Push(Phase::Up, {0, 50});
    Frame();
    // Positions are screen pixels: the layout centre is at y = 640, and 50 units up gives 690.
    EXPECT_EQ(seen, (std::vector<std::string>{"down 640", "drag 690", "up 690"}));
    trigger->RemoveListener(EventTriggerType::PointerUp, up);
    Tap({0, 0});
    // A tap is a press and a release. With the up listener gone the press is the last entry;
    // otherwise it would be "up 640".
    EXPECT_EQ(seen.back(), "down 640");
}

// ---------------------------------------------------------------- what is on top

TEST_F(UIInputRouting, TopmostCanvasTakesTheClickUnlessItsGroupLetsItThrough) {
    auto upperCanvas = MakeCanvas("Upper", 10);
    int lower = 0, upper = 0;
    auto lowerButton = MakeButton(*canvas, "LowerButton", {0, 0}, lower);
    // The upper button covers x from -30 to 70 and the lower one from -50 to 50, so a tap at 10
    // lies on both and the canvas order has to decide.
    MakeButton(*upperCanvas, "UpperButton", {20, 0}, upper);
    Frame();

    Tap({10, 0});
    EXPECT_EQ(upper, 1);
    EXPECT_EQ(lower, 0);

    auto group = upperCanvas->AddComponent<UI::CanvasGroup>();
    // Without blocking, the upper canvas is skipped in the search and the button below is hit.
    group->SetBlocksRaycasts(false);
    Tap({10, 0});
    EXPECT_EQ(upper, 1);
    EXPECT_EQ(lower, 1);

    auto lowerGroup = canvas->AddComponent<UI::CanvasGroup>();
    // The upper canvas still lets taps through, so this one reaches the lower button and is
    // stopped there.
    lowerGroup->SetInteractable(false);
    Tap({10, 0});
    EXPECT_EQ(lower, 1) << "a non-interactable group stops onClick";
    EXPECT_FALSE(lowerButton->IsInteractable());
}

// ---------------------------------------------------------------- handlers that destroy

TEST_F(UIInputRouting, DestroyingInsideOnClickIsSafe) {
    enum class What { Button, Canvas, Scene };
    // The handler destroys more each time: its own button, the canvas around it, and finally the
    // whole scene.
    for (What what : {What::Button, What::Canvas, What::Scene}) {
        SCOPED_TRACE(static_cast<int>(what));
        if (what == What::Scene) {
            // The event system survives the scene; the button's scene goes away at once.
            DontDestroyOnLoad(*eventSystemObject);
        }
        auto ownCanvas = MakeCanvas("Own");
        int clicks = 0;
        auto button = MakeButton(*ownCanvas, "Button", {0, 0}, clicks);
        auto recorder = Record(button->gameObject());
        Ref<GameObject> buttonObject = button->gameObjectPtr();
        // A weak pointer, because the listener belongs to a button inside this canvas: an owning
        // one would form a circle that keeps the canvas alive.
        std::weak_ptr<GameObject> canvasObject = ownCanvas;
        button->onClick().AddListener([what, buttonObject, canvasObject] {
            if (what == What::Button) Destroy(buttonObject);
            if (what == What::Canvas) Destroy(std::shared_ptr<Object>(canvasObject.lock()));
            if (what == What::Scene)
                SceneManager::Instance().LoadScene("Next", LoadSceneMode::Single);
        });
        // Gives up the test's own pointers, so they cannot keep the objects alive while the click
        // is still being delivered.
        button.reset();
        recorder.reset();
        ownCanvas.reset();
        Frame();
        events->clear();

        Tap({0, 0});
        // The first tap may log events up to the moment of destruction. Further taps at the same
        // spot must not add to that number.
        const auto afterFirst = events->size();
        Tap({0, 0});
        Frame();
        Tap({0, 0});
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(events->size(), afterFirst) << "nothing reaches the destroyed button";
        EXPECT_FALSE(buttonObject);
        // Loading a scene in Single mode drops the scene that the fixture's canvas belonged to, so
        // it gets a new one.
        if (what == What::Scene) canvas = MakeCanvas("Canvas");
    }
}

TEST_F(UIInputRouting, AThrowingHandlerIsLoggedAndTheOthersStillRun) {
    auto box = MakeBox(*canvas, "Box", {0, 0}, {100, 100});
    int clicks = 0;
    auto button = box->AddComponent<UI::Button>();
    // The throwing listener is added first, so the count below shows that the exception ends only
    // that listener's call and not the ones after it.
    button->onClick().AddListener([] { throw std::runtime_error("listener failed"); });
    button->onClick().AddListener([&clicks] { ++clicks; });
    Record(*box);
    Frame();
    Tap({0, 0});
    EXPECT_EQ(clicks, 1);
    // The recorder on the same object is reached as well, after the button whose listener threw.
    EXPECT_EQ(events->back(), "click:Box");
    EXPECT_TRUE(log.Contains(LogType::Error, "listener failed"));
}

// ---------------------------------------------------------------- the event system

TEST_F(UIInputRouting, CurrentIsTheLatestEnabledOne) {
    auto* first = &system();
    EXPECT_EQ(EventSystem::current(), first);
    auto second = GameObject::Create("Second");
    auto* other = second->AddComponent<EventSystem>().get();
    EXPECT_EQ(EventSystem::current(), other);
    // Disabling the latest system hands the role back to the earlier one, and enabling it again
    // takes the role once more.
    second->SetActive(false);
    EXPECT_EQ(EventSystem::current(), first);
    second->SetActive(true);
    EXPECT_EQ(EventSystem::current(), other);
    Destroy(second);
    // The frame lets the destruction take effect before the current system is read.
    Frame();
    EXPECT_EQ(EventSystem::current(), first);
}

TEST_F(UIInputRouting, SelectionTellsTheOldAndTheNewObject) {
    auto a = MakeBox(*canvas, "A", {-100, 0}, {100, 100});
    auto b = MakeBox(*canvas, "B", {100, 0}, {100, 100});
    auto sa = a->AddComponent<UI::Button>();
    auto sb = b->AddComponent<UI::Button>();
    sa->Select();
    EXPECT_EQ(system().currentSelectedGameObject(), a.get());
    EXPECT_EQ(sa->currentSelectionState(), UI::Selectable::SelectionState::Selected);
    // Selecting B directly has to tell A as well, so that A leaves its selected state.
    system().SetSelectedGameObject(b.get());
    EXPECT_EQ(sa->currentSelectionState(), UI::Selectable::SelectionState::Normal);
    EXPECT_EQ(sb->currentSelectionState(), UI::Selectable::SelectionState::Selected);
    Tap({300, 300});  // a press elsewhere clears the selection
    EXPECT_EQ(system().currentSelectedGameObject(), nullptr);
}

TEST_F(UIInputRouting, ExecuteHierarchyFindsTheFirstHandlerUp) {
    auto parent = MakeBox(*canvas, "Parent", {0, 0}, {100, 100});
    auto child = MakeBox(*parent, "Child", {0, 0}, {50, 50});
    Record(*parent);
    // The event data is built by hand, so the calls below test the dispatch alone, without queue,
    // frame or hit test.
    PointerEventData data(&system());
    auto handled = ExecuteEvents::ExecuteHierarchy<IPointerClickHandler>(
        *child, data, ExecuteEvents::pointerClickHandler);
    // The result is the object that handled the event, here the parent, since the child has no
    // handler.
    EXPECT_EQ(handled.get(), parent.get());
    EXPECT_EQ(*events, (Log{"click:Parent"}));
    // Neither the child nor anything above it handles drags, so the search ends with null.
    EXPECT_EQ(ExecuteEvents::GetEventHandler<IDragHandler>(child.get()), nullptr);
    // A disabled component does not count as a handler, so nothing runs and the call reports
    // false.
    parent->GetComponent<Recorder>()->SetEnabled(false);
    EXPECT_FALSE(ExecuteEvents::Execute<IPointerClickHandler>(*parent, data,
                                                              ExecuteEvents::pointerClickHandler));
}

}  // namespace
