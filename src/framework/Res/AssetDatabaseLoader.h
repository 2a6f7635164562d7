#pragma once
/// The resource manager's default asset source: the engine's asset database (templates, scenes,
/// textures, sprites, atlases, sounds, text), plus the JSON data records of the built-in
/// resources as JsonAsset. An asset is dropped from the database's cache once every handle of its
/// path has been released; whoever still holds the asset keeps it.

#include <map>
#include <string>

#include "framework/Res/BuiltinJsonLoader.h"

namespace OFramework::Res {

class AssetDatabaseLoader : public BuiltinJsonLoader {
public:
    Engine::Task<std::shared_ptr<Engine::Object>> LoadAsync(const std::string& path,
                                                            std::type_index type) override;
    std::shared_ptr<Engine::Object> LoadSync(const std::string& path,
                                             std::type_index type) override;
    std::vector<std::shared_ptr<Engine::Object>> LoadAllSync(const std::string& folder,
                                                             std::type_index type) override;
    Engine::Task<Engine::Scene*> LoadSceneAsync(const std::string& path, Engine::LoadSceneMode mode,
                                                bool activateOnLoad, int priority) override;
    void Release(LoadHandle handle) override;

private:
    static bool WantsJsonAsset(std::type_index type);
    std::map<std::string, int, std::less<>> _liveLoads;
};

}  // namespace OFramework::Res
