#pragma once
/// Screen ↔ world ↔ rectangle conversions. Screen points are pixels, origin bottom-left. A
/// screen-space canvas maps screen point s to world point w = (s - screenCentre) / scaleFactor +
/// camera.xy (no camera: no offset); the scale is that of the rectangle's canvas (for the
/// functions without a rectangle: the camera's, see Camera::pixelsPerUnit).

#include "platform/Math.h"

namespace Engine {

class Camera;
class RectTransform;

class RectTransformUtility {
public:
    /// The world point under `screen` on the plane of the rectangle. False when the plane is
    /// edge-on to the screen.
    static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screen,
                                                   const Camera* cam, Vector3& world);
    /// The same point in the rectangle's local space.
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen,
                                                   const Camera* cam, Vector2& local);
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen,
                                             const Camera* cam);
    static Vector2 WorldToScreenPoint(const Camera* cam, Vector3 world);
    /// The inverse of WorldToScreenPoint on the plane z = 0.
    static Vector3 ScreenToWorldPoint(const Camera* cam, Vector2 screen);
};

}  // namespace Engine
