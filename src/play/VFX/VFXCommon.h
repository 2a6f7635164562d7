#pragma once
/// What the three effects share: their template loaded once, pooled instances, item colours.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/Res/GameObjectPool.h"
#include "platform/Color.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Task.h"
#include "platform/Template.h"

namespace Game::VFX::detail {

/// Loads the template at `path` into `prefab` once. The first caller marks `isLoading` and loads;
/// callers arriving meanwhile wait, checking once per frame, until that load has ended. Completes
/// with the template, or null when it could not be loaded (the flag is cleared, so a later call
/// tries again).
Engine::Task<std::shared_ptr<Engine::Prefab>> LoadPrefabOnce(
    std::shared_ptr<Engine::Prefab>& prefab, bool& isLoading, std::string path);

/// A new active instance of `prefab` named `name`, or null when it cannot be built.
std::shared_ptr<Engine::GameObject> NewInstance(const Engine::Prefab& prefab,
                                                std::string_view name);

/// The oldest pooled T, else a new instance of `prefab` named after the class. Null when there is
/// no pool (the process is ending) or the template carries no T.
template <class T>
std::shared_ptr<T> TakeInstance(const std::shared_ptr<Engine::Prefab>& prefab) {
    auto pool = OFramework::Res::GameObjectPool::Instance();
    if (!pool || !prefab) return nullptr;
    return pool->template Get<T>([&prefab]() -> std::shared_ptr<T> {
        auto go = NewInstance(*prefab, OFramework::Res::GameObjectPool::PoolName<T>());
        return go ? go->template GetComponent<T>() : nullptr;
    });
}

/// Parks `effect` in its pool again (nothing once the pool is gone).
template <class T>
void ReturnInstance(const std::shared_ptr<T>& effect) {
    if (auto pool = OFramework::Res::GameObjectPool::Instance()) pool->Return(effect);
}

/// An HTML colour text: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or one of the common colour names
/// ("red", "cyan", "grey" …); nothing for anything else.
std::optional<Engine::Color> ParseHtmlColor(std::string_view text);

/// `parent`'s object as a weak handle (null for none), so a wait can tell that it went away.
Engine::Ref<Engine::GameObject> HandleOf(Engine::Transform* parent);

}  // namespace Game::VFX::detail
