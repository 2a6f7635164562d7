#pragma once
/// The asset database: assets by resource path below the asset roots (Application::assetRoots),
/// loaded once and cached by path and type for the run (Runtime's RunServices): a new Runtime
/// starts with nothing loaded and no simulated latency; registered loaders serve every run.
///
/// A resource path has no extension; the file is found by trying, in this order:
///   <path>.prefab.json  Prefab (template)
///   <path>.scene.json   SceneAsset
///   <path>.json         TextAsset
///   <path>.png          Texture2D, or Sprite (the whole image as one sprite)
///   <path>.atlas.json   SpriteAtlas
///   <path>.txt          TextAsset
///   then the extensions other layers register, in the order they were first registered.
/// A typed load only looks at files that a loader of that type reads, so "X.png" and
/// "X.prefab.json" can sit side by side. Paths are checked as Resources::IsValidPath does, and
/// never reach outside a root. Failures log ONE error naming the path and yield null.
/// Main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/Cancellation.h"
#include "platform/Object.h"
#include "platform/SceneManager.h"
#include "platform/Task.h"

namespace Engine {

class GameObject;
class Prefab;
class Transform;

/// What a loader is handed: the resource path, the file found for it and that file's extension.
struct AssetLoadRequest {
    std::string path;
    std::filesystem::path file;
    std::string extension;
};

/// Reads one asset; null with `error` set (a short reason, without the path) on failure. May
/// throw; that counts as a failure. A loader may load what its asset depends on through
/// Assets::LoadDependency.
using AssetLoader =
    std::function<std::shared_ptr<Object>(const AssetLoadRequest& request, std::string& error)>;

/// Accepts assets of a type or of types derived from it (see Assets::Load).
using AssetTypeTest = bool (*)(const Object&);

template <class T>
bool IsAssetOf(const Object& o) {
    if constexpr (std::is_same_v<T, Object>) {
        return true;
    } else {
        return dynamic_cast<const T*>(&o) != nullptr;
    }
}

class Assets {
public:
    /// The cached asset, loading it on first use; null (one error logged) when it is missing,
    /// its file is bad, or it is not a T. Load<Object> loads whatever the first file found is.
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path) {
        static_assert(std::is_base_of_v<Object, T>);
        return std::dynamic_pointer_cast<T>(Load(path, std::type_index(typeid(T)), &IsAssetOf<T>));
    }
    /// Untyped: an asset a loader of exactly `type` reads (Object: any), or, with `fits`, any
    /// asset at the path that `fits` accepts (a type derived from `type`).
    static std::shared_ptr<Object> Load(std::string_view path, std::type_index type,
                                        AssetTypeTest fits = nullptr);

    /// Loads now and completes on a later frame (no earlier than the simulated latency, measured
    /// in real time); null on failure, as Load. Without a running engine it completes at once.
    /// A cancelled token cancels the task.
    template <class T>
    static Task<std::shared_ptr<T>> LoadAsync(std::string path, CancellationToken token = {}) {
        auto untyped =
            LoadAsync(std::move(path), std::type_index(typeid(T)), std::move(token), &IsAssetOf<T>);
        auto asset = co_await untyped;
        co_return std::dynamic_pointer_cast<T>(asset);
    }
    static Task<std::shared_ptr<Object>> LoadAsync(std::string path, std::type_index type,
                                                   CancellationToken token = {},
                                                   AssetTypeTest fits = nullptr);

    /// Every T below `folder` (sub-folders included, every root), ordered by resource path.
    /// Files that fail to load are logged and left out.
    template <class T>
    static std::vector<std::shared_ptr<T>> LoadAll(std::string_view folder) {
        std::vector<std::shared_ptr<T>> out;
        for (auto& asset : LoadAll(folder, std::type_index(typeid(T)), &IsAssetOf<T>))
            if (auto typed = std::dynamic_pointer_cast<T>(asset)) out.push_back(std::move(typed));
        return out;
    }
    static std::vector<std::shared_ptr<Object>> LoadAll(std::string_view folder,
                                                        std::type_index type,
                                                        AssetTypeTest fits = nullptr);

    /// For loaders and template compilers: like Load, but without logging; a load of a path and
    /// type already being loaded (a cycle) fails. `error` names the path.
    static std::shared_ptr<Object> LoadDependency(std::string_view path, std::type_index type,
                                                  std::string& error, AssetTypeTest fits = nullptr);

    static bool IsLoaded(std::string_view path);
    /// Forgets the cached assets of `path` (every type); holders keep theirs.
    static void Unload(std::string_view path);
    static void UnloadAll();

    /// Extra real-time seconds every asynchronous load of this run takes (tests, slow-storage
    /// trials).
    static void SetSimulatedLatency(double seconds);
    static double simulatedLatency();

    /// A new instance of the template; see Prefab::Instantiate. Null (logged) for a null prefab.
    static std::shared_ptr<GameObject> Instantiate(const std::shared_ptr<Prefab>& prefab,
                                                   Transform* parent = nullptr);
    /// Loads the template at `path` and instantiates it.
    static std::shared_ptr<GameObject> Instantiate(std::string_view path,
                                                   Transform* parent = nullptr);

    /// Loads the scene file at `path` ("<path>.scene.json") into a new scene named after the
    /// path's last segment (SceneManager::LoadScene: Single unloads the others first), builds
    /// its roots and announces it on sceneLoaded. A bad file is reported before anything is
    /// unloaded. Null on failure.
    static Scene* LoadScene(std::string_view path, LoadSceneMode mode = LoadSceneMode::Single);
    /// As LoadScene, completing on a later frame (and after the simulated latency). With
    /// `activateOnLoad` false the roots are built inactive until ActivateScene.
    static Task<Scene*> LoadSceneAsync(std::string path, LoadSceneMode mode = LoadSceneMode::Single,
                                       bool activateOnLoad = true, CancellationToken token = {});
    /// Activates the roots of a scene loaded with activateOnLoad false, per their flags. False
    /// when there is nothing waiting for that scene.
    static bool ActivateScene(Scene& scene);

    /// Adds a loader for files ending in `extension` (".wav") producing assets of `type`. A new
    /// extension is tried after all known ones; loaders of one extension are asked in
    /// registration order. Registering the same extension and type again replaces the loader.
    static void RegisterLoader(std::string extension, std::type_index type, AssetLoader loader,
                               std::string typeName = {});
    template <class T>
    static void RegisterLoader(std::string extension, AssetLoader loader, std::string typeName) {
        RegisterLoader(std::move(extension), std::type_index(typeid(T)), std::move(loader),
                       std::move(typeName));
    }
    /// The extensions in lookup order.
    static std::vector<std::string> Extensions();
    /// The display name of an asset type ("Prefab", "Texture2D" …).
    static std::string TypeName(std::type_index type);
};

using AssetDatabase = Assets;

}  // namespace Engine
