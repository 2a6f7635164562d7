#pragma once

namespace Engine {

/// Makes the physics components nameable in templates ("Engine.Rigidbody2D",
/// "Engine.CircleCollider2D", "Engine.BoxCollider2D", "Engine.PolygonCollider2D",
/// "Engine.EdgeCollider2D"). Safe to call again.
void RegisterPhysicsComponents();

}  // namespace Engine
