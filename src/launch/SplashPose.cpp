/*
 * Start records where the ball and bricks rest, and LateUpdate turns the current clip's time into
 * a call to Pose. Pose computes scales and offsets afresh from that time and the rest positions,
 * so nothing accumulates between frames.
 */
#include "launch/SplashPose.h"

#include <algorithm>
#include <cmath>

#include "platform/Tween.h"
#include "platform/UI/RectTransform.h"

namespace Game {

namespace {

constexpr float kPi = 3.14159265f;

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

float OutBack(float t) {
    return Engine::EaseValue(Engine::Ease::OutBack, t);
}

float OutBounce(float t) {
    return Engine::EaseValue(Engine::Ease::OutBounce, t);
}

void Scale(const Engine::Ref<Engine::RectTransform>& rect, float s) {
    if (auto r = rect.Get()) r->transform().SetLocalScale({s, s, 1});
}

}  // namespace

void SplashPose::Reflect(Engine::TypeBuilder<SplashPose>& t) {
    t.Field("_skeleton", &SplashPose::_skeleton)
        .Field("_logo", &SplashPose::_logo)
        .Field("_ball", &SplashPose::_ball)
        .Field("_bricks", &SplashPose::_bricks);
}

void SplashPose::Start() {
    if (!_skeleton.Get()) _skeleton = GetComponent<Engine::SkeletonAnimation>();
    if (auto ball = _ball.Get()) _ballRest = ball->anchoredPosition();
    // An empty reference still adds an entry, which keeps _brickRest[i] matched to _bricks[i].
    for (const auto& brick : _bricks) {
        auto b = brick.Get();
        _brickRest.push_back(b ? b->anchoredPosition() : Engine::Vector2{});
    }
    _restKnown = true;
    // Time 0 of the intro: badge and bricks at scale 0, ball 700 units above its rest position.
    Pose(0, 1, 0, 1, false);
}

void SplashPose::LateUpdate() {
    auto skeleton = _skeleton.Get();
    if (!skeleton || !_restKnown) return;
    auto intro = skeleton->GetCurrent(0);
    auto loop = skeleton->GetCurrent(1);
    // The loop wins when both tracks have a clip. The 0.01 floor keeps Pose from dividing by a
    // zero duration.
    if (loop) {
        Pose(1, 1, loop->trackTime(), std::max(loop->duration(), 0.01f), true);
    } else if (intro) {
        Pose(intro->trackTime(), std::max(intro->duration(), 0.01f), 0, 1, false);
    }
}

void SplashPose::Pose(float introTime, float introLength, float loopTime, float loopLength,
                      bool looping) {
    const float t = Clamp01(introTime / introLength);
    // The badge springs in over the first half of the intro.
    float logoScale = OutBack(Clamp01(t / 0.5f));
    if (t <= 0) logoScale = 0;
    // Position within the loop from 0 up to 1: 5 seconds into a 2-second loop gives 0.5.
    const float phase = looping ? std::fmod(loopTime, loopLength) / loopLength : 0;
    // The badge swings between 0.975 and 1.025 of its size once per loop.
    if (looping) logoScale = 1 + 0.025f * std::sin(2 * kPi * phase);
    Scale(_logo, logoScale);
    // The bricks pop up one after another.
    for (std::size_t i = 0; i < _bricks.size(); ++i) {
        // Brick 0 starts at 0.25 of the intro and brick 2 at 0.49, each taking 0.3, so brick 2 is
        // full size at 0.79.
        const float start = 0.25f + 0.12f * static_cast<float>(i);
        float s = looping ? 1 : OutBack(Clamp01((t - start) / 0.3f));
        if (!looping && t < start) s = 0;
        Scale(_bricks[i], s);
        if (auto b = _bricks[i].Get(); b && looping) {
            // A little sway, each brick out of step with the next.
            const float sway = 6 * std::sin(2 * kPi * (phase + 0.2f * static_cast<float>(i)));
            b->SetAnchoredPosition({_brickRest[i].x, _brickRest[i].y + sway});
        }
    }
    // The ball drops from above the screen onto the badge, then keeps bouncing.
    if (auto ball = _ball.Get()) {
        float lift = 0;
        if (!looping) {
            // Up to 0.45 of the intro drop is 0 and the ball stays 700 up; at the end drop is 1
            // and lift is 0.
            const float drop = Clamp01((t - 0.45f) / 0.55f);
            lift = (1 - OutBounce(drop)) * 700;
        } else {
            // The absolute value makes one bounce per loop: lift is 0 at both ends and 90 at phase
            // 0.5.
            lift = 90 * std::abs(std::sin(kPi * phase));
        }
        ball->SetAnchoredPosition({_ballRest.x, _ballRest.y + lift});
    }
}

}  // namespace Game
