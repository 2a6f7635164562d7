#pragma once

namespace Engine {

/// Registers the engine's own component types with the ComponentRegistry, so templates can name
/// them ("Engine.AudioSource"). Safe to call more than once.
void RegisterEngineComponents();

}  // namespace Engine
