/*
 * Turns the frame's pointer and wheel events into calls on the handlers of the objects under the
 * pointer. Process copies the queue and ProcessEvent sorts each entry to the mouse, touch or
 * scroll path. Mouse and touch update the pointer's stored data, raycast, send exits and enters,
 * then run drag, press or release on that data. The press, click and drag objects found by a press
 * stay in the data and decide what later moves and the release do. Since a handler may disable or
 * destroy the module, Alive() is tested between steps.
 */
#include "platform/UI/InputModule.h"

#include <algorithm>

#include "platform/Time.h"
#include "platform/UI/EventSystem.h"
#include "platform/UI/ExecuteEvents.h"

namespace Engine::EventSystems {

namespace {

// Presses of the same object closer than this count as one multi-click.
constexpr double kMultiClickSeconds = 0.3;

// Turns a raw pointer into an owning one, so the object cannot be freed while its own handler
// runs. Null and destroyed objects give null, which callers take as nobody to call.
std::shared_ptr<GameObject> Lock(GameObject* go) {
    return go && !go->IsDestroyed() ? go->self() : nullptr;
}

GameObject* ParentOf(GameObject& go) {
    return ExecuteEvents::detail::ParentOf(go);
}

/// `from` and its parents up to (not including) `stop`, kept alive for the walk.
std::vector<std::shared_ptr<GameObject>> ChainUpTo(GameObject* from, const GameObject* stop) {
    // The whole chain is collected before any handler runs, so a handler that re-parents objects
    // cannot change which ones are visited. With a null `stop` the walk goes up to the topmost
    // object.
    std::vector<std::shared_ptr<GameObject>> chain;
    for (GameObject* go = from; go && go != stop && !go->IsDestroyed(); go = ParentOf(*go))
        chain.push_back(go->self());
    return chain;
}

bool ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useThreshold) {
    if (!useThreshold) return true;
    // Squared lengths spare a square root. With threshold 10, a move of (6, 8) gives 36 + 64 = 100
    // and starts the drag; (6, 7) gives 85 and does not.
    return (pressPos - currentPos).sqrMagnitude() >= threshold * threshold;
}

InputButton ButtonOf(int mouseButton) {
    return mouseButton == 1   ? InputButton::Right
           : mouseButton == 2 ? InputButton::Middle
                              : InputButton::Left;
}

}  // namespace

// ---------------------------------------------------------------- BaseInputModule

EventSystem* BaseInputModule::eventSystem() const {
    return GetComponent<EventSystem>().get();
}

BaseInput* BaseInputModule::input() const {
    // Asked every frame: walk the components in place instead of collecting them.
    for (const auto& c : gameObject().components())
        if (auto* i = dynamic_cast<BaseInput*>(c.get()); i && !i->IsDestroyed() && i->enabled())
            return i;
    return nullptr;
}

UI::RaycastResult BaseInputModule::FindFirstRaycast(const std::vector<UI::RaycastResult>& results) {
    for (const auto& r : results)
        if (r.gameObject) return r;
    return UI::RaycastResult{};
}

std::shared_ptr<GameObject> BaseInputModule::FindCommonRoot(GameObject* a, GameObject* b) {
    if (!a || !b) return nullptr;
    // Tests the ancestors of `a`, nearest first, against those of `b`, so the first match is the
    // deepest shared one. For a button and a label in one panel it is the panel; when `a` itself
    // lies above `b` it is `a`.
    for (GameObject* x = a; x && !x->IsDestroyed(); x = ParentOf(*x))
        for (GameObject* y = b; y && !y->IsDestroyed(); y = ParentOf(*y))
            if (x == y) return x->self();
    return nullptr;
}

void BaseInputModule::HandlePointerExitAndEnter(PointerEventData& data,
                                                const std::shared_ptr<GameObject>& newTarget) {
    auto target = newTarget && !newTarget->IsDestroyed() ? newTarget : nullptr;
    auto& hovered = data.hoveredHandles();
    // Without a new target, or without a known object to leave from, there are no two paths to
    // compare, so the whole hover list gets its exit.
    if (!target || !data.pointerEnter()) {
        // The list is emptied before the handlers run, so an exit handler that disables the module
        // does not cause the same exits again from OnDisable.
        auto leaving = std::move(hovered);
        hovered.clear();
        for (const auto& h : leaving) {
            if (auto go = h.Get())
                ExecuteEvents::Execute<IPointerExitHandler>(*go, data,
                                                            ExecuteEvents::pointerExitHandler);
            if (!Alive()) return;
        }
        if (!target) {
            data.SetPointerEnter(nullptr);
            return;
        }
    }
    if (data.pointerEnter() == target.get()) return;

    // Objects above both the old and the new target stay hovered and hear nothing: going from
    // Panel/A to Panel/B exits A and enters B, while Panel gets no call.
    auto common = FindCommonRoot(data.pointerEnter(), target.get());
    for (const auto& go : ChainUpTo(data.pointerEnter(), common.get())) {
        ExecuteEvents::Execute<IPointerExitHandler>(*go, data, ExecuteEvents::pointerExitHandler);
        std::erase_if(hovered,
                      [&go](const Ref<GameObject>& h) { return h == Ref<GameObject>(go); });
        if (!Alive()) return;
    }
    // Set before the enter calls, so a handler that asks for the entered object gets the new one.
    data.SetPointerEnter(target.get());
    // Deepest first, so that leaving later exits from the inside out.
    std::ptrdiff_t at = 0;
    for (const auto& go : ChainUpTo(target.get(), common.get())) {
        if (go->IsDestroyed()) continue;
        // New entries go in front of the shared ancestors still listed: entering Icon inside
        // Button under a hovered Panel turns [Panel] into [Icon, Button, Panel]. The index is
        // capped because a handler may have shortened the list.
        hovered.insert(hovered.begin() + std::min(at++, std::ssize(hovered)), go);
        ExecuteEvents::Execute<IPointerEnterHandler>(*go, data, ExecuteEvents::pointerEnterHandler);
        if (!Alive()) return;
    }
}

// ---------------------------------------------------------------- StandaloneInputModule

const PointerEventData* StandaloneInputModule::GetPointerData(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : it->second.get();
}

bool StandaloneInputModule::IsPointerOverGameObject(int pointerId) const {
    const auto* data = GetPointerData(pointerId);
    // For the mouse, ask with id -1: ProcessMouse tracks enter and exit on the left button's data
    // alone.
    return data && data->pointerEnter() != nullptr;
}

StandaloneInputModule::DataPtr& StandaloneInputModule::MouseData(int button) {
    // Buttons 0, 1 and 2 get the ids -1, -2 and -3, which cannot collide with touches, as those
    // start at 0. The data stays until OnDisable, so a click count can carry over to the next
    // press.
    auto& slot = pointers_[-button - 1];
    if (!slot) {
        slot = std::make_shared<PointerEventData>(eventSystem());
        slot->SetPointerId(-button - 1);
        slot->SetButton(ButtonOf(button));
    }
    return slot;
}

void StandaloneInputModule::Process() {
    if (!Alive() || !eventSystem()) return;
    auto* source = input();
    // A copy: a handler may push samples, or destroy the source.
    const std::vector<InputEvent> events = source ? source->frameEvents() : Input::frameEvents();
    for (const auto& e : events) {
        if (!Alive()) return;
        ProcessEvent(e);
    }
}

void StandaloneInputModule::ProcessEvent(const InputEvent& e) {
    if (e.kind == InputEvent::Kind::Scroll) {
        ProcessScroll(e.scrollDelta);
        return;
    }
    if (e.sample.pointerId < 0) {
        // Ids below -3 match no button; passed on, they would index past the three mouse slots.
        if (e.sample.pointerId >= -3) ProcessMouse(e.sample);
    } else {
        ProcessTouch(e.sample);
    }
}

std::shared_ptr<GameObject> StandaloneInputModule::Raycast(PointerEventData& data) {
    // The buffer is a member so that its memory is reused from one raycast to the next.
    raycastBuffer_.clear();
    if (auto* system = eventSystem()) system->RaycastAll(data, raycastBuffer_);
    UI::RaycastResult first = FindFirstRaycast(raycastBuffer_);
    raycastBuffer_.clear();
    data.SetPointerCurrentRaycast(first);
    return first.gameObject.Get();
}

void StandaloneInputModule::ProcessMouse(const PointerSample& s) {
    const int button = -s.pointerId - 1;
    // Copies of the shared pointers, since a handler that disables the module empties the map
    // while these are still in use.
    DataPtr mouse[3] = {MouseData(0), MouseData(1), MouseData(2)};
    for (auto& d : mouse) {
        // The first sample after a start or an OnDisable has no earlier position to compare with,
        // so it counts as no movement.
        d->SetDelta(mouseSeen_ ? s.position - d->position() : Vector2{});
        d->SetPosition(s.position);
    }
    mouseSeen_ = true;
    auto hitObject = Raycast(*mouse[0]);
    const auto hitResult = mouse[0]->pointerCurrentRaycast();
    for (int i = 1; i < 3; ++i) mouse[i]->SetPointerCurrentRaycast(hitResult);
    Ref<GameObject> hit = hitObject;

    HandlePointerExitAndEnter(*mouse[0], hitObject);
    // Only the Ref is kept from here; later steps ask it again after handlers have run instead of
    // relying on the pointer found before.
    hitObject.reset();
    for (int i = 0; i < 3; ++i) {
        if (!Alive()) return;
        // Drags come before the press or release of the same sample, so a release at a new
        // position first delivers its last move.
        if (mouseHeld_[i]) ProcessDrag(*mouse[i]);
    }
    if (!Alive()) return;
    // A second Down of a held button, and an Up or Cancel of one not held, change nothing beyond
    // position, hover and drag.
    if (s.phase == PointerSample::Phase::Down && !mouseHeld_[button]) {
        // Set before the handlers run; set afterwards, it would undo the reset OnDisable makes
        // when a handler disables the module.
        mouseHeld_[button] = true;
        ProcessPress(*mouse[button], hit);
    } else if (s.phase != PointerSample::Phase::Down && s.phase != PointerSample::Phase::Move &&
               mouseHeld_[button]) {
        mouseHeld_[button] = false;
        ProcessRelease(*mouse[button], hit, s.phase == PointerSample::Phase::Up);
    }
}

void StandaloneInputModule::ProcessTouch(const PointerSample& s) {
    auto it = pointers_.find(s.pointerId);
    if (s.phase == PointerSample::Phase::Down) {
        if (it != pointers_.end()) {
            // A second press of a touch we still hold: the first one was lost.
            PointerSample cancel = s;
            cancel.phase = PointerSample::Phase::Cancel;
            ProcessTouch(cancel);
            if (!Alive()) return;
        }
        auto data = std::make_shared<PointerEventData>(eventSystem());
        data->SetPointerId(s.pointerId);
        data->SetPosition(s.position);
        // Stored before any handler runs, so that OnDisable finds this touch and can release it.
        pointers_[s.pointerId] = data;
        auto hitObject = Raycast(*data);
        Ref<GameObject> hit = hitObject;
        HandlePointerExitAndEnter(*data, hitObject);
        hitObject.reset();
        if (!Alive()) return;
        ProcessPress(*data, hit);
        return;
    }
    // Moves and releases of a touch that is not tracked, for example because OnDisable already
    // released it, are ignored.
    if (it == pointers_.end()) return;
    DataPtr data = it->second;
    data->SetDelta(s.position - data->position());
    data->SetPosition(s.position);
    auto hitObject = Raycast(*data);
    Ref<GameObject> hit = hitObject;
    HandlePointerExitAndEnter(*data, hitObject);
    hitObject.reset();
    if (!Alive()) return;
    ProcessDrag(*data);
    if (s.phase == PointerSample::Phase::Move || !Alive()) return;
    ProcessRelease(*data, hit, s.phase == PointerSample::Phase::Up);
    if (!Alive()) return;
    // A lifted finger hovers over nothing, so what it had entered gets its exit.
    HandlePointerExitAndEnter(*data, nullptr);
    // Erased only while the entry is still this very data, since the map may have changed during
    // the handlers.
    if (auto again = pointers_.find(s.pointerId); again != pointers_.end() && again->second == data)
        pointers_.erase(again);
}

void StandaloneInputModule::ProcessScroll(Vector2 delta) {
    DataPtr data = MouseData(0);
    // A wheel turn is no movement. The wheel delta is cleared again at the end so that later mouse
    // events do not carry it.
    data->SetDelta({});
    data->SetScrollDelta(delta);
    auto hit = Raycast(*data);
    if (hit)
        ExecuteEvents::ExecuteHierarchy<IScrollHandler>(*hit, *data, ExecuteEvents::scrollHandler);
    data->SetScrollDelta({});
}

void StandaloneInputModule::ProcessPress(PointerEventData& data, const Ref<GameObject>& hitRef) {
    data.SetEligibleForClick(true);
    data.SetDelta({});
    data.SetDragging(false);
    data.SetUseDragThreshold(true);
    data.SetPressPosition(data.position());
    data.SetPointerPressRaycast(data.pointerCurrentRaycast());

    auto hit = hitRef.Get();
    if (auto* system = eventSystem()) {
        // The nearest select handler above the hit is compared with the current selection, so
        // pressing a part of the selected object keeps it selected. Deselecting comes before
        // pointer down, so an object that selects itself there stays selected.
        GameObject* selectable = ExecuteEvents::GetEventHandler<ISelectHandler>(hit.get());
        if (selectable != system->currentSelectedGameObject())
            system->SetSelectedGameObject(nullptr, data);
        if (!Alive()) return;
    }

    hit = hitRef.Get();
    std::shared_ptr<GameObject> pressed;
    if (hit)
        pressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(
            *hit, data, ExecuteEvents::pointerDownHandler);
    if (!Alive()) return;
    hit = hitRef.Get();
    // When nobody takes pointer down, or the taker is destroyed by then, the nearest click handler
    // becomes the pressed object.
    if (!pressed || pressed->IsDestroyed())
        pressed = Lock(ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit.get()));

    const double now = Time::unscaledTime();
    // Measured from press to press: presses of one object at 1.00, 1.20 and 1.60 seconds count 1,
    // 2 and 1 again, as 0.40 is not below 0.3. The old click time is needed here, so it is
    // overwritten only afterwards.
    if (pressed && pressed.get() == data.lastPress())
        data.SetClickCount(now - data.clickTime() < kMultiClickSeconds ? data.clickCount() + 1 : 1);
    else
        data.SetClickCount(1);
    data.SetPointerPress(pressed.get());
    data.SetRawPointerPress(hit.get());
    data.SetClickTime(now);
    data.SetPointerClick(ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit.get()));

    auto drag = Lock(ExecuteEvents::GetEventHandler<IDragHandler>(hit.get()));
    data.SetPointerDrag(drag.get());
    if (drag)
        ExecuteEvents::Execute<IInitializePotentialDragHandler>(
            *drag, data, ExecuteEvents::initializePotentialDrag);
}

void StandaloneInputModule::ProcessRelease(PointerEventData& data, const Ref<GameObject>& hitRef,
                                           bool completed) {
    if (auto press = Lock(data.pointerPress()))
        ExecuteEvents::Execute<IPointerUpHandler>(*press, data, ExecuteEvents::pointerUpHandler);
    if (!Alive()) return;

    auto hit = hitRef.Get();
    auto click = Lock(data.pointerClick());
    // Looking the handler up again from the release position lets a press on a button's icon and a
    // release on its label count as one click.
    const bool clicked =
        completed && click && data.eligibleForClick() &&
        ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit.get()) == click.get();
    if (clicked) {
        ExecuteEvents::Execute<IPointerClickHandler>(*click, data,
                                                     ExecuteEvents::pointerClickHandler);
    } else if (completed && hit && data.pointerDrag() && data.dragging()) {
        ExecuteEvents::ExecuteHierarchy<IDropHandler>(*hit, data, ExecuteEvents::dropHandler);
    }
    if (!Alive()) return;

    // Cleared before end-drag goes out, so a handler that disables the module there does not make
    // OnDisable send end-drag a second time.
    data.SetEligibleForClick(false);
    data.SetPointerPress(nullptr);
    data.SetRawPointerPress(nullptr);
    data.SetPointerClick(nullptr);
    auto drag = Lock(data.pointerDrag());
    const bool wasDragging = data.dragging();
    data.SetDragging(false);
    data.SetPointerDrag(nullptr);
    if (drag && wasDragging)
        ExecuteEvents::Execute<IEndDragHandler>(*drag, data, ExecuteEvents::endDragHandler);
}

void StandaloneInputModule::ProcessDrag(PointerEventData& data) {
    if (!data.IsPointerMoving()) return;
    auto drag = Lock(data.pointerDrag());
    if (!drag) return;
    if (!data.dragging()) {
        auto* system = eventSystem();
        const float threshold = system ? static_cast<float>(system->pixelDragThreshold()) : 10.0f;
        if (!ShouldStartDrag(data.pressPosition(), data.position(), threshold,
                             data.useDragThreshold()))
            return;
        ExecuteEvents::Execute<IBeginDragHandler>(*drag, data, ExecuteEvents::beginDragHandler);
        if (!Alive()) return;
        // Raised only after begin-drag has returned, so that handler still sees dragging() as
        // false.
        data.SetDragging(true);
    }
    auto press = Lock(data.pointerPress());
    // Typical for a button inside a scroll view: the button has the press and the scroll view
    // takes the drag, so a release over the button no longer clicks.
    if (press && press != drag) {
        ExecuteEvents::Execute<IPointerUpHandler>(*press, data, ExecuteEvents::pointerUpHandler);
        if (!Alive()) return;
        data.SetEligibleForClick(false);
        data.SetPointerPress(nullptr);
        data.SetRawPointerPress(nullptr);
    }
    // Read again from the data, because the handlers above may have changed the drag object.
    if (auto current = Lock(data.pointerDrag()))
        ExecuteEvents::Execute<IDragHandler>(*current, data, ExecuteEvents::dragHandler);
}

void StandaloneInputModule::OnDisable() {
    // Emptied before any handler runs, so code called from here finds no tracked pointers. The
    // clear() is needed because a moved-from map has unspecified contents.
    auto pointers = std::move(pointers_);
    pointers_.clear();
    std::fill(std::begin(mouseHeld_), std::end(mouseHeld_), false);
    mouseSeen_ = false;
    for (auto& [id, data] : pointers) {
        if (auto press = Lock(data->pointerPress()))
            ExecuteEvents::Execute<IPointerUpHandler>(*press, *data,
                                                      ExecuteEvents::pointerUpHandler);
        auto drag = Lock(data->pointerDrag());
        if (drag && data->dragging())
            ExecuteEvents::Execute<IEndDragHandler>(*drag, *data, ExecuteEvents::endDragHandler);
        data->SetPointerPress(nullptr);
        data->SetPointerDrag(nullptr);
        data->SetDragging(false);
        data->SetEligibleForClick(false);
        // The hover list is taken out and the enter object reset first, so exit handlers see a
        // pointer that is over nothing.
        auto hovered = std::move(data->hoveredHandles());
        data->hoveredHandles().clear();
        data->SetPointerEnter(nullptr);
        for (const auto& h : hovered)
            if (auto go = h.Get())
                ExecuteEvents::Execute<IPointerExitHandler>(*go, *data,
                                                            ExecuteEvents::pointerExitHandler);
    }
}

}  // namespace Engine::EventSystems
