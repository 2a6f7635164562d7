#pragma once

namespace Engine {

/// Registers the UI input components (event system, input module, event trigger, buttons,
/// toggles, scroll views, grid lists) for templates: "Engine.EventSystems.EventSystem",
/// "Engine.UI.Button" … Safe to call more than once.
void RegisterUIInputComponents();

}  // namespace Engine
