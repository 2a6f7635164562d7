#pragma once
/// EventTrigger: forwards the pointer events its object receives to callbacks added in code,
/// so a component elsewhere (a game controller) can handle a UI area's presses and drags
/// without being on it. Listeners get the event as BaseEventData; pointer events are
/// PointerEventData.

#include <map>

#include "platform/Component.h"
#include "platform/UI/EventInterfaces.h"
#include "platform/UI/UIEvent.h"

namespace Engine::EventSystems {

enum class EventTriggerType {
    PointerEnter,
    PointerExit,
    PointerDown,
    PointerUp,
    PointerClick,
    InitializePotentialDrag,
    BeginDrag,
    Drag,
    EndDrag,
    Drop,
    Scroll,
};

class EventTrigger : public Component,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public IScrollHandler {
public:
    using TriggerEvent = UI::UIEvent<BaseEventData&>;

    EventTrigger() = default;

    /// The callbacks of one event type (made on first use).
    TriggerEvent& Get(EventTriggerType type) { return events_[type]; }
    /// Shorthand for Get(type).AddListener; returns the handle RemoveListener takes.
    int AddListener(EventTriggerType type, TriggerEvent::Listener listener) {
        return Get(type).AddListener(std::move(listener));
    }
    void RemoveListener(EventTriggerType type, int handle) { Get(type).RemoveListener(handle); }

    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerClick(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnDrop(PointerEventData& eventData) override;
    void OnScroll(PointerEventData& eventData) override;

private:
    void Fire(EventTriggerType type, BaseEventData& data);

    std::map<EventTriggerType, TriggerEvent> events_;
};

}  // namespace Engine::EventSystems
