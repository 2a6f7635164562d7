#pragma once
/// Ball: the attacker the player fires. A dynamic body without gravity that bounces
/// elastically; its look is a child made from the current ball skin's template, re-made when
/// the player equips another skin ("OnSkinInUse").

#include <map>
#include <memory>
#include <string_view>

#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Task.h"
#include "play/Attackers/Attacker.h"

namespace Engine {
class Rigidbody2D;
class Collider2D;
class Prefab;
class GameObject;
}  // namespace Engine

namespace Game::BVB::Attackers {

class Ball : public Attacker {
public:
    static constexpr std::string_view TypeName = "Game.BVB.Attackers.Ball";
    static constexpr std::string_view PrefabPath = "BVB/Prefabs/Attackers/Ball";

    Engine::Ref<Engine::Rigidbody2D> _rigidbody2D;
    Engine::Ref<Engine::GameObject> _skin;

    Engine::Vector2 Velocity() const;
    void SetVelocity(Engine::Vector2 v);

    Engine::Rigidbody2D* Body() const { return _body; }
    Engine::Collider2D* Collider() const { return _collider; }

    /// Taken from the pool: dynamic, collider on, at rest.
    void PrepareForPlay();
    /// Going back to the pool: at rest, kinematic, collider off.
    void DisablePhysics();

    /// Re-makes the skin child from the current skin's template (loaded once per skin id).
    void RefreshSkin();

    /// Skin templates by skin id, shared by every ball.
    static std::map<int, std::shared_ptr<Engine::Prefab>>& SkinPrefabs();

    static void Reflect(Engine::TypeBuilder<Ball>& t);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static Engine::Task<void> RefreshSkinAsync(std::shared_ptr<Ball> self);

    // Raw views of the components kept alive by the object, for the contact path.
    Engine::Rigidbody2D* _body = nullptr;
    Engine::Collider2D* _collider = nullptr;
};

}  // namespace Game::BVB::Attackers
