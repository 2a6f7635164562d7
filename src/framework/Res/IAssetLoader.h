#pragma once
/// IAssetLoader: the asset source behind AAResManager. The engine's asset database plugs in
/// here; BuiltinJsonLoader is the one used until another is set.
///
/// Every asynchronous load the manager starts is given a LoadHandle, numbered by the manager and
/// handed back to the loader's Release() exactly once when game code releases the path it was
/// filed under. A loader that counts references keys them by (path, type, kind).

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/Object.h"
#include "platform/SceneManager.h"
#include "platform/Task.h"

namespace OFramework::Res {

/// What a handle was taken for.
enum class LoadKind { Asset, Scene };

/// One asynchronous load, as filed in the handle tree.
struct LoadHandle {
    /// Unique per manager, from 1; 0 is never used.
    std::uint64_t id = 0;
    std::string path;
    /// The type asked for (typeid(Engine::Object) for an untyped load); typeid(void) for scenes.
    std::type_index type = typeid(void);
    LoadKind kind = LoadKind::Asset;
};

class IAssetLoader {
public:
    virtual ~IAssetLoader() = default;

    /// Loads the asset at `path` as `type`; completes with null on failure (never faults).
    virtual Engine::Task<std::shared_ptr<Engine::Object>> LoadAsync(const std::string& path,
                                                                    std::type_index type) = 0;
    /// The asset at `path` as `type`, or null. Not tracked: needs no release.
    virtual std::shared_ptr<Engine::Object> LoadSync(const std::string& path,
                                                     std::type_index type) = 0;
    /// Every asset of `type` in `folder` (and below it); empty when there is none.
    virtual std::vector<std::shared_ptr<Engine::Object>> LoadAllSync(const std::string& folder,
                                                                     std::type_index type) = 0;
    /// Loads the scene at `path`; completes with the scene, or null on failure.
    virtual Engine::Task<Engine::Scene*> LoadSceneAsync(const std::string& path,
                                                        Engine::LoadSceneMode mode,
                                                        bool activateOnLoad, int priority) = 0;
    /// Gives back one handle taken by an asynchronous load (asset or scene).
    virtual void Release(LoadHandle handle) = 0;
};

}  // namespace OFramework::Res
