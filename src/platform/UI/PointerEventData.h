#pragma once
/// What a UI event handler is told. The event system keeps one PointerEventData per pointer for
/// as long as the pointer is tracked; the objects it names are held weakly and read as null once
/// destroyed, so a handler may destroy anything.

#include <memory>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/UI/GraphicRaycaster.h"

namespace Engine {
class Camera;
}

namespace Engine::EventSystems {

class EventSystem;

class BaseEventData {
public:
    explicit BaseEventData(EventSystem* eventSystem = nullptr);
    virtual ~BaseEventData() = default;

    /// A handler that consumed the event says so; later handlers may check.
    bool used() const { return used_; }
    void Use() { used_ = true; }
    void Reset() { used_ = false; }

    EventSystem* eventSystem() const;
    /// The event system's selected object, or null.
    GameObject* selectedObject() const;

private:
    Ref<EventSystem> eventSystem_;
    bool used_ = false;
};

enum class InputButton { Left, Right, Middle };

class PointerEventData : public BaseEventData {
public:
    explicit PointerEventData(EventSystem* eventSystem = nullptr) : BaseEventData(eventSystem) {}

    int pointerId() const { return pointerId_; }
    void SetPointerId(int v) { pointerId_ = v; }
    /// Screen pixels, bottom-left origin.
    Vector2 position() const { return position_; }
    void SetPosition(Vector2 v) { position_ = v; }
    /// Movement since the previous sample of this pointer.
    Vector2 delta() const { return delta_; }
    void SetDelta(Vector2 v) { delta_ = v; }
    Vector2 pressPosition() const { return pressPosition_; }
    void SetPressPosition(Vector2 v) { pressPosition_ = v; }
    /// The wheel turn of a scroll event (y > 0 away from the user).
    Vector2 scrollDelta() const { return scrollDelta_; }
    void SetScrollDelta(Vector2 v) { scrollDelta_ = v; }
    InputButton button() const { return button_; }
    void SetButton(InputButton b) { button_ = b; }

    /// The object the pointer is over (the deepest one told of the enter).
    GameObject* pointerEnter() const { return Raw(pointerEnter_); }
    void SetPointerEnter(GameObject* go) { pointerEnter_ = Handle(go); }
    /// The object that took the press (a press or click handler), until the release.
    GameObject* pointerPress() const { return Raw(pointerPress_); }
    void SetPointerPress(GameObject* go);
    /// The object that the press hit, handler or not.
    GameObject* rawPointerPress() const { return Raw(rawPointerPress_); }
    void SetRawPointerPress(GameObject* go) { rawPointerPress_ = Handle(go); }
    /// The previous press object.
    GameObject* lastPress() const { return Raw(lastPress_); }
    /// The click handler found at the press; a release over it clicks.
    GameObject* pointerClick() const { return Raw(pointerClick_); }
    void SetPointerClick(GameObject* go) { pointerClick_ = Handle(go); }
    /// The drag handler found at the press, until the release.
    GameObject* pointerDrag() const { return Raw(pointerDrag_); }
    void SetPointerDrag(GameObject* go) { pointerDrag_ = Handle(go); }

    /// The topmost hit under the pointer now, and the one at the press. Graphic and camera read
    /// as null once destroyed.
    UI::RaycastResult pointerCurrentRaycast() const { return currentRaycast_.Get(); }
    void SetPointerCurrentRaycast(const UI::RaycastResult& r) { currentRaycast_.Set(r); }
    UI::RaycastResult pointerPressRaycast() const { return pressRaycast_.Get(); }
    void SetPointerPressRaycast(const UI::RaycastResult& r) { pressRaycast_.Set(r); }
    const Camera* pressEventCamera() const;
    const Camera* enterEventCamera() const;

    /// Objects told of the enter and not yet of the exit, deepest first.
    std::vector<GameObject*> hovered() const;
    std::vector<Ref<GameObject>>& hoveredHandles() { return hovered_; }

    bool dragging() const { return dragging_; }
    void SetDragging(bool v) { dragging_ = v; }
    /// A release over the press object still clicks.
    bool eligibleForClick() const { return eligibleForClick_; }
    void SetEligibleForClick(bool v) { eligibleForClick_ = v; }
    /// Presses in quick succession on the same object count up.
    int clickCount() const { return clickCount_; }
    void SetClickCount(int v) { clickCount_ = v; }
    /// Unscaled time of the last press.
    double clickTime() const { return clickTime_; }
    void SetClickTime(double v) { clickTime_ = v; }
    /// A drag starts only after the pointer moved the event system's pixelDragThreshold.
    bool useDragThreshold() const { return useDragThreshold_; }
    void SetUseDragThreshold(bool v) { useDragThreshold_ = v; }

    bool IsPointerMoving() const { return delta_.sqrMagnitude() > 0; }
    bool IsScrolling() const { return scrollDelta_.sqrMagnitude() > 0; }

private:
    /// A raycast result with its graphic and camera held weakly.
    struct StoredRaycast {
        UI::RaycastResult result{};
        Ref<UI::Graphic> graphic;
        Ref<Camera> camera;
        void Set(const UI::RaycastResult& r);
        UI::RaycastResult Get() const;
    };

    static GameObject* Raw(const Ref<GameObject>& r) { return r.Get().get(); }
    static Ref<GameObject> Handle(GameObject* go) {
        return go ? Ref<GameObject>(go->self()) : Ref<GameObject>();
    }

    int pointerId_ = -1;
    Vector2 position_;
    Vector2 delta_;
    Vector2 pressPosition_;
    Vector2 scrollDelta_;
    InputButton button_ = InputButton::Left;
    Ref<GameObject> pointerEnter_;
    Ref<GameObject> pointerPress_;
    Ref<GameObject> rawPointerPress_;
    Ref<GameObject> lastPress_;
    Ref<GameObject> pointerClick_;
    Ref<GameObject> pointerDrag_;
    StoredRaycast currentRaycast_;
    StoredRaycast pressRaycast_;
    std::vector<Ref<GameObject>> hovered_;
    bool dragging_ = false;
    bool eligibleForClick_ = false;
    int clickCount_ = 0;
    double clickTime_ = 0;
    bool useDragThreshold_ = true;
};

}  // namespace Engine::EventSystems
