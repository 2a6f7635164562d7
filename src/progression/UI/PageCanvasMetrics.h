#pragma once
/// The size of the default page canvas and the page reference size, for components that adapt
/// to the screen.

#include "platform/Math.h"

namespace Marrowby::UI {

/// The default page canvas's size in layout units (screen size / scale factor); false when
/// there is no page manager or canvas.
bool DefaultPageCanvasSize(Engine::Vector2& size);
/// The page settings' reference resolution; false without page settings.
bool PageReferenceSize(Engine::Vector2& size);

}  // namespace Marrowby::UI
