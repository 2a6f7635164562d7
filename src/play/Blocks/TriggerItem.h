#pragma once
/// Triggers: blocks that never lose hit points and release an effect when touched. Light
/// triggers burst beams (with a cool-down); the split trigger adds a ball.

#include <memory>
#include <string_view>

#include "platform/Math.h"
#include "play/Blocks/BlockItem.h"

namespace Game::BVB::Attackers {
class Ball;
}

namespace Game::BVB::Blocks {

class TriggerItem : public BlockItem {
public:
    void UnderAttack(Attackers::Attacker& attacker) override;
    virtual bool ReleaseCondition(Attackers::Attacker& attacker);
    virtual void ReleaseEffect(Attackers::Attacker& attacker) = 0;
};

/// Released only by balls.
class BallTriggerItem : public TriggerItem {
public:
    bool ReleaseCondition(Attackers::Attacker& attacker) override;
};

/// Released by a ball at most once per cool-down (real time).
class TriggerLightItem : public BallTriggerItem {
public:
    void UnderAttack(Attackers::Attacker& attacker) override;

    double _preReleaseTime = 0;
    double _releaseSpace = 0.2;

protected:
    void Awake() override;
};

class TriggerHorizontal : public TriggerLightItem {
public:
    static constexpr std::string_view TypeName = "Game.BVB.Blocks.TriggerHorizontal";
    void ReleaseEffect(Attackers::Attacker& attacker) override;
    static void Reflect(Engine::TypeBuilder<TriggerHorizontal>&) {}
};

class TriggerVertical : public TriggerLightItem {
public:
    static constexpr std::string_view TypeName = "Game.BVB.Blocks.TriggerVertical";
    void ReleaseEffect(Attackers::Attacker& attacker) override;
    static void Reflect(Engine::TypeBuilder<TriggerVertical>&) {}
};

class TriggerCross : public TriggerLightItem {
public:
    static constexpr std::string_view TypeName = "Game.BVB.Blocks.TriggerCross";
    void ReleaseEffect(Attackers::Attacker& attacker) override;
    static void Reflect(Engine::TypeBuilder<TriggerCross>&) {}
};

/// Splits an upward ball in two (±30°) and throws a downward one back up at a random angle.
class TriggerSplit : public BallTriggerItem {
public:
    static constexpr std::string_view TypeName = "Game.BVB.Blocks.TriggerSplit";
    static constexpr std::string_view SplitBallTag = "SplitBall";
    static constexpr std::string_view FirstSplitTag = "FirstSplitTag";

    bool ReleaseCondition(Attackers::Attacker& attacker) override;
    void ReleaseEffect(Attackers::Attacker& attacker) override;
    /// A new ball like `originBall` (attack, position) moving along `direction` at the
    /// controller's BallSpeed, tagged so it neither splits at once nor splits again upwards.
    std::shared_ptr<Attackers::Ball> CreateBall(Engine::Vector2 direction,
                                                Attackers::Ball& originBall);
    static void Reflect(Engine::TypeBuilder<TriggerSplit>&) {}
};

}  // namespace Game::BVB::Blocks
