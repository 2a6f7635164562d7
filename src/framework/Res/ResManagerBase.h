#pragma once
/// ResManagerBase: the framework's resource manager interface (reached through
/// ResManagerBase::Instance() or Orrin::ResMgr()). Game code names assets by resource path and
/// never holds load handles: every asynchronous load files one, and Release(path) gives back the
/// handles filed under that path or any leading part of it.
///
/// The virtual slots take the asset type as a std::type_index; the typed forms (LoadSync<T>,
/// LoadAsync<T> …) wrap them and cast the result to T, yielding null for an asset of another
/// type. T is an Engine::Object. The untyped forms load Engine::Object.
///
/// Callbacks run on the main thread after the returned task has completed; one that throws is
/// logged.

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "framework/ManagerBase.h"
#include "platform/Object.h"
#include "platform/SceneManager.h"
#include "platform/Task.h"

namespace OFramework::Res {

class ResManagerBase : public OFramework::ManagerBase<ResManagerBase> {
public:
    static constexpr std::string_view TypeName = "OFramework.Res.ResManagerBase";

    using ObjectPtr = std::shared_ptr<Engine::Object>;
    template <class T>
    using Callback = std::function<void(const std::shared_ptr<T>&)>;
    template <class T>
    using BatchCallback = std::function<void(const std::vector<std::shared_ptr<T>>&)>;

    // ---- Slots -------------------------------------------------------------------------------

    /// The built-in asset at `path` as `type`, or null. Not tracked; needs no release.
    virtual ObjectPtr LoadSyncOfType(const std::string& path, std::type_index type) = 0;
    /// Every built-in asset of `type` in the folder `path`. Not tracked.
    virtual std::vector<ObjectPtr> LoadAllSyncOfType(const std::string& path,
                                                     std::type_index type) = 0;
    /// Loads `path` as `type`; completes with the asset, or null when the load fails (never
    /// faults), then calls `callback` with the same value. Takes one handle, filed under `path`.
    virtual Engine::Task<ObjectPtr> LoadAsyncOfType(const std::string& path, std::type_index type,
                                                    Callback<Engine::Object> callback = {}) = 0;
    /// Loads every path concurrently; completes with the assets in the order of `paths` (null
    /// where a load failed) once all are done, then calls `callback` with that list.
    virtual Engine::Task<std::vector<ObjectPtr>> LoadAllAsyncOfType(
        const std::vector<std::string>& paths, std::type_index type,
        BatchCallback<Engine::Object> callback = {}) = 0;
    /// Loads a scene by key; completes with the scene, or null. Takes one handle, filed under
    /// `path`.
    virtual Engine::Task<Engine::Scene*> LoadSceneAsync(
        const std::string& path, Engine::LoadSceneMode mode = Engine::LoadSceneMode::Single,
        bool activateOnLoad = true, int priority = 100) = 0;
    /// `obj` is a path (std::string, std::string_view, const char*): releases what is filed under
    /// it. Anything else is logged as an error and releases nothing.
    virtual void Release(const std::any& obj) = 0;

    // ---- Typed forms ---------------------------------------------------------------------------

    ObjectPtr LoadSync(const std::string& path) {
        return LoadSyncOfType(path, typeid(Engine::Object));
    }
    template <class T>
    std::shared_ptr<T> LoadSync(const std::string& path) {
        static_assert(std::is_base_of_v<Engine::Object, T>);
        return std::dynamic_pointer_cast<T>(LoadSyncOfType(path, typeid(T)));
    }

    std::vector<ObjectPtr> LoadAllSync(const std::string& path) {
        return LoadAllSyncOfType(path, typeid(Engine::Object));
    }
    template <class T>
    std::vector<std::shared_ptr<T>> LoadAllSync(const std::string& path) {
        static_assert(std::is_base_of_v<Engine::Object, T>);
        std::vector<std::shared_ptr<T>> out;
        for (auto& obj : LoadAllSyncOfType(path, typeid(T)))
            if (auto t = std::dynamic_pointer_cast<T>(obj)) out.push_back(std::move(t));
        return out;
    }

    Engine::Task<ObjectPtr> LoadAsync(const std::string& path,
                                      Callback<Engine::Object> callback = {}) {
        return LoadAsyncOfType(path, typeid(Engine::Object), std::move(callback));
    }
    template <class T>
    Engine::Task<std::shared_ptr<T>> LoadAsync(const std::string& path, Callback<T> callback = {}) {
        static_assert(std::is_base_of_v<Engine::Object, T>);
        if constexpr (std::is_same_v<T, Engine::Object>) {
            return LoadAsyncOfType(path, typeid(T), std::move(callback));
        } else {
            Callback<Engine::Object> untyped;
            if (callback)
                untyped = [callback = std::move(callback)](const ObjectPtr& obj) {
                    callback(std::dynamic_pointer_cast<T>(obj));
                };
            return CastOne<T>(LoadAsyncOfType(path, typeid(T), std::move(untyped)));
        }
    }

    Engine::Task<std::vector<ObjectPtr>> LoadAllAsync(const std::vector<std::string>& paths,
                                                      BatchCallback<Engine::Object> callback = {}) {
        return LoadAllAsyncOfType(paths, typeid(Engine::Object), std::move(callback));
    }
    template <class T>
    Engine::Task<std::vector<std::shared_ptr<T>>> LoadAllAsync(
        const std::vector<std::string>& paths, BatchCallback<T> callback = {}) {
        static_assert(std::is_base_of_v<Engine::Object, T>);
        if constexpr (std::is_same_v<T, Engine::Object>) {
            return LoadAllAsyncOfType(paths, typeid(T), std::move(callback));
        } else {
            BatchCallback<Engine::Object> untyped;
            if (callback)
                untyped = [callback = std::move(callback)](const std::vector<ObjectPtr>& list) {
                    callback(CastList<T>(list));
                };
            return CastAll<T>(LoadAllAsyncOfType(paths, typeid(T), std::move(untyped)));
        }
    }

protected:
    ResManagerBase() = default;

private:
    template <class T>
    static std::vector<std::shared_ptr<T>> CastList(const std::vector<ObjectPtr>& list) {
        std::vector<std::shared_ptr<T>> out;
        out.reserve(list.size());
        for (auto& obj : list) out.push_back(std::dynamic_pointer_cast<T>(obj));
        return out;
    }
    template <class T>
    static Engine::Task<std::shared_ptr<T>> CastOne(Engine::Task<ObjectPtr> task) {
        ObjectPtr obj = co_await task;
        co_return std::dynamic_pointer_cast<T>(obj);
    }
    template <class T>
    static Engine::Task<std::vector<std::shared_ptr<T>>> CastAll(
        Engine::Task<std::vector<ObjectPtr>> task) {
        std::vector<ObjectPtr> list = co_await task;
        co_return CastList<T>(list);
    }
};

}  // namespace OFramework::Res
