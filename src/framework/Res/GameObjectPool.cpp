/*
 * Parks game objects in named pools and hands them out again, constructing new ones when a pool
 * has nothing to give. A pool consists of a queue of parked objects, a set that detects
 * duplicates, and a parent node under one shared inactive container. Return and PreCreate go
 * through Enqueue and then move the object under the parent node; Get goes through Dequeue and
 * falls back to the constructor. Queue and set must change together, since the set decides whether
 * an object may be parked.
 */
#include "framework/Res/GameObjectPool.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>

#include "framework/PDebug.h"
#include "platform/Transform.h"

namespace OFramework::Res {

std::string GameObjectPool::ShortClassName(const std::type_info& type) {
    std::string name = type.name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence the free below. If it fails, the
    // mangled name is kept.
    if (char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status)) {
        if (status == 0) name = demangled;
        std::free(demangled);
    }
    // Template arguments go first because they may contain "::" themselves. "A::Box<B::C>" becomes
    // "A::Box" and then "Box"; in the reverse order it would end as "C>".
    if (auto angle = name.find('<'); angle != std::string::npos) name.erase(angle);
    if (auto colons = name.rfind("::"); colons != std::string::npos) name.erase(0, colons + 2);
    return name;
}

void GameObjectPool::Awake() {
    Container();
}

Engine::GameObject& GameObjectPool::Container() {
    // Looked up on each call, so a container that was destroyed is replaced the next time one is
    // needed.
    if (auto existing = _poolContainer.Get()) return *existing;
    auto container = Engine::GameObject::Create(std::string(ContainerName), &transform());
    container->SetActive(false);
    _poolContainer = container;
    return *container;
}

Engine::GameObject& GameObjectPool::ParentNode(std::string_view poolName) {
    auto it = _nameParents.find(poolName);
    if (it == _nameParents.end()) it = _nameParents.emplace(std::string(poolName), nullptr).first;
    if (auto parent = it->second.Get()) return *parent;
    // Made again when someone destroyed it (its parked objects went with it).
    auto parent = Engine::GameObject::Create(std::string(poolName), &Container().transform());
    it->second = parent;
    return *parent;
}

void GameObjectPool::CreatePool(std::string_view poolName) {
    if (_namePool.find(poolName) == _namePool.end()) {
        _namePool.emplace(std::string(poolName), ObjectQueue{});
        // Queue and set are created as a pair; Enqueue and Dequeue use the set's entry without
        // checking that it exists.
        _nameSets.emplace(std::string(poolName), ObjectSet{});
    }
    ParentNode(poolName);
}

Engine::GameObject* GameObjectPool::Enqueue(std::string_view poolName,
                                            const std::shared_ptr<Engine::GameObject>& go) {
    auto queue = _namePool.find(poolName);
    if (queue == _namePool.end()) {
        CreatePool(poolName);
        queue = _namePool.find(poolName);
    }
    auto set = _nameSets.find(poolName);
    // Returning an object that is already parked yields null here. Without this check it would sit
    // in the queue twice and could be handed to two callers.
    if (!set->second.insert(go.get())) return nullptr;
    queue->second.push(go);
    return &ParentNode(poolName);
}

std::shared_ptr<Engine::GameObject> GameObjectPool::Dequeue(std::string_view poolName) {
    auto queue = _namePool.find(poolName);
    if (queue == _namePool.end() || queue->second.empty()) return nullptr;
    std::shared_ptr<Engine::GameObject> go = queue->second.pop();
    // The address has to leave the set along with the object, or the next Return of it would be
    // refused as a duplicate.
    _nameSets.find(poolName)->second.erase(go.get());
    // An object destroyed while parked is dropped and reported as null, which makes Get construct
    // a new one.
    if (go->IsDestroyed()) return nullptr;
    return go;
}

void GameObjectPool::MoveUnder(Engine::GameObject& parent, Engine::GameObject& go,
                               bool resetLocal) {
    Engine::Transform& t = go.transform();
    if (!resetLocal) {
        t.SetParent(&parent.transform(), true);
        return;
    }
    t.SetParent(&parent.transform(), false);
    t.SetLocalPosition(Engine::Vector3::zero());
    t.SetLocalRotation(Engine::Quaternion::identity());
    t.SetLocalScale(Engine::Vector3::one());
}

void GameObjectPool::PreCreate(std::string_view poolName, const Constructor& constructor,
                               int count) {
    // Comes first so that a count of zero or less still sets up the pool and its parent node.
    CreatePool(poolName);
    if (!constructor) throw std::invalid_argument(std::string(MissingCreateFunction));
    for (int i = 0; i < count; ++i) {
        auto go = constructor();
        // A constructor that yields nothing usable is skipped, so fewer than `count` objects may
        // end up parked.
        if (Engine::IsNull(go)) continue;
        if (Engine::GameObject* parent = Enqueue(poolName, go)) MoveUnder(*parent, *go, false);
    }
}

std::shared_ptr<Engine::GameObject> GameObjectPool::Get(std::string_view poolName,
                                                        const Constructor& constructor,
                                                        const ObjectCallback& onGet) {
    std::shared_ptr<Engine::GameObject> go = Dequeue(poolName);
    if (!go) {
        // The constructor is required only when nothing can be reused; a Get served from the queue
        // works without one.
        if (!constructor) throw std::invalid_argument(std::string(MissingCreateFunction));
        go = constructor();
    }
    // Runs for reused and new objects alike. A reused object has not been moved out of the pool's
    // parent node, so placing it is left to the callback or the caller.
    if (go && onGet) Notify(onGet, go);
    return go;
}

void GameObjectPool::Return(std::string_view poolName,
                            const std::shared_ptr<Engine::GameObject>& go,
                            const ObjectCallback& onReturn) {
    if (Engine::IsNull(go)) return;
    Engine::GameObject* parent = Enqueue(poolName, go);
    // Null means the object was already parked, so a repeated Return neither notifies nor moves it
    // again.
    if (!parent) return;
    // The callback runs before the move, so it still sees the object under its previous parent,
    // although the object is already queued.
    if (onReturn) Notify(onReturn, go);
    MoveUnder(*parent, *go, false);
}

bool GameObjectPool::HasPool(std::string_view poolName) const {
    return _namePool.find(poolName) != _namePool.end();
}

std::size_t GameObjectPool::ParkedCount(std::string_view poolName) const {
    auto it = _namePool.find(poolName);
    return it == _namePool.end() ? 0 : it->second.size();
}

std::shared_ptr<Engine::GameObject> GameObjectPool::PoolParent(std::string_view poolName) const {
    auto it = _nameParents.find(poolName);
    // Unlike ParentNode this never creates anything: an unknown pool or a destroyed node gives
    // null.
    return it == _nameParents.end() ? nullptr : it->second.Get();
}

void GameObjectPool::LogCallbackFailure() {
    // current_exception is set only while an exception is being handled, so this must be called
    // from inside a catch block.
    PDebug::LogError("Pool callback failed: {0}", Engine::ExceptionText(std::current_exception()));
}

}  // namespace OFramework::Res
