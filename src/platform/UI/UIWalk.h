#pragma once
// Internal to the UI toolkit: the one walk over every drawn graphic, in draw order, shared by
// drawing and raycasting so the two always agree on what is on top.

#include <functional>

#include "platform/Math.h"
#include "platform/UI/Canvas.h"

namespace Engine::UI {

class Graphic;
class GraphicRaycaster;

namespace detail {

struct WalkItem {
    Graphic* graphic = nullptr;
    /// The canvas slot it draws in (a root canvas or a nested overrideSorting one).
    Canvas* slot = nullptr;
    /// The raycaster that owns its hits (null: none).
    GraphicRaycaster* raycaster = nullptr;
    /// Canvas-group alpha and raycast blocking from above.
    float alpha = 1;
    bool blocksRaycasts = true;
    /// The intersection of the RectMask2D rectangles at and above it (screen pixels).
    bool clipped = false;
    Rect clip;
    ScreenMapping mapping;
    /// Position in the draw order of the whole UI.
    int depth = 0;
};

/// Calls `visit` for every enabled graphic on an active object under an active canvas, in draw
/// order. Rectangles are brought up to date on the way.
void WalkGraphics(const std::function<void(const WalkItem&)>& visit);

}  // namespace detail
}  // namespace Engine::UI
