/*
 * Runs loads through the current loader, turns their failures into logged empty results, and files
 * a handle for each asynchronous load so that it can be released by path. An asynchronous asset
 * load starts at the loader, has its handle filed, and is then completed by the detached
 * FinishLoad coroutine; batches are built from such loads and joined by FinishBatch. Release runs
 * the other way, from a path to its root node and down the handler tree. Synchronous loads file no
 * handle, so releasing a path gives nothing back for them.
 */
#include "framework/Res/AAResManager.h"

#include <exception>
#include <utility>

#include "framework/PDebug.h"
#include "framework/Res/AssetDatabaseLoader.h"

namespace OFramework::Res {
namespace {

using ObjectPtr = ResManagerBase::ObjectPtr;

// Completes the caller's task first, then runs the callback, as callers expect.
Engine::Task<void> FinishLoad(Engine::Task<ObjectPtr> load,
                              Engine::TaskCompletionSource<ObjectPtr> done,
                              ResManagerBase::Callback<Engine::Object> callback, std::string path) {
    // Stays null when the load throws, so the awaiting code and the callback both see a failure as
    // a null object, not as an exception.
    ObjectPtr result;
    try {
        result = co_await load;
    } catch (...) {
        // A failed load completes with nothing.
        PDebug::LogError("Load of \"{0}\" failed: {1}", path,
                         Engine::ExceptionText(std::current_exception()));
    }
    done.TrySetResult(result);
    if (callback) {
        // Nobody awaits this coroutine, so a callback's exception has to end here. The caller's
        // task is already complete by now and keeps its result.
        try {
            callback(result);
        } catch (...) {
            PDebug::LogError("Load callback of \"{0}\" failed: {1}", path,
                             Engine::ExceptionText(std::current_exception()));
        }
    }
}

// The parameters are taken by value because the coroutine keeps running after LoadAllAsyncOfType
// has returned and its locals are gone.
Engine::Task<void> FinishBatch(std::vector<Engine::Task<ObjectPtr>> loads,
                               Engine::TaskCompletionSource<std::vector<ObjectPtr>> done,
                               ResManagerBase::BatchCallback<Engine::Object> callback) {
    // Slot i belongs to path i whatever order the loads finish in, and a failed load leaves null
    // in its slot.
    std::vector<ObjectPtr> results(loads.size());
    // The loads run concurrently; waiting on them in order only fills the slots.
    for (size_t i = 0; i < loads.size(); ++i) results[i] = co_await loads[i];
    // The awaits above need no try block: the tasks come from LoadAsyncOfType, where FinishLoad
    // completes them with a value even after a failure. An empty path list arrives here directly
    // and completes with an empty vector.
    done.TrySetResult(results);
    if (callback) {
        try {
            callback(results);
        } catch (...) {
            PDebug::LogError("Batch load callback failed: {0}",
                             Engine::ExceptionText(std::current_exception()));
        }
    }
}

// Holds its own copy of the path, since the caller's string may be gone by the time a failure is
// logged.
Engine::Task<Engine::Scene*> FinishScene(Engine::Task<Engine::Scene*> load, std::string path) {
    try {
        Engine::Scene* scene = co_await load;
        co_return scene;
    } catch (...) {
        PDebug::LogError("Scene load of \"{0}\" failed: {1}", path,
                         Engine::ExceptionText(std::current_exception()));
    }
    co_return nullptr;
}

}  // namespace

AAResManager::AAResManager() : _loader(std::make_shared<AssetDatabaseLoader>()) {}

AAResManager* AAResManager::Instance() {
    // The cast yields null both when no manager exists and when the registered one is of another
    // type, so callers must check.
    return dynamic_cast<AAResManager*>(ResManagerBase::Instance());
}

void AAResManager::SetLoader(std::shared_ptr<IAssetLoader> loader) {
    // _loader is never left null, which is why the load methods use it unchecked.
    _loader = loader ? std::move(loader) : std::make_shared<AssetDatabaseLoader>();
}

ObjectPtr AAResManager::LoadSyncOfType(const std::string& path, std::type_index type) {
    try {
        return _loader->LoadSync(path, type);
    } catch (...) {
        PDebug::LogError("Load of \"{0}\" failed: {1}", path,
                         Engine::ExceptionText(std::current_exception()));
        return nullptr;
    }
}

std::vector<ObjectPtr> AAResManager::LoadAllSyncOfType(const std::string& path,
                                                       std::type_index type) {
    try {
        return _loader->LoadAllSync(path, type);
    } catch (...) {
        PDebug::LogError("Load of folder \"{0}\" failed: {1}", path,
                         Engine::ExceptionText(std::current_exception()));
        return {};
    }
}

LoadHandle AAResManager::NextHandle(const std::string& path, std::type_index type, LoadKind kind) {
    LoadHandle handle;
    // Ids count up from 1 and are used up even for paths that end up not being filed.
    handle.id = _nextHandleId++;
    handle.path = path;
    handle.type = type;
    handle.kind = kind;
    return handle;
}

void AAResManager::File(const std::string& path, LoadHandle handle) {
    // The handle is paired with the loader in use now, so File must follow the load call before
    // SetLoader can swap it. An empty path or one starting with "/" has no root, and its handle is
    // dropped while the load goes on.
    if (AAResHandler* root = GetRootHandler(path))
        root->AddHandle(path, std::move(handle), _loader);
}

Engine::Task<ObjectPtr> AAResManager::LoadAsyncOfType(const std::string& path, std::type_index type,
                                                      Callback<Engine::Object> callback) {
    Engine::Task<ObjectPtr> load;
    try {
        load = _loader->LoadAsync(path, type);
    } catch (...) {
        // An exception thrown by the call itself becomes a failed task, so FinishLoad handles it
        // like a later failure. The handle is filed either way, which keeps one release per call.
        load = Engine::Task<ObjectPtr>::FromException(std::current_exception());
    }
    // Filed before anything can complete, so a callback may already release the path.
    File(path, NextHandle(path, type, LoadKind::Asset));
    Engine::TaskCompletionSource<ObjectPtr> done;
    // Taken before FinishLoad starts; the copy of `done` passed to that coroutine is what
    // completes this task.
    auto task = done.GetTask();
    FinishLoad(std::move(load), done, std::move(callback), path).Forget();
    return task;
}

Engine::Task<std::vector<ObjectPtr>> AAResManager::LoadAllAsyncOfType(
    const std::vector<std::string>& paths, std::type_index type,
    BatchCallback<Engine::Object> callback) {
    std::vector<Engine::Task<ObjectPtr>> loads;
    loads.reserve(paths.size());
    // Duplicates are not merged: a list naming "A/x" twice starts two loads, files two handles and
    // needs two releases. No callback is passed per path, so only the batch callback runs.
    for (const auto& path : paths) loads.push_back(LoadAsyncOfType(path, type));
    Engine::TaskCompletionSource<std::vector<ObjectPtr>> done;
    auto task = done.GetTask();
    FinishBatch(std::move(loads), done, std::move(callback)).Forget();
    return task;
}

Engine::Task<Engine::Scene*> AAResManager::LoadSceneAsync(const std::string& path,
                                                          Engine::LoadSceneMode mode,
                                                          bool activateOnLoad, int priority) {
    Engine::Task<Engine::Scene*> load;
    try {
        load = _loader->LoadSceneAsync(path, mode, activateOnLoad, priority);
    } catch (...) {
        load = Engine::Task<Engine::Scene*>::FromException(std::current_exception());
    }
    // A scene has no asset type, so void fills the field; loaders tell scene handles apart by
    // their kind.
    File(path, NextHandle(path, typeid(void), LoadKind::Scene));
    return FinishScene(std::move(load), path);
}

void AAResManager::Release(const std::any& obj) {
    // The pointer form of any_cast returns null on a mismatch instead of throwing, and it matches
    // exact types only. Each way of holding text therefore needs its own test; a string literal
    // put in an any arrives as const char*.
    if (const auto* s = std::any_cast<std::string>(&obj)) {
        ReleasePath(*s);
    } else if (const auto* v = std::any_cast<std::string_view>(&obj)) {
        ReleasePath(*v);
    } else if (const auto* c = std::any_cast<const char*>(&obj)) {
        // A null pointer cannot be turned into a string_view, so it is ignored without a log
        // entry.
        if (*c) ReleasePath(*c);
    } else if (const auto* m = std::any_cast<char*>(&obj)) {
        if (*m) ReleasePath(*m);
    } else {
        // An empty any matches none of the types above and ends up here too.
        PDebug::LogError(NotStringMessage);
    }
}

void AAResManager::ReleasePath(std::string_view path) {
    if (AAResHandler* root = GetRootHandler(path)) root->Release(path);
}

AAResHandler* AAResManager::GetRootHandler(std::string_view path) {
    if (path.empty()) return nullptr;
    std::string_view key = FirstSegment(path);
    if (key.empty()) return nullptr;
    auto it = _rootHandlers.find(key);
    if (it == _rootHandlers.end())
        it = _rootHandlers
                 .emplace(std::string(key), std::make_unique<AAResHandler>(std::string(key)))
                 .first;
    // The pointer stays valid when more roots are added, because the map owns each node through a
    // unique_ptr and roots are not erased.
    return it->second.get();
}

const AAResHandler* AAResManager::FindRootHandler(std::string_view key) const {
    auto it = _rootHandlers.find(key);
    return it == _rootHandlers.end() ? nullptr : it->second.get();
}

const AAResHandler* AAResManager::FindHandler(std::string_view path) const {
    // An empty path finds nothing, since GetRootHandler never creates a root with an empty key.
    const AAResHandler* root = FindRootHandler(FirstSegment(path));
    return root ? root->FindNode(path) : nullptr;
}

}  // namespace OFramework::Res
