/*
 * Builds the reel's copies once, then scrolls them by changing their local y and sibling order.
 * InitItems must succeed before StopToItem can aim at an item. Spin, the frame ticks and
 * StopToItem then take the state from Idle through Starting and Loop to Stopping and back. Tick
 * turns speed into distance, and MoveDown recycles the copies that distance pushes past a full
 * step. Sibling 0 stays the lowest copy and shows the item at _buttomItemIndex, which the index
 * arithmetic relies on.
 */
#include "progression/Wheel/SlotLine.h"

#include <algorithm>
#include <cmath>

#include "platform/Debug.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/UI/RectTransform.h"
#include "progression/Wheel/ActionExtension.h"
#include "progression/Wheel/SpinMotion.h"

namespace Marrowby::Play {

void SlotLine::Reflect(Engine::TypeBuilder<SlotLine>& t) {
    // These strings are the keys templates use, so they must not change with the members. Measured
    // values such as the item height are left out because InitItems works them out.
    t.Field("_itemPrefab", &SlotLine::_itemPrefab)
        .Field("_space", &SlotLine::_space)
        .Field("_loopSpeed", &SlotLine::_loopSpeed)
        .Field("_upSpeed", &SlotLine::_upSpeed)
        .Field("_itemCount", &SlotLine::_itemCount);
}

int SlotLine::Wrap(int index) const {
    // Fewer items than half the objects would make the bottom index negative.
    if (_itemCount <= 0) return 0;
    // The % operator keeps the sign of a negative index, hence the added count: with 8 items, -2
    // becomes 6.
    return ((index % _itemCount) + _itemCount) % _itemCount;
}

int SlotLine::CurrentCenterIndex() const {
    return Wrap(_buttomItemIndex + _maxCount / 2);
}

void SlotLine::InitItems(int itemCount) {
    _itemCount = itemCount;
    InitItems();
}

void SlotLine::InitItems() {
    // Copies are built once; later calls only refill them, so a new template or viewport size has
    // no effect. The early returns leave the flag unset, so a later call can try again.
    if (!_isInitialized) {
        if (!_itemPrefab) {
            Engine::Debug::LogError("SlotLine has no item template");
            return;
        }
        auto& parent = transform();
        auto first = _itemPrefab->Instantiate(&parent);
        if (!first) return;
        _itemHeight = Engine::RectTransform::Ensure(*first).rect().height;
        if (_itemHeight <= 0) {
            Engine::Debug::LogError("SlotLine's item template has no height");
            Engine::Destroy(first);
            return;
        }
        const float viewport = Engine::RectTransform::Ensure(gameObject()).rect().height;
        const int a = static_cast<int>(std::ceil(viewport / _itemHeight));
        // Keeps the count odd so that one copy sits exactly in the middle: 3 rows in view give 5
        // copies, 4 give 7.
        _maxCount = a % 2 == 1 ? a + 2 : a + 3;
        _itemsTotalHeight = _space * static_cast<float>(_maxCount - 1) +
                            _itemHeight * static_cast<float>(_maxCount);
        for (int i = 0; i < _maxCount; ++i) {
            auto item = i == 0 ? first : _itemPrefab->Instantiate(&parent);
            if (!item) continue;
            auto& rect = Engine::RectTransform::Ensure(*item);
            rect.SetAnchorMin({0.5f, 0.5f});
            rect.SetAnchorMax({0.5f, 0.5f});
            rect.SetPivot({0.5f, 0.5f});
        }
        _isInitialized = true;
    }
    Refresh();
}

float SlotLine::ChildY(int index) const {
    return transform().GetChild(index).localPosition().y;
}

void SlotLine::SetChildY(int index, float y) {
    auto& child = transform().GetChild(index);
    auto p = child.localPosition();
    child.SetLocalPosition({p.x, y, p.z});
}

void SlotLine::Refresh() {
    // Puts item 0 in the middle: 8 items on 5 copies start at 6, so the copies show 6, 7, 0, 1, 2.
    _buttomItemIndex = _itemCount - _maxCount / 2;
    _moveDelta = 0;
    const int children = std::min(_maxCount, transform().childCount());
    for (int i = 0; i < children; ++i) {
        // Centres the stack on y = 0: five copies 100 high without spacing rest at -200, -100, 0,
        // 100 and 200.
        SetChildY(i, _itemHeight / 2 + (_space + _itemHeight) * static_cast<float>(i) -
                         _itemsTotalHeight / 2);
        ActionExtension::TryInvoke(onItemRefresh, transform().GetChild(i).gameObject(),
                                   Wrap(i + _buttomItemIndex));
    }
}

void SlotLine::Spin() {
    if (_state != SlotState::Idle) {
        Engine::Debug::LogError("SlotLine is spinning now");
        return;
    }
    SetState(SlotState::Starting);
    ActionExtension::TryInvoke(onSpin);
}

void SlotLine::SetState(SlotState state) {
    const SlotState old = _state;
    // Stored before the callbacks run, so a listener already sees the new state.
    _state = state;
    if (old == SlotState::Loop && state != SlotState::Loop) ActionExtension::TryInvoke(onExitLoop);
    if (state == SlotState::Loop && old != SlotState::Loop) ActionExtension::TryInvoke(onEnterLoop);
}

void SlotLine::StopToItem(int index) {
    if (_state != SlotState::Stopping) SetState(SlotState::Stopping);
    if (index < 0 || index >= _itemCount || !_isInitialized || transform().childCount() == 0)
        return;
    const float d = _itemHeight + _space;
    const int m = CurrentCenterIndex();
    // Adds two full turns so the reel moves down whatever the target, less the part of a step
    // already made. With 8 items, a step of 100, item 6 in the middle and 30 already moved, item 2
    // is 1100 + 100 - 30 = 1170 away, which completes 12 steps.
    _distanceLeft = d * static_cast<float>(index + 2 * _itemCount - m - 1) + d +
                    (ChildY(0) - (_itemHeight / 2 - _itemsTotalHeight / 2));
}

void SlotLine::Update() {
    Tick(static_cast<float>(Engine::Time::deltaTime()),
         static_cast<float>(Engine::Time::fixedDeltaTime()));
}

void SlotLine::Tick(float t, float fixedStep) {
    switch (_state) {
        case SlotState::Starting:
            if (SpinMotion::SpeedUp(_currentSpeed, _loopSpeed, _upSpeed, t))
                SetState(SlotState::Loop);
            break;
        case SlotState::Stopping: {
            if (_distanceLeft <= 0) return;  // asked to stop while at rest: stays put
            MoveDown(SpinMotion::DecelerateStep(_currentSpeed, _distanceLeft, t));
            if (_distanceLeft <= 0) {
                _distanceLeft = 0;
                _currentSpeed = 0;
                // Speed and distance are cleared and the state is Idle before onStop runs, so its
                // listener may call Spin again.
                SetState(SlotState::Idle);
                const int middle = _maxCount / 2;
                if (middle < transform().childCount())
                    ActionExtension::TryInvoke(onStop, transform().GetChild(middle).gameObject(),
                                               CurrentCenterIndex());
            }
            return;
        }
        default:
            break;
    }
    // Tests the state afresh because an onEnterLoop listener may have called StopToItem, in which
    // case the loop movement must not be added.
    if (_state == SlotState::Starting || _state == SlotState::Loop)
        MoveDown(_currentSpeed * fixedStep);
}

void SlotLine::MoveDown(float distance) {
    const int children = transform().childCount();
    if (children == 0 || _maxCount == 0) return;
    for (int i = 0; i < children; ++i) SetChildY(i, ChildY(i) - distance);
    _moveDelta += distance;
    const float d = _itemHeight + _space;
    if (_moveDelta + kLandingEpsilon <= d) return;
    // One long frame can cover several steps: 250 moved at a step of 100 gives k = 2 and leaves
    // 50. The epsilon lets 99.9995 count as a full step, and the clamp below then turns the tiny
    // negative rest into 0.
    const int k = static_cast<int>((_moveDelta + kLandingEpsilon) / d);
    _moveDelta = std::max(0.0f, _moveDelta - static_cast<float>(k) * d);
    const int oldBottom = _buttomItemIndex;
    _buttomItemIndex = Wrap(_buttomItemIndex + k);
    for (int j = 0; j < k; ++j) {
        auto& lowest = transform().GetChild(0);
        auto p = lowest.localPosition();
        // Lifts the lowest copy by the whole stack, from -300 to 200 with five copies at a step of
        // 100. If the bottom index was 6 of 8 items, it now shows 6 + 5 = 11, wrapped to 3.
        lowest.SetLocalPosition({p.x, p.y + static_cast<float>(_maxCount) * d, p.z});
        ActionExtension::TryInvoke(onItemRefresh, lowest.gameObject(),
                                   Wrap(oldBottom + _maxCount + j));
        // Moving it to the end makes the next lowest copy sibling 0 for the next pass.
        lowest.SetAsLastSibling();
    }
}

}  // namespace Marrowby::Play
