#pragma once
/// AAResManager: the resource manager (full type name "OFramework.Res.AAResManager"). Loads
/// synchronously from the built-in resources and asynchronously through its IAssetLoader, and
/// files every asynchronous load's handle in a tree keyed by the path's segments (see
/// AAResHandler), so that Release(path) gives back exactly the handles taken at or below it.
///
/// - Every LoadAsync / LoadSceneAsync call takes one more handle, even for a path already
///   loaded; a failed load's handle is filed and released like any other.
/// - A path starting with "/" (empty first segment) or an empty path is loaded but not filed:
///   it cannot be released by path.
/// - Root nodes, one per first segment, are never removed.
/// Main thread only. Created by Orrin through the manager registry.

#include <any>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "framework/ManagerRegistry.h"
#include "framework/Res/AAResHandler.h"
#include "framework/Res/IAssetLoader.h"
#include "framework/Res/ResManagerBase.h"

namespace OFramework::Res {

class AAResManager : public ResManagerBase {
    friend class OFramework::ManagerFactory;

public:
    static constexpr std::string_view TypeName = "OFramework.Res.AAResManager";
    /// "本模块只支持通过路径卸载资源": this module only supports unloading resources by path.
    static constexpr std::string_view NotStringMessage =
        "Error param is not string! 本模块只支持通过路径卸载资源";

    AAResManager(const AAResManager&) = delete;
    AAResManager& operator=(const AAResManager&) = delete;

    /// The resource manager when it is an AAResManager, else null.
    static AAResManager* Instance();

    /// Does nothing.
    void Initialize() override {}
    std::string ToString() const override { return std::string(TypeName); }

    ObjectPtr LoadSyncOfType(const std::string& path, std::type_index type) override;
    std::vector<ObjectPtr> LoadAllSyncOfType(const std::string& path,
                                             std::type_index type) override;
    Engine::Task<ObjectPtr> LoadAsyncOfType(const std::string& path, std::type_index type,
                                            Callback<Engine::Object> callback = {}) override;
    Engine::Task<std::vector<ObjectPtr>> LoadAllAsyncOfType(
        const std::vector<std::string>& paths, std::type_index type,
        BatchCallback<Engine::Object> callback = {}) override;
    Engine::Task<Engine::Scene*> LoadSceneAsync(
        const std::string& path, Engine::LoadSceneMode mode = Engine::LoadSceneMode::Single,
        bool activateOnLoad = true, int priority = 100) override;
    void Release(const std::any& obj) override;

    /// Releases what is filed under `path` (see AAResHandler::Release).
    void ReleasePath(std::string_view path);

    /// The asset source; null restores a fresh AssetDatabaseLoader. Handles already filed go back
    /// to the loader that produced them.
    void SetLoader(std::shared_ptr<IAssetLoader> loader);
    const std::shared_ptr<IAssetLoader>& Loader() const { return _loader; }

    /// The root node for `path`'s first segment, created if missing; null for an empty path or
    /// one starting with "/".
    AAResHandler* GetRootHandler(std::string_view path);
    /// The root node for segment `key`, or null; never creates one.
    const AAResHandler* FindRootHandler(std::string_view key) const;
    /// The node at `path`, or null.
    const AAResHandler* FindHandler(std::string_view path) const;
    std::size_t RootCount() const { return _rootHandlers.size(); }

private:
    AAResManager();

    LoadHandle NextHandle(const std::string& path, std::type_index type, LoadKind kind);
    void File(const std::string& path, LoadHandle handle);

    std::map<std::string, std::unique_ptr<AAResHandler>, std::less<>> _rootHandlers;
    std::shared_ptr<IAssetLoader> _loader;
    std::uint64_t _nextHandleId = 1;
};

}  // namespace OFramework::Res
