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
#include "play/PlayComponents.h"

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

/// The template and the pool of one effect class T (which names its template in `PrefabPath`):
/// the Object Pool the three effects share.
template <class T>
class PooledVFX {
public:
    /// Loads T's template once, then takes a pooled T and hands it to `play(T&, parent)`, with
    /// `parent`'s transform (null for none). Shows nothing when the parent it was meant for
    /// (`hasParent`) went away while the template loaded, or no instance can be had. Completes
    /// with the effect shown, or null.
    template <class Play>
    static Engine::Task<std::shared_ptr<T>> Show(Engine::Ref<Engine::GameObject> parent,
                                                 bool hasParent, Play play) {
        if (!s_prefab) {
            auto load = WaitForPrefab();
            co_await load;
        }
        auto parentObject = parent.Get();
        if (hasParent && !parentObject) co_return nullptr;
        auto effect = TakeInstance<T>(s_prefab);
        if (!effect) co_return nullptr;
        play(*effect, parentObject ? &parentObject->transform() : nullptr);
        co_return effect;
    }

    /// Completes once the template has been loaded, or could not be.
    static Engine::Task<void> WaitForPrefab() {
        if (s_prefab) co_return;
        Game::BVB::RegisterVFXComponents();
        auto load = LoadPrefabOnce(s_prefab, s_isLoading, std::string(T::PrefabPath));
        co_await load;
    }

    /// The loaded template, or null.
    static const std::shared_ptr<Engine::Prefab>& LoadedPrefab() { return s_prefab; }

    /// Forgets the template (tests load another asset folder).
    static void Reset() {
        s_prefab = nullptr;
        s_isLoading = false;
    }

private:
    static inline std::shared_ptr<Engine::Prefab> s_prefab;
    static inline bool s_isLoading = false;
};

/// An HTML colour text: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or one of the common colour names
/// ("red", "cyan", "grey" …); nothing for anything else.
std::optional<Engine::Color> ParseHtmlColor(std::string_view text);

/// `parent`'s object as a weak handle (null for none), so a wait can tell that it went away.
Engine::Ref<Engine::GameObject> HandleOf(Engine::Transform* parent);

}  // namespace Game::VFX::detail
