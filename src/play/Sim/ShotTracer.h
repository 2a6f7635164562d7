#pragma once
/// The automatic player's view of a ball's way through the live field: the aiming line's circle
/// cast from the probe ball, followed from bounce to bounce against the same layers, with the
/// triggers a ball would pass on the way.

#include <array>
#include <memory>
#include <vector>

#include "platform/Math.h"
#include "platform/Physics/Physics2D.h"
#include "play/Sim/AimPolicy.h"

namespace Engine {
class CircleCollider2D;
}
namespace Game::BVB {
class BlockGameController;
}

namespace Game::BVB::Sim {

class PhysicsShotTracer final : public IShotTracer {
public:
    /// Measures the field of `controller` as it stands, for traces against `view` (whose blocks
    /// must be the controller's live ones). False when the field has no probe ball to cast.
    bool Prepare(const BlockGameController& controller, const AimView& view);
    void Trace(const AimView& view, float degrees, int bounces, ShotTrace& out) override;
    std::unique_ptr<IShotTracer> Clone() const override {
        return std::make_unique<PhysicsShotTracer>(*this);
    }

private:
    Engine::Vector2 ToGrid(Engine::Vector2 world) const;
    int BlockIndexOf(const Engine::RaycastHit2D& hit) const;
    void AddTriggersPassed(Engine::Vector2 from, Engine::Vector2 dir, float distance,
                           float travelled, ShotTrace& out);

    const Engine::CircleCollider2D* _probe = nullptr;
    Engine::Vector2 _origin;      ///< the probe's centre (world)
    Engine::Vector2 _gridCentre;  ///< the level container (world)
    float _scale = 1;             ///< world units per grid unit
    float _radius = 0;
    float _reach = 0;
    int _columns = 0;
    std::vector<int> _cellBlock;  ///< view.blocks index by cell (row-major), -1 when empty
    std::array<Engine::RaycastHit2D, 5> _hits{};
};

}  // namespace Game::BVB::Sim
