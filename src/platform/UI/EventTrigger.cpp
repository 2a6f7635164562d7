/*
 * Each handler override passes its own event type to Fire, which looks it up in events_ and
 * invokes the listeners kept there. Because the component implements all these interfaces,
 * ExecuteEvents counts it as a handler for drags, drops and scrolls even when no listener was
 * added, so a search up the hierarchy stops at this object instead of reaching a parent.
 */
#include "platform/UI/EventTrigger.h"

#include "platform/UI/PointerEventData.h"

namespace Engine::EventSystems {

void EventTrigger::OnPointerEnter(PointerEventData& eventData) {
    Fire(EventTriggerType::PointerEnter, eventData);
}

void EventTrigger::OnPointerExit(PointerEventData& eventData) {
    Fire(EventTriggerType::PointerExit, eventData);
}

void EventTrigger::OnPointerDown(PointerEventData& eventData) {
    Fire(EventTriggerType::PointerDown, eventData);
}

void EventTrigger::OnPointerUp(PointerEventData& eventData) {
    Fire(EventTriggerType::PointerUp, eventData);
}

void EventTrigger::OnPointerClick(PointerEventData& eventData) {
    Fire(EventTriggerType::PointerClick, eventData);
}

void EventTrigger::OnInitializePotentialDrag(PointerEventData& eventData) {
    Fire(EventTriggerType::InitializePotentialDrag, eventData);
}

void EventTrigger::OnBeginDrag(PointerEventData& eventData) {
    Fire(EventTriggerType::BeginDrag, eventData);
}

void EventTrigger::OnDrag(PointerEventData& eventData) {
    Fire(EventTriggerType::Drag, eventData);
}

void EventTrigger::OnEndDrag(PointerEventData& eventData) {
    Fire(EventTriggerType::EndDrag, eventData);
}

void EventTrigger::OnDrop(PointerEventData& eventData) {
    Fire(EventTriggerType::Drop, eventData);
}

void EventTrigger::OnScroll(PointerEventData& eventData) {
    Fire(EventTriggerType::Scroll, eventData);
}

void EventTrigger::Fire(EventTriggerType type, BaseEventData& data) {
    // Uses find rather than Get, so an event nobody asked for does not add an empty entry to the
    // map.
    auto it = events_.find(type);
    if (it == events_.end()) return;
    // A copy: a listener may destroy this trigger (and its map) at once.
    const TriggerEvent event = it->second;
    event.Invoke(data);
}

}  // namespace Engine::EventSystems
