#pragma once
/// The UI event system: one per scene set-up (the page manager makes one). Each frame, in
/// PreUpdate, the current one lets its input module turn the frame's pointer samples into
/// events (see StandaloneInputModule). It also keeps the selected object.

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/UI/GraphicRaycaster.h"
#include "platform/UI/PointerEventData.h"

namespace Engine::EventSystems {

class BaseInputModule;

class EventSystem : public Component {
public:
    EventSystem() = default;
    static void Reflect(TypeBuilder<EventSystem>& t);

    /// The most recently enabled event system that is still enabled and active, or null.
    static EventSystem* current();

    /// Pointer travel in pixels before a press becomes a drag.
    int pixelDragThreshold() const { return pixelDragThreshold_; }
    void SetPixelDragThreshold(int v) { pixelDragThreshold_ = v < 0 ? 0 : v; }

    GameObject* currentSelectedGameObject() const { return selected_.Get().get(); }
    /// Tells the old selection of the deselect and the new one of the select. Ignored while a
    /// selection change is being announced.
    void SetSelectedGameObject(GameObject* selected);
    void SetSelectedGameObject(GameObject* selected, BaseEventData& data);
    bool alreadySelecting() const { return selecting_; }

    /// True when the pointer (mouse left by default; touches by id) is over a UI object.
    bool IsPointerOverGameObject(int pointerId = -1) const;

    /// Every raycast hit under the data's position, topmost first.
    void RaycastAll(const PointerEventData& data, std::vector<UI::RaycastResult>& out) const;
    /// For each of `screens`, the graphic RaycastAll would list first there (null: no hit), in
    /// one walk for all of them; see GraphicRaycaster::RaycastTopmostAll.
    void RaycastTopmostAll(std::span<const Vector2> screens, std::span<UI::Graphic*> topmost,
                           const std::function<bool(size_t, UI::Graphic*)>& until = {}) const;

    /// The first enabled input module on this object, or null.
    BaseInputModule* currentInputModule() const;

    /// Runs the input module over this frame's samples (called by the input pass).
    void Process();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    int pixelDragThreshold_ = 10;
    Ref<GameObject> selected_;
    bool selecting_ = false;
};

}  // namespace Engine::EventSystems
