#pragma once
/// GameObjectPool: keeps deactivated instances of frequently created scene objects (balls,
/// blocks, effects) for reuse. A self-creating singleton: GameObjectPool::Instance().
///
/// Each pool has a name, a first-in-first-out queue of parked objects, the set of the same
/// objects (so a second return is ignored) and a parent node named after the pool under the
/// inactive "PoolContainer" below the pool's own object; parked objects are therefore inactive.
///
/// Named forms pool scene objects under an explicit name. Typed forms pool the scene object of
/// a component T under T's short class name (the part of T::TypeName after its last '.', or the
/// C++ class name without namespaces when T has no TypeName); callers see the component.
///
/// - PreCreate: creates the pool if missing, then fills it with `count` new objects.
/// - Get: the oldest parked object, else a new one from `constructor`. A parked object destroyed
///   meanwhile, or (typed) one without a T, counts as an empty pool. The typed form moves the
///   object to the root of its scene; the named form leaves it under the pool's parent node for
///   the caller to move.
/// - Return: parks the object (creating the pool if missing); nothing for a null or destroyed
///   object or one already parked. The typed form resets its local position, rotation and scale;
///   the named form keeps its world placement.
/// Without a constructor when one is needed, PreCreate and Get throw std::invalid_argument
/// "Missing Create Function". What onGet / onReturn throw is logged; the operation completes.
/// Taking and returning parked objects allocates nothing once the pool has grown to its size.
/// Main thread only.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "framework/Res/MonoSingleton.h"
#include "framework/Res/PoolStorage.h"
#include "framework/SettingsBase.h"
#include "platform/GameObject.h"
#include "platform/Object.h"

namespace OFramework::Res {

class GameObjectPool : public OFramework::MonoSingleton<GameObjectPool> {
public:
    static constexpr std::string_view TypeName = "OFramework.Res.GameObjectPool";
    static constexpr std::string_view ContainerName = "PoolContainer";
    static constexpr std::string_view MissingCreateFunction = "Missing Create Function";

    using Constructor = std::function<std::shared_ptr<Engine::GameObject>()>;
    using ObjectCallback = std::function<void(const std::shared_ptr<Engine::GameObject>&)>;
    template <class T>
    using TypedConstructor = std::function<std::shared_ptr<T>()>;
    template <class T>
    using TypedCallback = std::function<void(const std::shared_ptr<T>&)>;

    GameObjectPool() = default;

    // ---- Named pools ------------------------------------------------------------------------

    void PreCreate(std::string_view poolName, const Constructor& constructor, int count);
    std::shared_ptr<Engine::GameObject> Get(std::string_view poolName,
                                            const Constructor& constructor,
                                            const ObjectCallback& onGet = {});
    void Return(std::string_view poolName, const std::shared_ptr<Engine::GameObject>& go,
                const ObjectCallback& onReturn = {});

    // ---- Typed pools ------------------------------------------------------------------------

    template <class T>
    void PreCreate(const TypedConstructor<T>& constructor, int count) {
        static_assert(std::is_base_of_v<Engine::Component, T>);
        const std::string& name = PoolName<T>();
        CreatePool(name);
        if (!constructor) throw std::invalid_argument(std::string(MissingCreateFunction));
        for (int i = 0; i < count; ++i) {
            std::shared_ptr<T> script = constructor();
            if (Engine::IsNull(script)) continue;
            auto go = script->gameObjectPtr();
            if (Engine::GameObject* parent = Enqueue(name, go)) MoveUnder(*parent, *go, true);
        }
    }

    template <class T>
    std::shared_ptr<T> Get(const TypedConstructor<T>& constructor,
                           const TypedCallback<T>& onGet = {}) {
        static_assert(std::is_base_of_v<Engine::Component, T>);
        std::shared_ptr<T> script;
        if (auto go = Dequeue(PoolName<T>())) {
            go->transform().SetParent(nullptr);
            script = go->template GetComponent<T>();
        }
        if (!script) {
            if (!constructor) throw std::invalid_argument(std::string(MissingCreateFunction));
            script = constructor();
        }
        if (script && onGet) Notify(onGet, script);
        return script;
    }

    template <class T>
    void Return(const std::shared_ptr<T>& script, const TypedCallback<T>& onReturn = {}) {
        static_assert(std::is_base_of_v<Engine::Component, T>);
        if (Engine::IsNull(script)) return;
        auto go = script->gameObjectPtr();
        if (Engine::IsNull(go)) return;
        Engine::GameObject* parent = Enqueue(PoolName<T>(), go);
        if (!parent) return;
        if (onReturn) Notify(onReturn, script);
        MoveUnder(*parent, *go, true);
    }

    /// The name the typed pools of T go by.
    template <class T>
    static const std::string& PoolName() {
        static const std::string name = [] {
            if constexpr (requires { T::TypeName; })
                return std::string(ShortTypeName(T::TypeName));
            else
                return ShortClassName(typeid(T));
        }();
        return name;
    }

    // ---- Inspection -------------------------------------------------------------------------

    bool HasPool(std::string_view poolName) const;
    /// Objects parked in the pool (destroyed ones included until taken).
    std::size_t ParkedCount(std::string_view poolName) const;
    /// The pool's parent node, or null.
    std::shared_ptr<Engine::GameObject> PoolParent(std::string_view poolName) const;
    /// "PoolContainer", or null before Awake or once destroyed.
    std::shared_ptr<Engine::GameObject> PoolContainer() const { return _poolContainer.Get(); }

    /// The C++ class name without namespaces or template arguments.
    static std::string ShortClassName(const std::type_info& type);

protected:
    void Awake() override;

private:
    void CreatePool(std::string_view poolName);
    /// Queues `go` in the pool (created if missing) and returns the pool's parent node; null
    /// when it was already parked there.
    Engine::GameObject* Enqueue(std::string_view poolName,
                                const std::shared_ptr<Engine::GameObject>& go);
    /// The oldest parked object, taken out of the pool; null when there is none or it has been
    /// destroyed.
    std::shared_ptr<Engine::GameObject> Dequeue(std::string_view poolName);
    static void MoveUnder(Engine::GameObject& parent, Engine::GameObject& go, bool resetLocal);
    Engine::GameObject& Container();
    Engine::GameObject& ParentNode(std::string_view poolName);
    static void LogCallbackFailure();

    template <class F, class A>
    static void Notify(const F& callback, const A& arg) {
        try {
            callback(arg);
        } catch (...) {
            LogCallbackFailure();
        }
    }

    std::map<std::string, ObjectQueue, std::less<>> _namePool;
    std::map<std::string, ObjectSet, std::less<>> _nameSets;
    std::map<std::string, Engine::Ref<Engine::GameObject>, std::less<>> _nameParents;
    Engine::Ref<Engine::GameObject> _poolContainer;
};

}  // namespace OFramework::Res
