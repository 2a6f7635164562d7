#pragma once
/// BuiltinJsonLoader: the default asset source of AAResManager. It serves the JSON data assets
/// of the built-in resources (Engine::Resources) as JsonAsset objects, so the manager works
/// before the engine's asset database is plugged in.
///
/// - A load asks for Engine::Object (untyped) or JsonAsset; any other type finds nothing.
/// - LoadAsync completes in a later frame (the Update phase), once the simulated latency has
///   passed since the call, measured in real time (Time::realtimeSinceStartup, unaffected by the
///   time scale). It needs a running Engine::Runtime.
/// - Built-in resources are never unloaded, so Release() only counts.
/// - Scenes are not built-in resources: LoadSceneAsync logs a warning and completes with null.

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/Res/IAssetLoader.h"
#include "platform/Object.h"
#include "platform/Task.h"

namespace OFramework::Res {

/// A JSON data asset of the built-in resources. Its name is the last segment of its path.
class JsonAsset : public Engine::Object {
public:
    JsonAsset(std::string path, std::shared_ptr<const nlohmann::ordered_json> json);

    const std::string& path() const { return _path; }
    /// Never null.
    const nlohmann::ordered_json& json() const { return *_json; }
    std::string ToString() const override;

private:
    std::string _path;
    std::shared_ptr<const nlohmann::ordered_json> _json;
};

class BuiltinJsonLoader : public IAssetLoader {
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

    /// Real-time seconds an asynchronous load takes at least; 0 by default (one frame).
    double SimulatedLatency() const { return _latency; }
    void SetSimulatedLatency(double seconds) { _latency = seconds > 0 ? seconds : 0; }

    /// Handles given back so far.
    int ReleasedCount() const { return _released; }

    /// Whether a load of `type` can find a JsonAsset.
    static bool Serves(std::type_index type);

private:
    double _latency = 0;
    int _released = 0;
};

}  // namespace OFramework::Res
