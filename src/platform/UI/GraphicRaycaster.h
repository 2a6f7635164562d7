#pragma once
/// Pointer hits on the graphics of a canvas.

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace Engine {
class Camera;
}

namespace Engine::UI {

class Graphic;

struct RaycastResult {
    Ref<GameObject> gameObject;
    Graphic* graphic = nullptr;
    /// The sortingOrder of the canvas slot the graphic draws in.
    int sortingOrder = 0;
    /// Draw position across the whole UI: larger draws later (on top).
    int depth = 0;
    Vector3 worldPosition;
    Vector2 screenPosition;
    const Camera* camera = nullptr;
    /// Set by the event system for each list it sorts.
    int index = 0;

    bool isValid() const { return gameObject.Get() != nullptr; }
};

/// On a canvas: hits the graphics below it, except those under a nested canvas with its own
/// raycaster. A graphic is hit when its object is active, it is enabled and a raycastTarget,
/// and Graphic::Raycast accepts the point (rectangle, canvas groups, RectMask2D).
class GraphicRaycaster : public Component {
public:
    GraphicRaycaster() = default;
    /// Template fields (for derived types: TypeBuilder::Base<GraphicRaycaster>()).
    static void Reflect(TypeBuilder<GraphicRaycaster>& t);

    /// Appends the graphics under `screen`, topmost first.
    void Raycast(Vector2 screen, std::vector<RaycastResult>& out);
    /// Every active raycaster's hits, topmost first (higher sortingOrder first, then drawn
    /// later first).
    static void RaycastAll(Vector2 screen, std::vector<RaycastResult>& out);
    /// For each of `screens`, the graphic RaycastAll would list first there (null: no hit), in
    /// one walk over the UI instead of one per point. `topmost` holds one slot per point. When
    /// given, `until(i, topmost[i])` is asked after each point in order; true leaves the points
    /// after it unanswered (null).
    static void RaycastTopmostAll(std::span<const Vector2> screens, std::span<Graphic*> topmost,
                                  const std::function<bool(size_t, Graphic*)>& until = {});
    /// The camera the canvas maps through (null for overlay canvases).
    const Camera* eventCamera() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace Engine::UI
