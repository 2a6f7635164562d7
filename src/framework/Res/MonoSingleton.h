#pragma once
/// MonoSingleton<T>: base of self-creating singleton components. T derives from
/// MonoSingleton<T>, has a public parameterless constructor and a
/// `static constexpr std::string_view TypeName` (its full dotted type name).
///
/// T::Instance():
/// 1. none once applicationIsQuitting is set;
/// 2. else, under the lock, the instance if it is alive; otherwise an active T found in the
///    active scene or the DontDestroyOnLoad scene (its object is then kept across scene loads);
///    otherwise a new object "(singleton) " + T::TypeName with a T, kept across scene loads.
/// When the instance is destroyed it sets applicationIsQuitting, so Instance() returns none from
/// then on, and calls OnSingletonDestory(). Another T that was never the instance does neither.
/// A T overriding OnDestroy() calls MonoSingleton<T>::OnDestroy().
///
/// The instance is held weakly (Engine::Ref): it reads null once destroyed, never dangles.
/// Instance() needs a running Engine::Runtime (else std::logic_error). Main thread, like every
/// scene operation; the lock is recursive so that T's Awake may reach Instance().
///
/// Destroying the Runtime destroys the instance too. applicationIsQuitting belongs to the run
/// it was set in: it holds until that Runtime is gone (and between runs), and a new Runtime
/// starts without it, so tests that run several Runtimes need no reset.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"

namespace OFramework {

template <class T>
class MonoSingleton : public Engine::Component {
public:
    static std::shared_ptr<T> Instance() {
        if (ApplicationIsQuitting()) return nullptr;
        std::lock_guard lock(_lock);
        if (auto alive = _instance.Get()) return alive;
        auto& scenes = Engine::SceneManager::Instance();
        std::shared_ptr<T> found = FindIn(scenes.activeScene());
        if (!found) found = FindIn(scenes.dontDestroyOnLoadScene());
        if (!found) {
            auto go = Engine::GameObject::Create("(singleton) " + std::string(T::TypeName));
            // T's Awake runs inside AddComponent; an Instance() call from there finds this same
            // component in the scene.
            found = go->template AddComponent<T>();
        }
        _instance = found;
        Engine::DontDestroyOnLoad(found->gameObject());
        return found;
    }

    /// True once the instance has been destroyed, until another Runtime starts.
    static bool ApplicationIsQuitting() {
        if (_quittingRun == 0) return false;
        auto* rt = Engine::Runtime::TryCurrent();
        return !rt || rt->id() == _quittingRun;
    }

    /// Clears applicationIsQuitting and forgets the instance. For tests only.
    static void ResetForTests() {
        std::lock_guard lock(_lock);
        _quittingRun = 0;
        _instance.Reset();
    }

protected:
    MonoSingleton() = default;

    void OnDestroy() override {
        Engine::Ref<T> self(std::static_pointer_cast<T>(shared_from_this()));
        if (!(self == _instance)) return;
        auto* rt = Engine::Runtime::TryCurrent();
        _quittingRun = rt ? rt->id() : ~std::uint64_t{0};
        OnSingletonDestory();
    }

    /// Called once the instance is being destroyed.
    virtual void OnSingletonDestory() {}

private:
    static std::shared_ptr<T> FindIn(const Engine::Scene& scene) {
        for (const auto& root : scene.GetRootGameObjects())
            if (auto t = root->template GetComponentInChildren<T>()) return t;
        return nullptr;
    }

    static inline Engine::Ref<T> _instance;
    // The id of the Runtime in which the instance was destroyed; 0 when it was not.
    static inline std::uint64_t _quittingRun = 0;
    static inline std::recursive_mutex _lock;
};

}  // namespace OFramework
