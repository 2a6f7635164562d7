#pragma once
/// SlotLine: a vertical slot-machine reel on its viewport. It holds an odd number of copies of
/// one item template, enough to cover the viewport with one spare above and below, and scrolls
/// them down, moving the lowest copy to the top as it leaves (Object Pool): the copies never
/// change, only the item index each one shows. Spin() speeds the reel up to its loop speed;
/// StopToItem() brings the chosen item to rest in the middle with a constant deceleration.
/// Callbacks run through ActionExtension::TryInvoke. Main thread only.

#include <functional>
#include <memory>
#include <string_view>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Template.h"
#include "progression/Wheel/SpinMotion.h"

namespace Marrowby::Play {

enum class SlotState { Idle = 0, Starting = 1, Loop = 2, Stopping = 3 };

class SlotLine : public Engine::Component, public SpinCallbacks {
public:
    static constexpr std::string_view TypeName = "Marrowby.Play.SlotLine";
    /// A rest this close to a whole item step counts as the step (the last stopping step lands
    /// on it up to rounding).
    static constexpr float kLandingEpsilon = 0.001f;

    /// Template fields: "_itemPrefab", "_space", "_loopSpeed", "_upSpeed", "_itemCount".
    static void Reflect(Engine::TypeBuilder<SlotLine>& t);

    void InitItems();
    void InitItems(int itemCount);
    void Spin();
    void StopToItem(int index);

    int ItemCount() const { return _itemCount; }
    SlotState State() const { return _state; }
    int CurrentCenterIndex() const;
    /// Item objects on the reel (0 before the first InitItems).
    int MaxCount() const { return _maxCount; }
    float ItemHeight() const { return _itemHeight; }

    void SetItemPrefab(std::shared_ptr<Engine::Prefab> prefab) { _itemPrefab = std::move(prefab); }
    void SetSpace(float v) { _space = v; }
    void SetLoopSpeed(float v) { _loopSpeed = v; }
    void SetUpSpeed(float v) { _upSpeed = v; }

    /// One frame: `deltaTime` drives speeding up and stopping, `fixedDeltaTime` the loop's
    /// movement (Update passes the frame time and the physics step).
    void Tick(float deltaTime, float fixedDeltaTime);

protected:
    void Update() override;

private:
    void SetState(SlotState state);
    void Refresh();
    void MoveDown(float distance);
    float ChildY(int index) const;
    void SetChildY(int index, float y);
    int Wrap(int index) const;

    std::shared_ptr<Engine::Prefab> _itemPrefab;
    float _space = 0;
    float _loopSpeed = 2000;
    float _upSpeed = 1000;
    int _itemCount = 0;

    float _itemHeight = 0;
    int _maxCount = 0;
    float _itemsTotalHeight = 0;

    int _buttomItemIndex = 0;
    float _currentSpeed = 0;
    float _moveDelta = 0;
    float _distanceLeft = 0;
    SlotState _state = SlotState::Idle;
    bool _isInitialized = false;
};

}  // namespace Marrowby::Play
