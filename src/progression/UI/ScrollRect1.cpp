/*
 * Routes primary-button drag starts and ends through SetIsDragging, which raises the matching
 * signal before the base scroll view handles the event.
 */
#include "progression/UI/ScrollRect1.h"

namespace Game {

using Engine::EventSystems::InputButton;

void ScrollRect1::SetIsDragging(bool value) {
    // Stored before the signal, so listeners see the new value. Writing the same value again
    // raises its signal again.
    _isDragging = value;
    if (value) {
        onBegingDragging.Invoke();
    } else {
        onEndDragging.Invoke();
    }
}

void ScrollRect1::OnBeginDrag(Engine::EventSystems::PointerEventData& eventData) {
    if (eventData.button() == InputButton::Left && IsActive()) SetIsDragging(true);
    ScrollRect::OnBeginDrag(eventData);
}

void ScrollRect1::OnEndDrag(Engine::EventSystems::PointerEventData& eventData) {
    if (eventData.button() == InputButton::Left) SetIsDragging(false);
    ScrollRect::OnEndDrag(eventData);
}

void ScrollRect1::OnDisable() {
    // Raises onEndDragging even when no drag was under way, so listeners must accept an end
    // without a start.
    SetIsDragging(false);
    ScrollRect::OnDisable();
}

}  // namespace Game
