#pragma once
/// Button: a selectable that raises onClick when clicked with the primary button (or a touch)
/// while active and interactable.

#include "platform/UI/EventInterfaces.h"
#include "platform/UI/Selectable.h"
#include "platform/UI/UIEvent.h"

namespace Engine::UI {

class Button : public Selectable, public EventSystems::IPointerClickHandler {
public:
    using ButtonClickedEvent = UIEvent<>;

    Button() = default;
    static void Reflect(TypeBuilder<Button>& t);

    ButtonClickedEvent& onClick() { return onClick_; }

    /// Raises onClick when active and interactable.
    void Press();

    void OnPointerClick(EventSystems::PointerEventData& eventData) override;

private:
    ButtonClickedEvent onClick_;
};

}  // namespace Engine::UI
