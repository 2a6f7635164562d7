#pragma once

namespace Engine::UI {

/// Registers the UI toolkit's component types ("Engine.UI.Image", "Engine.Camera" …), the
/// "rect" object key and the font loader. Safe to call more than once.
void RegisterUIComponents();

}  // namespace Engine::UI
