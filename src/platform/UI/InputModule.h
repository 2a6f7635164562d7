#pragma once
/// Input modules turn the frame's pointer samples into UI events for their event system (on the
/// same object). BaseInput is where a module reads input; derive from it to feed a module
/// something else than the engine's Input.
///
/// StandaloneInputModule routes, per pointer (the mouse buttons share the mouse position; each
/// touch is tracked on its own):
///   - enter/exit to the objects from the topmost hit up its parents as the hovered object
///     changes (the mouse hovers; a touch enters at its press and exits at its release);
///   - a press to the first object up from the hit that handles pointer down (or, without one,
///     click), and potential-drag to the first drag handler up from the hit;
///   - once the pointer moved pixelDragThreshold pixels (or at once without useDragThreshold),
///     begin-drag and then drag at each move to that drag handler; a drag taken by another
///     object than the press ends the press (pointer up, no click);
///   - a release: pointer up to the press object, click when released over the click handler
///     found at the press and still eligible, else drop on the object under the pointer after a
///     drag; then end-drag. A Cancel sample releases without click or drop;
///   - a wheel turn to the first scroll handler up from the hit under the mouse.
/// A handler may destroy or disable anything, the module and its event system included.

#include <map>
#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/UI/Input.h"
#include "platform/UI/PointerEventData.h"

namespace Engine::EventSystems {

class EventSystem;

class BaseInput : public Component {
public:
    BaseInput() = default;
    /// This frame's pointer samples and wheel turns, in order.
    virtual const std::vector<InputEvent>& frameEvents() const { return Input::frameEvents(); }
    virtual Vector2 mousePosition() const { return Input::mousePosition(); }
    virtual bool GetMouseButton(int button) const { return Input::GetMouseButton(button); }
    virtual bool GetMouseButtonDown(int button) const { return Input::GetMouseButtonDown(button); }
    virtual bool GetMouseButtonUp(int button) const { return Input::GetMouseButtonUp(button); }
    virtual Vector2 mouseScrollDelta() const { return Input::mouseScrollDelta(); }
    virtual int touchCount() const { return Input::touchCount(); }
};

class BaseInputModule : public Component {
public:
    BaseInputModule() = default;

    /// Handles this frame's input.
    virtual void Process() = 0;
    virtual bool IsPointerOverGameObject(int pointerId) const = 0;

    /// The event system on this object, or null.
    EventSystem* eventSystem() const;
    /// The enabled BaseInput on this object, or null (the engine's Input is read then).
    BaseInput* input() const;

protected:
    /// The first hit with an object, or an empty result.
    static UI::RaycastResult FindFirstRaycast(const std::vector<UI::RaycastResult>& results);
    /// The nearest object that is `a` or above it and also `b` or above it, or null.
    static std::shared_ptr<GameObject> FindCommonRoot(GameObject* a, GameObject* b);
    /// Sends exit to what the pointer left and enter to what it entered (see above).
    void HandlePointerExitAndEnter(PointerEventData& data,
                                   const std::shared_ptr<GameObject>& newEnterTarget);
    /// False once a handler destroyed or disabled this module: stop routing then.
    bool Alive() const { return !IsDestroyed() && isActiveAndEnabled(); }
};

class StandaloneInputModule : public BaseInputModule {
public:
    StandaloneInputModule() = default;

    void Process() override;
    bool IsPointerOverGameObject(int pointerId) const override;

    /// The data of a tracked pointer (the mouse buttons once the mouse was seen), or null.
    const PointerEventData* GetPointerData(int pointerId) const;

protected:
    /// Releases every pointer (pointer up and end-drag, no click) and sends the exits.
    void OnDisable() override;

private:
    using DataPtr = std::shared_ptr<PointerEventData>;

    void ProcessEvent(const InputEvent& e);
    void ProcessMouse(const PointerSample& s);
    void ProcessTouch(const PointerSample& s);
    void ProcessScroll(Vector2 delta);
    /// Raycasts at the data's position and stores the first hit; the hit object or null.
    std::shared_ptr<GameObject> Raycast(PointerEventData& data);
    void ProcessPress(PointerEventData& data, const Ref<GameObject>& hit);
    void ProcessRelease(PointerEventData& data, const Ref<GameObject>& hit, bool completed);
    void ProcessDrag(PointerEventData& data);
    DataPtr& MouseData(int button);

    std::map<int, DataPtr> pointers_;
    bool mouseHeld_[3] = {};
    bool mouseSeen_ = false;
    std::vector<UI::RaycastResult> raycastBuffer_;
};

}  // namespace Engine::EventSystems
