/*
 * Sends JsonAsset requests to the built-in JSON loader and everything else to the engine's asset
 * database. Asynchronous database loads are counted per path, and Release counts them down until
 * the asset can be unloaded. Synchronous loads and scenes stay outside that count.
 */
#include "framework/Res/AssetDatabaseLoader.h"

#include "platform/Assets.h"

namespace OFramework::Res {

bool AssetDatabaseLoader::WantsJsonAsset(std::type_index type) {
    return type == std::type_index(typeid(JsonAsset));
}

Engine::Task<std::shared_ptr<Engine::Object>> AssetDatabaseLoader::LoadAsync(
    const std::string& path, std::type_index type) {
    if (WantsJsonAsset(type)) return BuiltinJsonLoader::LoadAsync(path, type);
    // Counted before the load starts, so a load that throws is counted as well. The manager files
    // a handle for that case too, which keeps loads and releases in step.
    ++_liveLoads[path];
    return Engine::Assets::LoadAsync(path, type);
}

std::shared_ptr<Engine::Object> AssetDatabaseLoader::LoadSync(const std::string& path,
                                                              std::type_index type) {
    if (WantsJsonAsset(type)) return BuiltinJsonLoader::LoadSync(path, type);
    return Engine::Assets::Load(path, type);
}

std::vector<std::shared_ptr<Engine::Object>> AssetDatabaseLoader::LoadAllSync(
    const std::string& folder, std::type_index type) {
    if (WantsJsonAsset(type)) return BuiltinJsonLoader::LoadAllSync(folder, type);
    return Engine::Assets::LoadAll(folder, type);
}

Engine::Task<Engine::Scene*> AssetDatabaseLoader::LoadSceneAsync(const std::string& path,
                                                                 Engine::LoadSceneMode mode,
                                                                 bool activateOnLoad, int) {
    // The database has no load priorities: loads complete in the order they were asked for.
    return Engine::Assets::LoadSceneAsync(path, mode, activateOnLoad);
}

void AssetDatabaseLoader::Release(LoadHandle handle) {
    BuiltinJsonLoader::Release(handle);
    if (handle.kind != LoadKind::Asset) return;
    auto it = _liveLoads.find(handle.path);
    if (it == _liveLoads.end()) return;
    // Two loads of "A/x" make the count 2; the first release leaves 1, and the second reaches 0,
    // drops the entry and unloads the path.
    if (--it->second <= 0) {
        _liveLoads.erase(it);
        Engine::Assets::Unload(handle.path);
    }
}

}  // namespace OFramework::Res
