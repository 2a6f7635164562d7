#pragma once
/// Aiming policies of the automatic player. A policy looks at the field (the blocks still
/// standing, in the grid's own frame) and answers the next volley's angle in degrees from straight
/// up, counter-clockwise positive (the game's own angle convention), inside the fire cone.

#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"
#include "play/Level/GameLevel.h"
#include "play/Sim/WorkerPool.h"

namespace Game::BVB::Sim {

class IShotTracer;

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
    int ballsPerVolley = 20;
    /// Rounds played in this level so far: a policy learns from a volley only once it was played.
    int roundCount = 0;
    /// Hit points a light beam takes from each brick in its line, per ball passing its trigger
    /// (the beam's attack, thinned by the trigger's cool-down).
    float beamDamagePerBall = 1;
    /// A ball back at the bottom before the next one leaves the gun ends the round: the volley
    /// is one ball. Speed in world units per second (the units of ShotContact::distance).
    float ballSpeed = 1800;
    float fireTimeSpace = 0.08f;
    /// Follows a ball through the live field; null when there is none (a policy that needs it
    /// then looks only along the straight line). Not owned.
    IShotTracer* tracer = nullptr;
};

/// One thing a traced ball touched, in order along its way.
struct ShotContact {
    enum class Kind { Wall, Brick, Trigger, Bottom };
    Kind kind = Kind::Wall;
    int block = -1;         ///< index into AimView::blocks for a brick or a trigger
    Engine::Vector2 point;  ///< the ball's centre there, grid frame
    float distance = 0;     ///< the way from the gun to here, world units
};

/// A ball's way from the gun: what it touched, up to the bounce budget or the bottom.
struct ShotTrace {
    std::vector<ShotContact> contacts;
    /// The ball's centre where the trace stopped (grid frame).
    Engine::Vector2 end;
    void Clear() {
        contacts.clear();
        end = {};
    }
};

/// Follows one ball from the gun, bounce after bounce, through the field as it stands.
class IShotTracer {
public:
    virtual ~IShotTracer() = default;
    /// Fills `out` with the contacts of a ball fired at `degrees` (from up, counter-clockwise),
    /// at most `bounces` of them; a contact with the bottom ends the trace.
    virtual void Trace(const AimView& view, float degrees, int bounces, ShotTrace& out) = 0;
    /// A tracer of the same field for another thread, or null when traces cannot run side by
    /// side. Traces only read the field, which must not change while they run.
    virtual std::unique_ptr<IShotTracer> Clone() const { return nullptr; }
};

class IAimPolicy {
public:
    virtual ~IAimPolicy() = default;
    virtual std::string Name() const = 0;
    /// Degrees from up, counter-clockwise positive, within ±(view.maxAngle − 1).
    virtual float ChooseAngle(const AimView& view) = 0;
    /// A new level is in play: what was learnt about the last one no longer holds.
    virtual void NewLevel() {}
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

/// Plays like a decent player: every candidate angle is traced through the field (the aiming
/// line's cast, followed bounce after bounce) and valued by the bricks its ball would touch,
/// the beams of the triggers it would pass and whether it gets above the bricks, where a ball
/// keeps hitting; the angle of the best value is fired. It remembers per level what each angle
/// achieved: a volley that took no hit point is never fired again in that level (the field only
/// loses bricks, so its way stays fruitless), and the value of an angle fired before is scaled by
/// how well its trace foretold the damage it did.
class TraceAimPolicy final : public IAimPolicy {
public:
    std::string Name() const override { return "trace"; }
    float ChooseAngle(const AimView& view) override;
    void NewLevel() override;

    /// The value of one traced ball: hit points it is expected to take, per ball.
    static double Value(const AimView& view, const ShotTrace& trace);
    /// Bounces a trace follows at most. The candidates are every whole degree of the cone, then
    /// quarters and halves around the best few.
    static constexpr int kBounces = 24;

    /// Angles never to be fired again in this level, in tenths of a degree (for tests).
    const std::set<int>& Fruitless() const { return _fruitless; }

private:
    struct Tried {
        double predicted = 0;  ///< the value foretold at the last shot
        double achieved = 0;   ///< hit points taken per ball by the last shot
        bool learnt = false;   ///< `achieved` has been measured
    };
    double Estimate(const AimView& view, float degrees, ShotTrace& scratch) const;
    /// Estimate of every angle, in order.
    std::vector<double> EstimateAll(const AimView& view, const std::vector<float>& angles) const;
    void Learn(const AimView& view);

    std::map<int, Tried> _tried;
    std::set<int> _fruitless;
    long long _lastFieldHp = -1;
    int _lastKey = 0;
    int _lastRound = 0;
    bool _fired = false;
    /// The threads the traces share out among, kept from round to round; they end with the
    /// policy.
    mutable WorkerPool _workers;
};

/// The built-in policies by name ("trace", "greedy", "random"); null for an unknown name.
std::unique_ptr<IAimPolicy> MakeAimPolicy(std::string_view name, unsigned long long seed);
/// The names MakeAimPolicy knows, the default first.
const std::vector<std::string>& AimPolicyNames();

}  // namespace Game::BVB::Sim
