/*
 * Turns a wheel of sectors through Idle, Starting, Loop and StoppingByTarget, one Tick per frame.
 * InitItems fills the sectors while Idle, Spin starts the turn, and StopToItem converts an index
 * into a distance that Tick then uses up. The angle is kept in _eulerZ, which Rotate changes and
 * writes to the rotating object. The current sector is worked out from that angle, so the reported
 * result follows where the wheel stands and not the index asked for.
 */
#include "progression/Wheel/Turntable.h"

#include <algorithm>
#include <cmath>

#include "platform/Debug.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/UI/RectTransform.h"
#include "progression/Wheel/ActionExtension.h"
#include "progression/Wheel/SpinMotion.h"

namespace Marrowby::Play {

namespace {

// fmod keeps the sign of its input, so a negative remainder is lifted by one turn: -495 gives
// -135, then 225.
float Wrap360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0) r += 360.0f;
    return r;
}

}  // namespace

void Turntable::Reflect(Engine::TypeBuilder<Turntable>& t) {
    t.Field("_itemCount", &Turntable::_itemCount)
        .Field("_itemPrefab", &Turntable::_itemPrefab)
        .Field("rotateTransform", &Turntable::rotateTransform)
        .Field("_isClockwise", &Turntable::_isClockwise)
        .Field("_loopSpeed", &Turntable::_loopSpeed)
        .Field("_upSpeed", &Turntable::_upSpeed)
        .Field("_slowdownSpeed", &Turntable::_slowdownSpeed)
        .Field("_stoppingByTargetCircles", &Turntable::_stoppingByTargetCircles)
        .Field("_randomRange", &Turntable::_randomRange);
}

// Takes over the angle the object already has, so GetCurrentIndex fits the laid-out pose before
// the first spin.
void Turntable::Awake() {
    if (_state != TurntableState::Idle) {
        _state = TurntableState::Idle;
        _currentSpeed = 0;
    }
    if (auto* target = RotateObject()) _eulerZ = Wrap360(target->transform().localEulerAngles().z);
}

Engine::GameObject* Turntable::RotateObject() const {
    if (auto target = rotateTransform.Get()) return target.get();
    return &gameObject();
}

// This setter and the ones below take effect only while Idle. StopToItem works out the remaining
// distance for one direction, so a flip halfway would end on another sector.
void Turntable::SetIsClockwise(bool v) {
    if (_state == TurntableState::Idle) _isClockwise = v;
}
void Turntable::SetLoopSpeed(float v) {
    if (_state == TurntableState::Idle) _loopSpeed = v;
}
void Turntable::SetUpSpeed(float v) {
    if (_state == TurntableState::Idle) _upSpeed = v;
}
void Turntable::SetSlowdownSpeed(float v) {
    if (_state == TurntableState::Idle) _slowdownSpeed = v;
}
void Turntable::SetStoppingByTargetCircles(int v) {
    if (_state == TurntableState::Idle) _stoppingByTargetCircles = v;
}

void Turntable::InitItems(int itemCount) {
    _itemCount = itemCount;
    InitItems();
}

void Turntable::InitItems() {
    if (_state != TurntableState::Idle) {
        Engine::Debug::LogError("Trying FreshItems while spinning");
        return;
    }
    _items.erase(std::remove_if(_items.begin(), _items.end(), [](const auto& i) { return !i; }),
                 _items.end());
    const int count = std::max(0, _itemCount);
    auto* parent = RotateObject();
    while (static_cast<int>(_items.size()) < count && _itemPrefab && parent) {
        const int k = static_cast<int>(_items.size());
        auto item = _itemPrefab->Instantiate(&parent->transform());
        if (!item) break;
        // With the pivot at the bottom centre and the position at the parent's origin, each sector
        // turns about the hub.
        Engine::RectTransform::Ensure(*item).SetPivot({0.5f, 0.0f});
        item->transform().SetLocalPosition({0, 0, 0});
        // Integer division: 7 sectors sit at 0, 51, 102, 154 … degrees.
        item->transform().SetLocalEulerAngles({0, 0, static_cast<float>(k * 360 / count)});
        _items.emplace_back(item);
    }
    // Surplus sectors go from the back, so the others keep their indices. A count of zero or less
    // removes them all.
    while (static_cast<int>(_items.size()) > count) {
        Engine::Destroy(_items.back());
        _items.pop_back();
    }
    for (size_t i = 0; i < _items.size(); ++i)
        if (auto item = _items[i].Get())
            ActionExtension::TryInvoke(onItemRefresh, *item, static_cast<int>(i));
}

void Turntable::Spin() {
    if (_state != TurntableState::Idle) {
        Engine::Debug::LogError("Turnable is spinning now");
        return;
    }
    _state = TurntableState::Starting;
    ActionExtension::TryInvoke(onSpin);
}

// Computes the angle to travel; Tick does the turning. Sector k sits at k × sector degrees, so the
// wheel must rest at minus that angle. With 8 sectors, index 3, no random offset, 2 circles and
// the wheel at 90, the target is 225 and the clockwise distance 90 + 720 - 225 = 585; 90 - 585
// wraps to 225. The random range is a fraction of a sector: 0.4 shifts the target by up to 18
// degrees.
void Turntable::StopToItem(int index) {
    const int n = static_cast<int>(_items.size());
    if (index < 0 || index >= n || _itemCount <= 0) {
        Engine::Debug::LogError("Error Target item");
        return;
    }
    const float sector = 360.0f / static_cast<float>(_itemCount);
    const float r = _randomRange == 0 ? 0 : Engine::Random::Range(-_randomRange, _randomRange);
    const float a = std::fmod(-static_cast<float>(index) * sector + 360.0f, 360.0f) + sector * r;
    const float b = _eulerZ;
    const float c = static_cast<float>(_stoppingByTargetCircles) * 360.0f;
    _eulerZLeft = _isClockwise ? b + c - a : a + c - b;
    _state = TurntableState::StoppingByTarget;
    ActionExtension::TryInvoke(onExitLoop);
}

void Turntable::StopToItem(const Engine::GameObject& item) {
    StopToItem([&item](const Engine::GameObject& candidate) { return &candidate == &item; });
}

// The first match wins. An empty function matches nothing and ends in the logged error.
void Turntable::StopToItem(const std::function<bool(const Engine::GameObject&)>& match) {
    for (size_t i = 0; i < _items.size(); ++i) {
        auto item = _items[i].Get();
        if (item && match && match(*item)) {
            StopToItem(static_cast<int>(i));
            return;
        }
    }
    Engine::Debug::LogError("Error Target item");
}

void Turntable::StopImmediatelly() {
    OnStop();
}

void Turntable::Update() {
    Tick(static_cast<float>(Engine::Time::deltaTime()));
}

void Turntable::Tick(float t) {
    switch (_state) {
        case TurntableState::Starting:
            if (SpinMotion::SpeedUp(_currentSpeed, _loopSpeed, _upSpeed, t)) {
                _state = TurntableState::Loop;
                ActionExtension::TryInvoke(onEnterLoop);
            }
            break;
        // The step averages out at half the current speed: 585 degrees from 360 per second take
        // about 3.25 seconds.
        case TurntableState::StoppingByTarget: {
            if (_eulerZLeft <= 0) {
                _eulerZLeft = 0;
                OnStop();
                return;
            }
            // At rest (speed 0) the wheel stays put in this state.
            Rotate(SpinMotion::DecelerateStep(_currentSpeed, _eulerZLeft, t));
            if (_eulerZLeft <= 0) {
                _eulerZLeft = 0;
                OnStop();
            }
            return;
        }
        default:
            break;
    }
    // The state is read again because onEnterLoop may have called StopToItem. Turning here as well
    // would move the wheel without reducing the distance just computed.
    if (_state == TurntableState::Starting || _state == TurntableState::Loop)
        Rotate(_currentSpeed * t);
}

void Turntable::Rotate(float degrees) {
    _eulerZ = Wrap360(_eulerZ + (_isClockwise ? -degrees : degrees));
    if (auto* target = RotateObject()) {
        auto e = target->transform().localEulerAngles();
        target->transform().SetLocalEulerAngles({e.x, e.y, _eulerZ});
    }
}

// The state is Idle again before onStop runs, so the handler may call Spin at once. Without a live
// item at the current index, onStop is not called.
void Turntable::OnStop() {
    _state = TurntableState::Idle;
    _currentSpeed = 0;
    auto item = GetCurrentItem();
    const int index = GetCurrentIndex();
    if (item) ActionExtension::TryInvoke(onStop, *item, index);
}

int Turntable::GetCurrentIndex() const {
    if (_itemCount <= 0) return -1;
    const float s = 360.0f / static_cast<float>(_itemCount);
    const float z = _eulerZ;
    const int index =
        static_cast<int>(std::floor((360.0f - std::fmod(z - s / 2 + 360.0f, 360.0f)) / s));
    // Angles up to half a sector from rest wrap to index 0. With 8 sectors, 22.5 degrees gives 360
    // / 45 = 8, which becomes 0, and 225 gives 157.5 / 45 = 3.5, so index 3.
    return ((index % _itemCount) + _itemCount) % _itemCount;
}

std::shared_ptr<Engine::GameObject> Turntable::GetCurrentItem() const {
    const int index = GetCurrentIndex();
    if (index < 0 || index >= static_cast<int>(_items.size())) return nullptr;
    return _items[static_cast<size_t>(index)].Get();
}

}  // namespace Marrowby::Play
