#pragma once
/// Selectable: the base of interactive UI controls. It tracks the pointer (inside, pressed),
/// the selection and whether it is interactable — its own flag and every enclosing
/// CanvasGroup's — and shows the resulting state by tinting its target graphic. The tint
/// multiplies the graphic's own colour; a colour set on the graphic from outside becomes the new
/// base. The state is re-evaluated on every pointer event and once per frame (canvas groups
/// change without telling anyone).

#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Object.h"
#include "platform/UI/EventInterfaces.h"
#include "platform/UI/Graphic.h"

namespace Engine::UI {

class Selectable : public Component,
                   public EventSystems::IPointerDownHandler,
                   public EventSystems::IPointerUpHandler,
                   public EventSystems::IPointerEnterHandler,
                   public EventSystems::IPointerExitHandler,
                   public EventSystems::ISelectHandler,
                   public EventSystems::IDeselectHandler {
public:
    enum class Transition { None, ColorTint };
    enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

    struct ColorBlock {
        Color normalColor = Color::white();
        Color highlightedColor = Color(0.9607843f, 0.9607843f, 0.9607843f, 1);
        Color pressedColor = Color(0.7843137f, 0.7843137f, 0.7843137f, 1);
        Color selectedColor = Color(0.9607843f, 0.9607843f, 0.9607843f, 1);
        Color disabledColor = Color(0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f);
        float colorMultiplier = 1;
    };

    Selectable() = default;
    /// Template fields (for derived types: TypeBuilder::Base<Selectable>()).
    static void Reflect(TypeBuilder<Selectable>& t);

    bool interactable() const { return interactable_; }
    void SetInteractable(bool v);
    /// Its own flag and every enclosing canvas group's (up to one that ignores its parents).
    bool IsInteractable() const;

    /// The graphic tinted to show the state; the object's own graphic unless set.
    Graphic* targetGraphic() const { return targetGraphic_.Get().get(); }
    void SetTargetGraphic(Graphic* g);

    Transition transition() const { return transition_; }
    void SetTransition(Transition t);
    const ColorBlock& colors() const { return colors_; }
    void SetColors(const ColorBlock& c);

    SelectionState currentSelectionState() const;
    /// Held down by the primary button (interactable and active).
    bool IsPressed() const;
    /// The pointer is over it and not pressing (interactable and active).
    bool IsHighlighted() const;

    /// Makes this the current event system's selected object.
    void Select();

    void OnPointerDown(EventSystems::PointerEventData& eventData) override;
    void OnPointerUp(EventSystems::PointerEventData& eventData) override;
    void OnPointerEnter(EventSystems::PointerEventData& eventData) override;
    void OnPointerExit(EventSystems::PointerEventData& eventData) override;
    void OnSelect(EventSystems::BaseEventData& eventData) override;
    void OnDeselect(EventSystems::BaseEventData& eventData) override;

protected:
    bool IsActive() const { return isActiveAndEnabled(); }
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    /// Derived classes that override Update call this.
    void Update() override;

    /// Shows `state` on the target graphic; called when the state changes.
    virtual void DoStateTransition(SelectionState state);
    void EvaluateAndTransitionToSelectionState();

private:
    void ApplyTint(Color tint);
    void RestoreGraphic();

    bool interactable_ = true;
    Ref<Graphic> targetGraphic_;
    bool targetGraphicSet_ = false;
    Transition transition_ = Transition::ColorTint;
    ColorBlock colors_;
    bool isPointerInside_ = false;
    bool isPointerDown_ = false;
    bool hasSelection_ = false;
    bool shown_ = false;
    SelectionState shownState_ = SelectionState::Normal;
    // The graphic's colour without our tint, and the colour we last gave it.
    Ref<Graphic> tinted_;
    Color baseColor_;
    Color appliedColor_;
};

}  // namespace Engine::UI
