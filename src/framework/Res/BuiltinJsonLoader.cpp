/*
 * Serves JSON files of the built-in resources as JsonAsset objects, at once or after a simulated
 * delay. Single loads, delayed loads and folder scans all end in LoadAsset, which checks the type,
 * reads the JSON and wraps it. Folder scans first turn files into extensionless paths relative to
 * the assets folder. A type that is not served, or JSON that is not found, gives null or is left
 * out of the list.
 */
#include "framework/Res/BuiltinJsonLoader.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "framework/PDebug.h"
#include "platform/Application.h"
#include "platform/PlayerLoop.h"
#include "platform/Resources.h"
#include "platform/Time.h"

namespace OFramework::Res {
namespace fs = std::filesystem;
namespace {

std::shared_ptr<Engine::Object> LoadAsset(const std::string& path, std::type_index type) {
    if (!BuiltinJsonLoader::Serves(type)) return nullptr;
    auto json = Engine::Resources::LoadJson(path);
    if (!json) return nullptr;
    return std::make_shared<JsonAsset>(path, std::move(json));
}

// Static, with everything by value: the loader may be replaced while a load waits.
Engine::Task<std::shared_ptr<Engine::Object>> LoadLater(std::string path, std::type_index type,
                                                        double latency) {
    // The deadline is fixed before the first wait, so the frame counts towards the latency. With a
    // latency of 0.5 s and a frame of 0.02 s, about 0.48 s remain for the delay below.
    const double readyAt = Engine::Time::realtimeSinceStartup() + latency;
    auto frame = Engine::NextFrame(Engine::PlayerLoopTiming::Update);
    // Awaited even with zero latency, so callers can rely on the result arriving in a later frame.
    co_await frame;
    const double left = readyAt - Engine::Time::realtimeSinceStartup();
    if (left > 0) {
        auto delay = Engine::Delay(left, Engine::DelayType::Realtime);
        co_await delay;
    }
    // The JSON is read only now, after the wait, so the result reflects the resources at
    // completion time.
    co_return LoadAsset(path, type);
}

}  // namespace

JsonAsset::JsonAsset(std::string path, std::shared_ptr<const nlohmann::ordered_json> json)
    : _path(std::move(path)), _json(std::move(json)) {
    // json() dereferences this pointer unchecked, so a null argument is replaced by an empty
    // document.
    if (!_json) _json = std::make_shared<const nlohmann::ordered_json>();
    auto slash = _path.rfind('/');
    // "Data/Items/Sword" is named "Sword"; a path without a slash is used whole.
    SetName(slash == std::string::npos ? _path : _path.substr(slash + 1));
}

std::string JsonAsset::ToString() const {
    return name() + " (OFramework.Res.JsonAsset)";
}

bool BuiltinJsonLoader::Serves(std::type_index type) {
    // Only these two exact types match; a type_index knows nothing of base classes.
    return type == std::type_index(typeid(Engine::Object)) ||
           type == std::type_index(typeid(JsonAsset));
}

Engine::Task<std::shared_ptr<Engine::Object>> BuiltinJsonLoader::LoadAsync(const std::string& path,
                                                                           std::type_index type) {
    // The latency is copied into the load, so changing it later leaves waiting loads as they were.
    return LoadLater(path, type, _latency);
}

std::shared_ptr<Engine::Object> BuiltinJsonLoader::LoadSync(const std::string& path,
                                                            std::type_index type) {
    return LoadAsset(path, type);
}

std::vector<std::shared_ptr<Engine::Object>> BuiltinJsonLoader::LoadAllSync(
    const std::string& folder, std::type_index type) {
    std::vector<std::shared_ptr<Engine::Object>> out;
    if (!Serves(type)) return out;
    std::error_code ec;
    // The root is made canonical so that the relative paths computed below start at the assets
    // folder. The error_code overloads report a missing or unreadable folder as an empty result
    // instead of throwing.
    fs::path root = fs::weakly_canonical(Engine::Application::assetsPath(), ec);
    if (ec) return out;
    fs::path dir = root;
    if (!folder.empty()) {
        // Resolve() refuses anything that could lead out of the assets folder.
        auto resolved = Engine::Resources::Resolve(folder, "");
        if (!resolved) return out;
        dir = *resolved;
    }
    if (!fs::is_directory(dir, ec)) return out;

    std::vector<std::string> paths;
    // An error while advancing ends the scan, and the files found up to then are still loaded.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
        fs::path rel = it->path().lexically_relative(root);
        // Turns a file such as Data/Items.json under the root into "Data/Items", with forward
        // slashes on every platform, which is the form LoadAsset takes.
        rel.replace_extension();
        paths.push_back(rel.generic_string());
    }
    // Directory iteration order is unspecified; sorting gives the same result order on each run.
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths)
        if (auto asset = LoadAsset(p, type)) out.push_back(std::move(asset));
    return out;
}

Engine::Task<Engine::Scene*> BuiltinJsonLoader::LoadSceneAsync(const std::string& path,
                                                               Engine::LoadSceneMode /*mode*/,
                                                               bool /*activateOnLoad*/,
                                                               int /*priority*/) {
    PDebug::LogWarning("Built-in resources hold no scenes; cannot load \"{0}\"", path);
    // Completes normally with null, so awaiting code sees a missing scene and not an exception.
    return Engine::Task<Engine::Scene*>::FromResult(nullptr);
}

void BuiltinJsonLoader::Release(LoadHandle /*handle*/) {
    ++_released;
}

}  // namespace OFramework::Res
