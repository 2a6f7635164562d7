#pragma once
/// Turntable: a prize wheel. Its sectors are copies of one template under the rotating element,
/// sector k turned by k × 360 / count degrees (integer division). Spin() speeds the wheel up to
/// its loop speed; StopToItem() brings it to rest on the chosen sector (plus a random offset
/// within the sector) after a few full turns, with a constant deceleration that uses up the
/// remaining angle exactly. Callbacks run through ActionExtension::TryInvoke; whoever drives
/// the wheel sets them. Main thread only.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Template.h"
#include "progression/Wheel/SpinMotion.h"

namespace Marrowby::Play {

enum class TurntableState {
    Idle = 0,
    Starting = 1,
    Loop = 2,
    StoppingByTarget = 3,
    StoppingBySpeed = 4
};

class Turntable : public Engine::Component, public SpinCallbacks {
public:
    static constexpr std::string_view TypeName = "Marrowby.Play.Turntable";
    /// Kept with the wheel's tuning; no state reads it.
    static constexpr float SlowCoefficient = 4.0f;

    /// Template fields: "_itemCount", "_itemPrefab", "rotateTransform", "_isClockwise",
    /// "_loopSpeed", "_upSpeed", "_slowdownSpeed", "_stoppingByTargetCircles", "_randomRange".
    static void Reflect(Engine::TypeBuilder<Turntable>& t);

    void InitItems();
    void InitItems(int itemCount);
    void Spin();
    void StopToItem(int index);
    void StopToItem(const Engine::GameObject& item);
    void StopToItem(const std::function<bool(const Engine::GameObject&)>& match);
    void StopImmediatelly();
    std::shared_ptr<Engine::GameObject> GetCurrentItem() const;
    int GetCurrentIndex() const;

    int ItemCount() const { return _itemCount; }
    const std::vector<Engine::Ref<Engine::GameObject>>& Items() const { return _items; }
    float CurrentSpeed() const { return _currentSpeed; }
    TurntableState State() const { return _state; }
    float RandomRange() const { return _randomRange; }
    /// The wheel's angle about z in degrees, 0 … 360.
    float EulerZ() const { return _eulerZ; }

    bool IsClockwise() const { return _isClockwise; }
    void SetIsClockwise(bool v);
    float LoopSpeed() const { return _loopSpeed; }
    void SetLoopSpeed(float v);
    float UpSpeed() const { return _upSpeed; }
    void SetUpSpeed(float v);
    float SlowdownSpeed() const { return _slowdownSpeed; }
    void SetSlowdownSpeed(float v);
    int StoppingByTargetCircles() const { return _stoppingByTargetCircles; }
    void SetStoppingByTargetCircles(int v);
    void SetRandomRange(float v) { _randomRange = v; }
    void SetItemPrefab(std::shared_ptr<Engine::Prefab> prefab) { _itemPrefab = std::move(prefab); }
    void SetRotateTransform(Engine::Ref<Engine::GameObject> target) {
        rotateTransform = std::move(target);
    }

    /// One frame of `deltaTime` seconds (Update passes the frame time).
    void Tick(float deltaTime);

protected:
    void Awake() override;
    void Update() override;

private:
    void Rotate(float degrees);
    void OnStop();
    Engine::GameObject* RotateObject() const;

    int _itemCount = 0;
    std::shared_ptr<Engine::Prefab> _itemPrefab;
    std::vector<Engine::Ref<Engine::GameObject>> _items;
    Engine::Ref<Engine::GameObject> rotateTransform;
    bool _isClockwise = true;
    float _loopSpeed = 360;
    float _upSpeed = 90;
    float _slowdownSpeed = 90;
    int _stoppingByTargetCircles = 2;
    float _randomRange = 0;

    float _currentSpeed = 0;
    TurntableState _state = TurntableState::Idle;
    float _eulerZLeft = 0;
    float _eulerZ = 0;
};

}  // namespace Marrowby::Play
