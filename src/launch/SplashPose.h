#pragma once
/// The splash's pose: the clip player (SkeletonAnimation) only keeps clip times, so this
/// component, on the same object, moves the splash's parts from them after each frame's update.
/// "animation" (track 0, once): the title badge springs in, the bricks pop up one after another,
/// the ball drops onto the badge. "loop" (track 1, looping): the ball bounces on the badge and
/// the badge breathes.

#include <string_view>
#include <vector>

#include "platform/ClipAnimation.h"
#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Object.h"

namespace Engine {
class RectTransform;
}

namespace Game {

class SplashPose : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Game.SplashPose";
    static constexpr const char* kIntroClip = "animation";
    static constexpr const char* kLoopClip = "loop";

    static void Reflect(Engine::TypeBuilder<SplashPose>& t);

protected:
    void Start() override;
    void LateUpdate() override;

private:
    void Pose(float introTime, float introLength, float loopTime, float loopLength, bool looping);

    Engine::Ref<Engine::SkeletonAnimation> _skeleton;
    Engine::Ref<Engine::RectTransform> _logo;
    Engine::Ref<Engine::RectTransform> _ball;
    std::vector<Engine::Ref<Engine::RectTransform>> _bricks;
    Engine::Vector2 _ballRest{};
    std::vector<Engine::Vector2> _brickRest;
    bool _restKnown = false;
};

}  // namespace Game
