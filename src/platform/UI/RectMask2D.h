#pragma once
/// Clips the graphics below it (drawing and pointer hits) to its rectangle, as seen on the
/// screen (the screen-aligned bounds of a rotated rectangle). Nested masks intersect.

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Math.h"

namespace Engine {
class Camera;
}

namespace Engine::UI {

class RectMask2D : public Component {
public:
    RectMask2D() = default;
    /// Template fields (for derived types: TypeBuilder::Base<RectMask2D>()).
    static void Reflect(TypeBuilder<RectMask2D>& t);

    /// Extra inset from the edges, in layout units (left, bottom, right, top).
    Vector2 paddingMin() const { return paddingMin_; }
    Vector2 paddingMax() const { return paddingMax_; }
    void SetPadding(Vector2 min, Vector2 max) {
        paddingMin_ = min;
        paddingMax_ = max;
    }

    /// The clip rectangle in screen pixels (origin bottom-left).
    Rect screenRect() const;
    /// True when the screen point survives every enabled mask at or above `object`.
    static bool IsVisibleThroughMasks(const GameObject& object, Vector2 screen);

private:
    Vector2 paddingMin_{};
    Vector2 paddingMax_{};
};

}  // namespace Engine::UI
