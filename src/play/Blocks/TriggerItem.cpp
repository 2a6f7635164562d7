/*
 * Decides whether a touch sets off a trigger and carries out its effect. The common path asks the
 * release condition and then runs the effect; light triggers replace that path with their own ball
 * test and cool-down, then start beams without waiting for them. The split trigger steers the ball
 * that touched it and may add a second one, using tags on the balls to remember which may split.
 */
#include "play/Blocks/TriggerItem.h"

#include "config/Tables/GlobalCfg.h"
#include "platform/Physics/Rigidbody2D.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "play/Aim/AimMath.h"
#include "play/Attackers/Ball.h"
#include "play/Attackers/LightBeam.h"

namespace Game::BVB::Blocks {

using Attackers::Attacker;
using Attackers::Ball;

void TriggerItem::UnderAttack(Attacker& attacker) {
    if (ReleaseCondition(attacker)) ReleaseEffect(attacker);
}

bool TriggerItem::ReleaseCondition(Attacker&) {
    return true;
}

bool BallTriggerItem::ReleaseCondition(Attacker& attacker) {
    return dynamic_cast<Ball*>(&attacker) != nullptr;
}

void TriggerLightItem::Awake() {
    // The configured cool-down replaces the field's default.
    _releaseSpace = Cfg::GlobalCfg::LightTriggerCd();
}

void TriggerLightItem::UnderAttack(Attacker& attacker) {
    if (!dynamic_cast<Ball*>(&attacker)) return;
    const double now = Engine::Time::realtimeSinceStartup();
    // Ignored touches do not move the stored time, so they never prolong the wait. With 0.2 s, a
    // release at 10.0 blocks a touch at 10.15 but not one at 10.25.
    if (now - _preReleaseTime <= _releaseSpace) return;
    _preReleaseTime = now;
    ReleaseEffect(attacker);
}

void TriggerHorizontal::ReleaseEffect(Attacker&) {
    Attackers::LightHorizontal::Burst(host(), transform().position()).Forget();
}

void TriggerVertical::ReleaseEffect(Attacker&) {
    Attackers::LightVertical::Burst(host(), transform().position()).Forget();
}

void TriggerCross::ReleaseEffect(Attacker&) {
    const auto p = transform().position();
    Attackers::LightHorizontal::Burst(host(), p).Forget();
    Attackers::LightVertical::Burst(host(), p).Forget();
}

bool TriggerSplit::ReleaseCondition(Attacker& attacker) {
    if (!dynamic_cast<Ball*>(&attacker)) return false;
    // A ball born here starts inside the trigger: let it leave without splitting again.
    if (attacker.RemoveTag(FirstSplitTag)) return false;
    return true;
}

void TriggerSplit::ReleaseEffect(Attacker& attacker) {
    auto* ball = dynamic_cast<Ball*>(&attacker);
    auto* play = host().get();
    if (!ball || !play) return;
    const Engine::Vector2 v = ball->Velocity();
    const float a = Aim::SignedAngle({1, 0}, v);
    Engine::Vector2 direction;
    // Strictly between 0 and 180 degrees means upward; a level or falling ball takes the random
    // throw.
    if (a > 0 && a < 180) {
        // A ball born of a split flies on unchanged when rising, which stops balls from
        // multiplying endlessly.
        if (ball->HasTag(SplitBallTag)) return;
        const Engine::Vector2 n = v.normalized();
        // A ball rising at 90 degrees leaves at 60, and the new one at 120.
        CreateBall(Aim::RotateDegrees(n, 30), *ball);
        direction = Aim::RotateDegrees(n, -30);
    } else {
        direction = Aim::RotateDegrees(Aim::Up(), Engine::Random::Range(-90.0f, 90.0f));
    }
    ball->SetVelocity(direction * play->BallSpeed());
}

std::shared_ptr<Ball> TriggerSplit::CreateBall(Engine::Vector2 direction, Ball& originBall) {
    auto* play = host().get();
    if (!play) return nullptr;
    auto ball = play->CreateBall([](const std::shared_ptr<Ball>& b) {
        b->AddTag(SplitBallTag);
        b->AddTag(FirstSplitTag);
    });
    if (!ball) return nullptr;
    ball->Attack = originBall.Attack;
    const Engine::Vector3 p = originBall.transform().position();
    // Body and transform are both moved, so physics and picture start from the same point.
    if (auto* body = ball->Body()) body->SetPosition({p.x, p.y});
    ball->transform().SetPosition(p);
    ball->SetVelocity(direction * play->BallSpeed());
    return ball;
}

}  // namespace Game::BVB::Blocks
