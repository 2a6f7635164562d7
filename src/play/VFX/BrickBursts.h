#pragma once
/// BrickBursts: a broken brick flies apart in shards of its colour. The shards are made once,
/// when the component wakes, and reused: a burst takes the oldest idle set (or the oldest busy
/// one when all are flying) and allocates nothing. Lives on an object of the play content that
/// draws above the blocks; its own generator places the shards, so the game's random sequence
/// is untouched.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace Engine {
class Sprite;
class RectTransform;
namespace UI {
class CanvasGroup;
class Image;
}  // namespace UI
}  // namespace Engine

namespace Game::VFX {

class BrickBursts : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Game.VFX.BrickBursts";

    /// Bursts that can fly at once, and shards in each.
    int _burstCount = 16;
    int _shardCount = 8;
    /// Seconds a burst lasts; starting speed of the shards (units per second) and their fall.
    float _seconds = 0.45f;
    float _speed = 380;
    float _gravity = 1100;
    /// Side of a shard, in units.
    float _shardSize = 24;
    /// The shard picture (white, tinted by the brick's colour); plain squares without one.
    std::shared_ptr<Engine::Sprite> _shardSprite;

    /// The bursts of the play on screen; null when there is none.
    static BrickBursts* Instance();

    /// Starts a burst at world `position` in `colour`.
    void Burst(Engine::Vector3 position, Engine::Color colour);
    /// Bursts flying now.
    int ActiveCount() const;

    static void Reflect(Engine::TypeBuilder<BrickBursts>& t);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct Shard {
        Engine::Ref<Engine::GameObject> object;
        Engine::Ref<Engine::UI::Image> image;
        Engine::Vector2 velocity;
        float spin = 0;
    };
    struct Set {
        Engine::Ref<Engine::GameObject> root;
        Engine::Ref<Engine::UI::CanvasGroup> group;
        std::vector<Shard> shards;
        float age = -1;  ///< negative: idle
        std::uint64_t started = 0;
    };
    float NextRandom();
    void Pose(Set& set);

    std::vector<Set> _sets;
    std::uint64_t _bursts = 0;
    std::uint32_t _random = 0x9E3779B9u;
};

}  // namespace Game::VFX
