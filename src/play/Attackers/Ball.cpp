/*
 * Runs a ball's physics state and its skin child. Awake caches raw body and collider pointers that
 * the velocity and pooling methods use, and OnDestroy clears them, so those methods do nothing
 * outside that span. Skins load asynchronously into a map shared by all balls, and each ball then
 * makes its own child from the cached template.
 */
#include "play/Attackers/Ball.h"

#include "config/Tables/BallSkinCfg.h"
#include "framework/Orrin.h"
#include "platform/Assets.h"
#include "platform/GameObject.h"
#include "platform/Physics/Rigidbody2D.h"
#include "platform/Template.h"
#include "platform/Transform.h"
#include "progression/GameSystem/GameSystem.h"

namespace Game::BVB::Attackers {

void Ball::Reflect(Engine::TypeBuilder<Ball>& t) {
    t.Field("_rigidbody2D", &Ball::_rigidbody2D);
}

std::map<int, std::shared_ptr<Engine::Prefab>>& Ball::SkinPrefabs() {
    static std::map<int, std::shared_ptr<Engine::Prefab>> prefabs;
    return prefabs;
}

void Ball::Awake() {
    if (!_rigidbody2D) _rigidbody2D = GetComponent<Engine::Rigidbody2D>();
    _body = _rigidbody2D.Get().get();
    _collider = GetComponent<Engine::Collider2D>().get();
    RefreshSkin();
    if (OFramework::Orrin::EventMgr())
        OFramework::Orrin::RegisterEvent(
            "OnSkinInUse", [this](const OFramework::Event::EventArguments&) { RefreshSkin(); },
            this);
}

void Ball::OnDestroy() {
    // The handler captures this, so it must be gone before the ball is.
    if (OFramework::Orrin::EventMgr()) OFramework::Orrin::UnregisterAll(this);
    _body = nullptr;
    _collider = nullptr;
}

Engine::Vector2 Ball::Velocity() const {
    return _body ? _body->velocity() : Engine::Vector2{};
}

void Ball::SetVelocity(Engine::Vector2 v) {
    if (_body) _body->SetVelocity(v);
}

void Ball::PrepareForPlay() {
    if (_body) {
        _body->SetBodyType(Engine::RigidbodyType2D::Dynamic);
        _body->SetVelocity({});
    }
    if (_collider) _collider->SetEnabled(true);
}

void Ball::DisablePhysics() {
    if (_body) {
        _body->SetVelocity({});
        _body->SetBodyType(Engine::RigidbodyType2D::Kinematic);
    }
    if (_collider) _collider->SetEnabled(false);
}

void Ball::RefreshSkin() {
    if (!Game::GameSystem::Instance()) return;
    // Passing a shared pointer keeps the ball's memory valid while the coroutine waits for the
    // load.
    RefreshSkinAsync(self<Ball>()).Forget();
}

Engine::Task<void> Ball::RefreshSkinAsync(std::shared_ptr<Ball> self) {
    const int id = Game::GameSystem::Instance()->GetBallSkin();
    auto& prefabs = SkinPrefabs();
    if (prefabs.find(id) == prefabs.end()) {
        auto table = OFramework::Orrin::GetCfg<Cfg::BallSkinCfg>();
        const auto* row = table ? table->FindEntry(id) : nullptr;
        // A missing row or a failed load leaves the current skin in place.
        if (!row) co_return;
        auto loaded = co_await OFramework::Orrin::LoadAsync<Engine::Prefab>(row->Prefab());
        if (!loaded) co_return;
        prefabs.emplace(id, loaded);  // another ball may have cached it meanwhile: keep the first
    }
    // The wait may have outlived the ball or the choice of skin. If skin 3 finishes loading after
    // the player switched to 5, this run stops here and the refresh for 5 builds the child.
    if (self->IsDestroyed() || !Game::GameSystem::Instance() ||
        Game::GameSystem::Instance()->GetBallSkin() != id)
        co_return;
    if (auto old = self->_skin.Get())
        Engine::Destroy(std::static_pointer_cast<Engine::Object>(old));
    auto skin = prefabs[id]->Instantiate(&self->transform());
    if (skin) {
        // Centres the skin on the ball, whatever position the template was saved with.
        skin->transform().SetLocalPosition({});
        self->_skin = skin;
    }
}

}  // namespace Game::BVB::Attackers
