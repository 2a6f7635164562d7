/*
 * Lets a test act as the user: Push() turns a world position into screen pixels and queues it, and
 * Frame() steps the runtime by a sixtieth of a second so that the event system can deliver it.
 * Objects carrying a recorder write what reaches them into a log, which the test compares with the
 * expected order. The fixture ties these together by owning the clock, the runtime and the event
 * system object.
 */
#pragma once
// Shared set-up for the UI input tests: an event system, overlay canvases at scale 1 (world
// units are pixels from the screen centre), boxes with images, and pointer helpers.

#include <memory>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Runtime.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/EventInterfaces.h"
#include "platform/UI/EventSystem.h"
#include "platform/UI/GraphicRaycaster.h"
#include "platform/UI/Image.h"
#include "platform/UI/Input.h"
#include "platform/UI/InputModule.h"
#include "platform/UI/PointerEventData.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/Screen.h"
#include "support/TestSupport.h"

namespace UIInputTestSupport {

using Engine::GameObject;
using Engine::Vector2;
using Phase = Engine::PointerSample::Phase;

/// Writes "<event>:<object>" into a shared log for every pointer event it receives.
class Recorder : public Engine::Component,
                 public Engine::EventSystems::IPointerEnterHandler,
                 public Engine::EventSystems::IPointerExitHandler,
                 public Engine::EventSystems::IPointerDownHandler,
                 public Engine::EventSystems::IPointerUpHandler,
                 public Engine::EventSystems::IPointerClickHandler {
public:
    // A recorder starts with a log of its own. Point several at one vector to see their events
    // interleaved in order of arrival.
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();

    void OnPointerEnter(Engine::EventSystems::PointerEventData&) override { Add("enter"); }
    void OnPointerExit(Engine::EventSystems::PointerEventData&) override { Add("exit"); }
    void OnPointerDown(Engine::EventSystems::PointerEventData&) override { Add("down"); }
    void OnPointerUp(Engine::EventSystems::PointerEventData&) override { Add("up"); }
    void OnPointerClick(Engine::EventSystems::PointerEventData&) override { Add("click"); }

protected:
    void Add(const std::string& what) { log->push_back(what + ":" + gameObject().name()); }
};

/// A recorder that also takes drags and wheel turns.
class DragRecorder : public Recorder,
                     public Engine::EventSystems::IInitializePotentialDragHandler,
                     public Engine::EventSystems::IBeginDragHandler,
                     public Engine::EventSystems::IDragHandler,
                     public Engine::EventSystems::IEndDragHandler,
                     public Engine::EventSystems::IScrollHandler {
public:
    // Read when the potential-drag call arrives, so a test has to set it before the press.
    bool useThreshold = true;
    void OnInitializePotentialDrag(Engine::EventSystems::PointerEventData& d) override {
        d.SetUseDragThreshold(useThreshold);
        Add("potential");
    }
    void OnBeginDrag(Engine::EventSystems::PointerEventData&) override { Add("begin"); }
    void OnDrag(Engine::EventSystems::PointerEventData&) override { Add("drag"); }
    void OnEndDrag(Engine::EventSystems::PointerEventData&) override { Add("end"); }
    void OnScroll(Engine::EventSystems::PointerEventData& d) override {
        // The log entry holds just the event and object names, so the amount is kept here; a later
        // turn overwrites it.
        lastScroll = d.scrollDelta();
        Add("scroll");
    }
    Vector2 lastScroll;
};

inline std::shared_ptr<GameObject> MakeCanvas(const std::string& name, int sortingOrder = 0) {
    auto go = GameObject::Create(name);
    go->AddComponent<Engine::UI::Canvas>()->SetSortingOrder(sortingOrder);
    // Pointer hits on the canvas's graphics are found through the raycaster, so a canvas without
    // one would leave its boxes unreachable.
    go->AddComponent<Engine::UI::GraphicRaycaster>();
    return go;
}

/// A box centred at `centre` (world units) under `parent`; with an image unless told not.
inline std::shared_ptr<GameObject> MakeBox(GameObject& parent, const std::string& name,
                                           Vector2 centre, Vector2 size, bool image = true) {
    auto go = GameObject::Create(name, &parent.transform());
    auto& rect = Engine::RectTransform::Ensure(*go);
    rect.SetSizeDelta(size);
    // Anchored positions are relative to the parent, so the centre matches world units as long as
    // the parent itself is centred on the screen.
    rect.SetAnchoredPosition(centre);
    if (image) go->AddComponent<Engine::UI::Image>();
    return go;
}

class UIInputTest : public TestSupport::QuietLogTest {
protected:
    // Must stay declared above the runtime, which is initialised from it. With a manual clock,
    // time moves by the steps a test makes and not by how long it runs.
    std::shared_ptr<Engine::ManualClock> clock = std::make_shared<Engine::ManualClock>();
    Engine::Runtime rt{clock};
    std::shared_ptr<GameObject> eventSystemObject;

    // Fixtures that override this call it first, as their own set-up may step frames and needs the
    // screen size and event system in place.
    void SetUp() override {
        QuietLogTest::SetUp();
        // Half of this size is the offset written into Screen() below, so the two must change
        // together. The qualifier is needed because plain Screen means that function inside the
        // class.
        Engine::Screen::SetSize(720, 1280);
        eventSystemObject = GameObject::Create("EventSystem");
        eventSystemObject->AddComponent<Engine::EventSystems::EventSystem>();
        eventSystemObject->AddComponent<Engine::EventSystems::StandaloneInputModule>();
    }

    // Valid once SetUp() has run; before that the object pointer is null.
    Engine::EventSystems::EventSystem& system() {
        return *eventSystemObject->GetComponent<Engine::EventSystems::EventSystem>();
    }

    /// The screen point of a world point on a scale-1 overlay canvas.
    static Vector2 Screen(Vector2 world) { return world + Vector2{360, 640}; }

    // Nothing is delivered until the next Frame(). The id tells pointers apart, so a press, its
    // moves and its release must share one. World (0, -150), for example, is queued as pixel (360,
    // 490).
    static void Push(Phase phase, Vector2 world, int id = -1) {
        Engine::Input::PushPointer({id, phase, Screen(world)});
    }
    void Frame() { rt.Step(1.0 / 60.0); }
    // Press and release arrive in the same frame, the shortest tap there can be, so both must be
    // handled within one step.
    void Tap(Vector2 world, int id = -1) {
        Push(Phase::Down, world, id);
        Push(Phase::Up, world, id);
        Frame();
    }
};

}  // namespace UIInputTestSupport
