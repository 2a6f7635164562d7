#pragma once
/// Aiming policies of the automatic player. A policy looks at the field (the blocks still
/// standing, in the grid's own frame) and answers the next volley's angle in degrees from straight
/// up, counter-clockwise positive (the game's own angle convention), inside the fire cone.

#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"
#include "play/Level/GameLevel.h"

namespace Game::BVB::Sim {

/// The field as a policy sees it. Every point is in the grid's frame: the grid is centred on the
/// origin, y up, cells of side `cell`.
struct AimView {
    std::vector<BlockData> blocks;  ///< the live blocks, 0-based positions
    int columns = 7;
    int rows = 9;
    float cell = 100;
    Engine::Vector2 gun;    ///< where the balls leave the gun
    float maxAngle = 80;    ///< the fire cone's half-angle, degrees
    float ballRadius = 15;  ///< used to widen the blocks for the straight-line test
};

class IAimPolicy {
public:
    virtual ~IAimPolicy() = default;
    virtual std::string Name() const = 0;
    /// Degrees from up, counter-clockwise positive, within ±(view.maxAngle − 1).
    virtual float ChooseAngle(const AimView& view) = 0;
};

/// Direction of `degrees` from up, counter-clockwise positive.
Engine::Vector2 DirectionForAngle(float degrees);
/// `degrees` kept one degree inside the cone, so that a release on the cone's edge is accepted.
float ClampToCone(float degrees, float maxAngle);

/// The same angle every round.
class FixedAimPolicy final : public IAimPolicy {
public:
    explicit FixedAimPolicy(float degrees) : _degrees(degrees) {}
    std::string Name() const override { return "fixed"; }
    float ChooseAngle(const AimView& view) override;

private:
    float _degrees;
};

/// A uniformly drawn angle, from its own generator so that the game's random draws stay the same.
class RandomAimPolicy final : public IAimPolicy {
public:
    explicit RandomAimPolicy(unsigned long long seed) : _rng(seed) {}
    std::string Name() const override { return "random"; }
    float ChooseAngle(const AimView& view) override;

private:
    std::mt19937_64 _rng;
};

/// Tries every whole degree of the cone and takes the one whose straight line first meets the
/// best block: a trigger (its beams reach a whole line) before a brick, a weaker brick before a
/// stronger one; among equals the angle nearest to up. An angle whose volley took no hit point
/// from the field is not tried again until the field changes, so that a bounce pattern that
/// misses every block cannot repeat for ever.
class GreedyAimPolicy final : public IAimPolicy {
public:
    std::string Name() const override { return "greedy"; }
    float ChooseAngle(const AimView& view) override;

    /// Index into view.blocks of the first block the line from the gun at `degrees` meets, or -1.
    static int FirstBlockHit(const AimView& view, float degrees);

private:
    std::set<int> _fruitless;
    long long _lastFieldHp = -1;
    int _lastAngle = 0;
};

/// The built-in policies by name ("greedy", "random"); null for an unknown name.
std::unique_ptr<IAimPolicy> MakeAimPolicy(std::string_view name, unsigned long long seed);
/// The names MakeAimPolicy knows, the default first.
const std::vector<std::string>& AimPolicyNames();

}  // namespace Game::BVB::Sim
