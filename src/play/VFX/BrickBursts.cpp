/*
 * Picks each shard's random velocity and spin once, at the start of a burst, and afterwards
 * derives its whole pose from the burst's age. That age is also the set's state: negative means
 * idle and hidden, anything else is the seconds flown. Awake must have built the sets before Burst
 * can show anything; Update then ages them and returns finished ones to idle.
 */
#include "play/VFX/BrickBursts.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/GameObject.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/UI/CanvasGroup.h"
#include "platform/UI/Image.h"
#include "platform/UI/RectTransform.h"

namespace Game::VFX {

namespace {
BrickBursts* g_instance = nullptr;
constexpr float kTwoPi = 6.28318530718f;
}  // namespace

void BrickBursts::Reflect(Engine::TypeBuilder<BrickBursts>& t) {
    t.Field("_burstCount", &BrickBursts::_burstCount)
        .Field("_shardCount", &BrickBursts::_shardCount)
        .Field("_seconds", &BrickBursts::_seconds)
        .Field("_speed", &BrickBursts::_speed)
        .Field("_gravity", &BrickBursts::_gravity)
        .Field("_shardSize", &BrickBursts::_shardSize)
        .Field("_shardSprite", &BrickBursts::_shardSprite);
}

BrickBursts* BrickBursts::Instance() {
    return g_instance;
}

void BrickBursts::Awake() {
    g_instance = this;
    // The counts are read only here, so later changes to the fields have no effect. The lower
    // limits guarantee a set with at least one shard, so Burst does not divide by a zero shard
    // count.
    const int sets = std::clamp(_burstCount, 1, 256);
    const int shards = std::clamp(_shardCount, 1, 64);
    _sets.resize(static_cast<size_t>(sets));
    for (int i = 0; i < sets; ++i) {
        Set& set = _sets[static_cast<size_t>(i)];
        auto root = Engine::GameObject::Create("Burst" + std::to_string(i), &transform());
        root->SetLayer(gameObject().layer());
        Engine::RectTransform::Ensure(*root).SetSizeDelta({0, 0});
        set.group = root->AddComponent<Engine::UI::CanvasGroup>();
        // Neither the group nor its images take raycasts, so flying shards do not catch touches
        // meant for what lies beneath.
        set.group->SetBlocksRaycasts(false);
        set.shards.resize(static_cast<size_t>(shards));
        for (auto& shard : set.shards) {
            auto go = Engine::GameObject::Create("Shard", &root->transform());
            go->SetLayer(gameObject().layer());
            Engine::RectTransform::Ensure(*go).SetSizeDelta({_shardSize, _shardSize});
            auto image = go->AddComponent<Engine::UI::Image>();
            image->SetRaycastTarget(false);
            if (_shardSprite) image->SetSprite(_shardSprite);
            shard.object = go;
            shard.image = image;
        }
        root->SetActive(false);
        set.root = root;
    }
}

void BrickBursts::OnDestroy() {
    // A newer instance may have woken before this one is destroyed; the pointer is then its own
    // and must stay.
    if (g_instance == this) g_instance = nullptr;
}

float BrickBursts::NextRandom() {
    // Unsigned arithmetic wraps at 32 bits, which is well defined. The upper 24 bits divided by
    // 2^24 give a value from 0 up to but not including 1, which a float holds exactly.
    _random = _random * 1664525u + 1013904223u;
    return static_cast<float>(_random >> 8) / static_cast<float>(1u << 24);
}

void BrickBursts::Burst(Engine::Vector3 position, Engine::Color colour) {
    if (_sets.empty()) return;
    // The oldest set: an idle one if there is any, else the one flying longest.
    Set* pick = &_sets.front();
    for (auto& set : _sets) {
        // An idle set beats a busy one; between two of a kind the lower start number wins. With A
        // busy (4), B idle (2) and C idle (3), B replaces A and C does not replace B.
        if ((set.age < 0) != (pick->age < 0)) {
            if (set.age < 0) pick = &set;
        } else if (set.started < pick->started) {
            pick = &set;
        }
    }
    auto root = pick->root.Get();
    if (!root) return;
    pick->age = 0;
    pick->started = ++_bursts;
    const Engine::Vector3 local = transform().InverseTransformPoint(position);
    root->transform().SetLocalPosition({local.x, local.y, 0});
    const float count = static_cast<float>(pick->shards.size());
    for (size_t i = 0; i < pick->shards.size(); ++i) {
        Shard& shard = pick->shards[i];
        // Spread round the circle, a little up, each at its own speed and spin.
        const float angle = (static_cast<float>(i) + NextRandom() * 0.8f) / count * kTwoPi;
        const float speed = _speed * (0.55f + 0.6f * NextRandom());
        shard.velocity = {std::cos(angle) * speed, std::sin(angle) * speed + _speed * 0.35f};
        shard.spin = (NextRandom() - 0.5f) * 900;
        if (auto image = shard.image.Get()) {
            // Every other shard a touch lighter, so the burst reads as pieces, not a blot.
            const float k = i % 2 ? 0.35f : 0.0f;
            image->SetColor({colour.r + (1 - colour.r) * k, colour.g + (1 - colour.g) * k,
                             colour.b + (1 - colour.b) * k, 1});
        }
    }
    // Posed before it is shown, or a reused set would appear with the faded, scattered pose of its
    // last burst.
    Pose(*pick);
    root->SetActive(true);
}

int BrickBursts::ActiveCount() const {
    return static_cast<int>(
        std::count_if(_sets.begin(), _sets.end(), [](const Set& s) { return s.age >= 0; }));
}

void BrickBursts::Pose(Set& set) {
    // The pose depends on age alone, so frame rate does not bend the path. Halfway through its
    // life a burst has alpha 0.75 and scale 0.7; at the end these reach 0 and 0.4.
    const float t = set.age;
    const float life = std::clamp(t / std::max(_seconds, 0.01f), 0.0f, 1.0f);
    if (auto group = set.group.Get()) group->SetAlpha(1 - life * life);
    const float scale = 1 - 0.6f * life;
    for (auto& shard : set.shards) {
        auto go = shard.object.Get();
        if (!go) continue;
        Engine::Transform& tr = go->transform();
        tr.SetLocalPosition(
            {shard.velocity.x * t, shard.velocity.y * t - 0.5f * _gravity * t * t, 0});
        tr.SetLocalEulerAngles({0, 0, shard.spin * t});
        tr.SetLocalScale({scale, scale, 1});
    }
}

void BrickBursts::Update() {
    const float dt = static_cast<float>(Engine::Time::deltaTime());
    for (auto& set : _sets) {
        if (set.age < 0) continue;
        set.age += dt;
        if (set.age >= _seconds) {
            // The start number is kept, so idle sets are reused in the order they were last
            // launched.
            set.age = -1;
            if (auto root = set.root.Get()) root->SetActive(false);
            continue;
        }
        Pose(set);
    }
}

}  // namespace Game::VFX
