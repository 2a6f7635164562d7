#include "cloud/VarnelGlobalBehaviour.h"

#include <cmath>

#include "cloud/Varnel.h"
#include "common/TimesTaskManager.h"
#include "platform/Runtime.h"
#include "platform/Time.h"

namespace Tessik::App::Cloud {

namespace {

Engine::Ref<VarnelGlobalBehaviour>& TheComponent() {
    static Engine::Ref<VarnelGlobalBehaviour> component;
    return component;
}

}  // namespace

std::shared_ptr<VarnelGlobalBehaviour> VarnelGlobalBehaviour::Instance() {
    if (auto existing = TheComponent().Get()) return existing;
    if (!Engine::Runtime::TryCurrent()) return nullptr;
    auto object = Engine::GameObject::Create(kObjectName);
    Engine::DontDestroyOnLoad(*object);
    auto component = object->AddComponent<VarnelGlobalBehaviour>();
    TheComponent() = component;
    return component;
}

void VarnelGlobalBehaviour::SetVarnel(std::shared_ptr<Varnel> varnel) {
    // Clearing only touches an existing component, so a null client does not create the engine
    // object.
    if (!varnel) {
        if (auto existing = TheComponent().Get()) existing->varnel_.reset();
        return;
    }
    if (auto instance = Instance()) instance->varnel_ = varnel;
}

void VarnelGlobalBehaviour::Start() {
    sinceTick_ = 0;
    Tick();
}

void VarnelGlobalBehaviour::Update() {
    sinceTick_ += Engine::Time::deltaTime();
    // A small tolerance: game time accumulates in steps that are not exact in binary.
    if (sinceTick_ + 1e-9 < kTickInterval) return;
    // At most one tick per frame; the remainder keeps the cadence when frames are longer.
    sinceTick_ = std::fmod(sinceTick_ + 1e-9, kTickInterval);
    // A first frame of 0.05 s gets here once and leaves about 0.01 s in sinceTick_.
    Tick();
}

void VarnelGlobalBehaviour::Tick() {
    if (auto varnel = varnel_.lock()) varnel->FlushPendingWrites();
    // Most ticks find nothing due: they start no coroutine and take no reference.
    if (isInTick_ || !Common::TimesTaskManager::HasDueWork()) return;
    RunTick(self<VarnelGlobalBehaviour>()).Forget();
}

Engine::Task<void> VarnelGlobalBehaviour::RunTick(std::shared_ptr<VarnelGlobalBehaviour> self) {
    self->isInTick_ = true;
    // Clears the flag when the coroutine ends, by return or by exception; otherwise one failed
    // tick would block all later ones.
    struct Clear {
        VarnelGlobalBehaviour* owner;
        ~Clear() { owner->isInTick_ = false; }
    } clear{self.get()};
    auto tick = Common::TimesTaskManager::Tick();
    co_await tick;
}

}  // namespace Tessik::App::Cloud
