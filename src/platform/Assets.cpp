/*
 * Turns resource paths into shared asset objects by finding a file, running the loader that reads
 * it and remembering the result. Requests meet in LoadImpl, which checks the cache, walks the
 * extensions in lookup order and hands a match to RunLoader; loaders may re-enter through
 * Assets::LoadDependency, so a stack of running loads guards against cycles. Loader tables live
 * for the whole process in State, while cache, load stack, latency and scenes awaiting activation
 * sit in RunState. Errors travel up as strings and are logged at the public entry points, so a
 * nested failure gives one message. Scenes go through BuildScene, and ActivateScene later finishes
 * those built inactive.
 */
#include "platform/Assets.h"

#include "platform/AudioClip.h"

#include <cxxabi.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/Application.h"
#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/PlayerLoop.h"
#include "platform/Resources.h"
#include "platform/Runtime.h"
#include "platform/Sprite.h"
#include "platform/Template.h"
#include "platform/TextAsset.h"
#include "platform/Texture2D.h"
#include "platform/Time.h"

namespace Engine {
namespace fs = std::filesystem;
namespace {

// 256 << 20 is 268,435,456 bytes; a file of exactly that size still passes. ReadWholeFile applies
// the limit, so it covers the loaders that read through it.
constexpr size_t kMaxFileBytes = 256u << 20;
// Bounds the recursion of loaders that load their dependencies: with 64 loads already running, the
// next nested one is refused.
constexpr size_t kMaxLoadDepth = 64;

// One reader of an extension. An extension can have several that differ by type, as ".png" has for
// Texture2D and Sprite.
struct LoaderEntry {
    std::type_index type;
    AssetLoader load;
};

// The type is the one the asset was cached under, which can be a base of its real type: one object
// may sit in a path's list under both Texture2D and Object.
struct CachedAsset {
    std::type_index type;
    std::shared_ptr<Object> asset;
};

// A scene whose roots were built inactive. Manager and handle together identify it, and each root
// is paired with the active flag from the scene file, to be applied by ActivateScene.
struct PendingScene {
    SceneManager* manager;
    int handle;
    std::vector<std::pair<Ref<GameObject>, bool>> roots;
};

// The loaders serve every run; what was loaded belongs to one (RunState).
struct State {
    // Keeps the lookup order, which the map below cannot do because it sorts its keys.
    std::vector<std::string> extensions;
    std::map<std::string, std::vector<LoaderEntry>, std::less<>> loaders;
    std::map<std::type_index, std::string> typeNames;
};

struct RunState {
    std::map<std::string, std::vector<CachedAsset>, std::less<>> cache;
    // The loads now running, outermost first. RunLoader pushes and pops it in pairs.
    std::vector<std::pair<std::string, std::type_index>> loading;
    double latency = 0;
    std::vector<PendingScene> pendingScenes;
};

RunState& Run() {
    return RunServices::Current().Get<RunState>();
}

// "ui/icons/star" gives "star"; a path without a slash is returned whole.
std::string LastSegment(std::string_view path) {
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string Quote(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// On failure, returns false with a reason in error and leaves text untouched. The size is checked
// before anything is read into memory.
bool ReadWholeFile(const fs::path& file, std::string& text, std::string& error) {
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    if (ec) {
        error = "cannot read the file: " + ec.message();
        return false;
    }
    if (size > kMaxFileBytes) {
        error = "the file is too large";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open the file";
        return false;
    }
    std::ostringstream ss;
    // An empty file inserts no characters, which sets the fail bit on ss but not an error here:
    // the result is an empty text and true.
    ss << in.rdbuf();
    text = ss.str();
    return true;
}

std::shared_ptr<Object> LoadTextAsset(const AssetLoadRequest& r, std::string& error) {
    std::string text;
    if (!ReadWholeFile(r.file, text, error)) return nullptr;
    return std::make_shared<TextAsset>(r.path, std::move(text));
}

std::shared_ptr<Object> LoadAudioClip(const AssetLoadRequest& r, std::string& error) {
    std::string bytes;
    if (!ReadWholeFile(r.file, bytes, error)) return nullptr;
    // Without a slash rfind returns npos, and npos + 1 wraps to 0, so the whole path becomes the
    // name.
    std::string name = r.path.substr(r.path.rfind('/') + 1);
    std::string reason;
    auto clip = AudioClip::ParseWav(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), name,
        &reason);
    if (!clip) error = "\"" + r.path + "\" is not a usable WAV file: " + reason;
    return clip;
}

std::shared_ptr<Object> LoadPrefab(const AssetLoadRequest& r, std::string& error) {
    std::string text;
    if (!ReadWholeFile(r.file, text, error)) return nullptr;
    return Prefab::Parse(text, r.path, error);
}

std::shared_ptr<Object> LoadSceneAsset(const AssetLoadRequest& r, std::string& error) {
    std::string text;
    if (!ReadWholeFile(r.file, text, error)) return nullptr;
    return SceneAsset::Parse(text, r.path, error);
}

std::shared_ptr<Object> LoadTexture(const AssetLoadRequest& r, std::string& error) {
    auto texture = Texture2D::LoadPng(r.file, error);
    if (texture) texture->SetName(LastSegment(r.path));
    return texture;
}

// Asks for the same path as a Texture2D, so the sprite shares the cached texture instead of
// decoding the PNG twice. This is no cycle for RunLoader, because its stack compares the type as
// well as the path.
std::shared_ptr<Object> LoadLoneSprite(const AssetLoadRequest& r, std::string& error) {
    auto texture = std::dynamic_pointer_cast<Texture2D>(
        Assets::LoadDependency(r.path, std::type_index(typeid(Texture2D)), error));
    if (!texture) return nullptr;
    return Sprite::FromTexture(LastSegment(r.path), std::move(texture));
}

std::shared_ptr<Object> LoadAtlas(const AssetLoadRequest& r, std::string& error) {
    std::string text;
    if (!ReadWholeFile(r.file, text, error)) return nullptr;
    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(text);
    } catch (const std::exception& e) {
        error = std::string("malformed JSON: ") + e.what();
        return nullptr;
    }
    // Without a "texture" entry the image is expected beside the atlas under the same path:
    // "ui/icons.atlas.json" uses "ui/icons.png".
    std::string texturePath = r.path;
    if (json.is_object() && json.contains("texture")) {
        if (!json["texture"].is_string()) {
            error = "\"texture\" must be the resource path of a PNG";
            return nullptr;
        }
        texturePath = json["texture"].get<std::string>();
    }
    // Kept apart from error so that the message can say the texture failed, not the atlas file
    // itself.
    std::string textureError;
    auto texture = std::dynamic_pointer_cast<Texture2D>(
        Assets::LoadDependency(texturePath, std::type_index(typeid(Texture2D)), textureError));
    if (!texture) {
        error = "texture: " + textureError;
        return nullptr;
    }
    return SpriteAtlas::FromJson(json, std::move(texture), LastSegment(r.path), error);
}

// Replacing a loader keeps its place in the list and the extension's place in the lookup order; a
// new extension goes to the end.
void AddLoader(State& s, std::string extension, std::type_index type, AssetLoader loader) {
    if (std::find(s.extensions.begin(), s.extensions.end(), extension) == s.extensions.end())
        s.extensions.push_back(extension);
    auto& list = s.loaders[extension];
    for (auto& entry : list) {
        if (entry.type == type) {
            entry.load = std::move(loader);
            return;
        }
    }
    list.push_back({type, std::move(loader)});
}

// Built on first use and never freed, so it stays usable while other static objects are being
// destroyed.
State& TheState() {
    static State* s = [] {
        auto* st = new State();
        // The order of these calls is the lookup order. It also decides between loaders of one
        // extension: an Object load of a ".png" gets a Texture2D, because that loader comes before
        // Sprite's.
        AddLoader(*st, ".prefab.json", typeid(Prefab), &LoadPrefab);
        AddLoader(*st, ".scene.json", typeid(SceneAsset), &LoadSceneAsset);
        AddLoader(*st, ".json", typeid(TextAsset), &LoadTextAsset);
        AddLoader(*st, ".png", typeid(Texture2D), &LoadTexture);
        AddLoader(*st, ".png", typeid(Sprite), &LoadLoneSprite);
        AddLoader(*st, ".atlas.json", typeid(SpriteAtlas), &LoadAtlas);
        AddLoader(*st, ".txt", typeid(TextAsset), &LoadTextAsset);
        AddLoader(*st, ".wav", typeid(AudioClip), &LoadAudioClip);
        st->typeNames = {{typeid(Object), "asset"},
                         {typeid(Prefab), "Prefab"},
                         {typeid(SceneAsset), "SceneAsset"},
                         {typeid(TextAsset), "TextAsset"},
                         {typeid(Texture2D), "Texture2D"},
                         {typeid(Sprite), "Sprite"},
                         {typeid(SpriteAtlas), "SpriteAtlas"},
                         {typeid(AudioClip), "AudioClip"}};
        return st;
    }();
    return *s;
}

// The file `path` + `extension` names in the first root holding it, if it is a regular file.
std::optional<fs::path> FileFor(std::string_view path, const std::string& extension) {
    auto file = Resources::Resolve(path, extension);
    std::error_code ec;
    if (!file || !fs::is_regular_file(*file, ec)) return std::nullopt;
    return file;
}

// Compares types exactly. A cached Sprite is not found for a base type until it has also been
// cached under that base.
std::shared_ptr<Object> FindCached(std::string_view path, std::type_index type) {
    auto& cache = Run().cache;
    auto it = cache.find(path);
    if (it == cache.end()) return nullptr;
    for (auto& c : it->second)
        if (c.type == type) return c.asset;
    return nullptr;
}

void Cache(std::string_view path, std::type_index type, std::shared_ptr<Object> asset) {
    auto& list = Run().cache[std::string(path)];
    for (auto& c : list) {
        if (c.type == type) {
            c.asset = std::move(asset);
            return;
        }
    }
    list.push_back({type, std::move(asset)});
}

// Runs one loader with the cache, cycle and depth checks around it. A failure returns null with an
// error naming path, type and file; nothing is cached then, so the next request tries again.
std::shared_ptr<Object> RunLoader(std::string_view path, const std::string& extension,
                                  const fs::path& file, const LoaderEntry& loader,
                                  std::string& error) {
    // LoadImpl looked under the requested type; this looks under the loader's own, so an Object or
    // base class request reuses an asset already loaded by its exact type.
    if (auto cached = FindCached(path, loader.type)) return cached;
    const std::string typeName = Assets::TypeName(loader.type);
    const std::string where = "Cannot load " + Quote(path) + " (" + typeName + ", " +
                              Quote(std::string(path) + extension) + "): ";
    // Reports the loop from its first member. With A and B running and B asking for A again, the
    // match is at index 0 and the message ends "A -> B -> A".
    auto& loading = Run().loading;
    for (size_t i = 0; i < loading.size(); ++i) {
        if (loading[i].first == path && loading[i].second == loader.type) {
            std::string chain;
            for (size_t k = i; k < loading.size(); ++k) chain += loading[k].first + " -> ";
            error = where + "cycle of nested assets: " + chain + std::string(path);
            return nullptr;
        }
    }
    if (loading.size() >= kMaxLoadDepth) {
        error = where + "assets nested deeper than " + std::to_string(kMaxLoadDepth);
        return nullptr;
    }
    loading.emplace_back(std::string(path), loader.type);
    std::shared_ptr<Object> asset;
    std::string reason;
    // Nothing a loader throws may leave this block, or the pop below would be skipped and the path
    // would look like a cycle from then on.
    try {
        AssetLoadRequest request{std::string(path), file, extension};
        asset = loader.load(request, reason);
    } catch (...) {
        asset = nullptr;
        reason = ExceptionText(std::current_exception());
    }
    // Nested loads have removed their own entries by now, so the last one is this load's.
    Run().loading.pop_back();
    if (!asset) {
        error = where + (reason.empty() ? "the loader failed" : reason);
        return nullptr;
    }
    if (asset->name().empty()) asset->SetName(LastSegment(path));
    Cache(path, loader.type, asset);
    return asset;
}

// Works in two passes: first the loaders of exactly the requested type, then, with a fits test,
// the loaders of whatever files exist. Nothing is logged here; the caller decides what to do with
// error.
std::shared_ptr<Object> LoadImpl(std::string_view path, std::type_index type, AssetTypeTest fits,
                                 std::string& error) {
    if (!Resources::IsValidPath(path)) {
        error = "Invalid asset path: " + Quote(path);
        return nullptr;
    }
    State& s = TheState();
    // Comes before any file lookup, so a changed or deleted file goes unnoticed until the path is
    // unloaded.
    if (auto cached = FindCached(path, type)) return cached;
    const bool any = type == std::type_index(typeid(Object));
    std::vector<std::string> found;
    for (const std::string& ext : s.extensions) {
        auto file = FileFor(path, ext);
        if (!file) continue;
        found.push_back(ext);
        for (const LoaderEntry& loader : s.loaders[ext]) {
            if (!any && loader.type != type) continue;
            // The first matching loader settles the request, even when it fails: a broken
            // "x.prefab.json" makes an Object load fail and does not fall through to "x.png".
            auto asset = RunLoader(path, ext, *file, loader, error);
            if (asset && any) Cache(path, type, asset);
            return asset;
        }
    }
    if (found.empty()) {
        error = "Asset not found: " + Quote(path) + " (" + Assets::TypeName(type) + ")";
        return nullptr;
    }
    if (fits && !any) {
        // A type no loader names exactly (a base class): whatever is there, if it is one.
        for (const std::string& ext : found) {
            auto file = FileFor(path, ext);
            if (!file) continue;
            for (const LoaderEntry& loader : s.loaders[ext]) {
                // Reasons from this pass are dropped, since a file of another type is no error in
                // itself. If nothing fits, the message below names the first file found. Assets
                // loaded on the way stay cached under their own types.
                std::string ignored;
                auto asset = RunLoader(path, ext, *file, loader, ignored);
                if (asset && fits(*asset)) {
                    Cache(path, type, asset);
                    return asset;
                }
            }
        }
    }
    error = "Asset " + Quote(path) + " is not a " + Assets::TypeName(type) + " (found " +
            Quote(std::string(path) + found.front()) + ")";
    return nullptr;
}

// Without a Runtime no frames advance, so waiting for a later one would never end.
bool WaitNeeded() {
    return Runtime::TryCurrent() != nullptr;
}

// Creates the scene and builds the roots inside LoadScene's callback. Exceptions are logged and
// become null.
Scene* BuildScene(const SceneAsset& asset, LoadSceneMode mode, bool activate) {
    try {
        auto& manager = SceneManager::Instance();
        // Carries the result of Build out of the callback; it stays false if the build fails.
        bool built = false;
        std::vector<std::shared_ptr<GameObject>> roots;
        Scene& scene = manager.LoadScene(LastSegment(asset.path()), mode,
                                         [&](Scene&) { built = asset.Build(activate, &roots); });
        if (!built) return nullptr;
        if (!activate) {
            // Drops waiting scenes with no live root left, so abandoned ones do not pile up. A
            // scene without roots counts as such too, as none_of is true for an empty list.
            std::erase_if(Run().pendingScenes, [](const PendingScene& p) {
                return std::none_of(p.roots.begin(), p.roots.end(),
                                    [](const auto& r) { return static_cast<bool>(r.first); });
            });
            PendingScene pending{&manager, scene.handle(), {}};
            const auto& tree = asset.tree();
            // Built roots and the file's root indices run in parallel: roots[i] came from
            // tree.objects[tree.roots[i]]. Stopping at the shorter list keeps both lookups in
            // range.
            for (size_t i = 0; i < roots.size() && i < tree.roots.size(); ++i)
                pending.roots.emplace_back(roots[i],
                                           tree.objects[static_cast<size_t>(tree.roots[i])].active);
            Run().pendingScenes.push_back(std::move(pending));
        }
        return &scene;
    } catch (...) {
        Debug::LogError("Cannot load scene \"" + asset.path() +
                        "\": " + ExceptionText(std::current_exception()));
        return nullptr;
    }
}

}  // namespace

std::shared_ptr<Object> Assets::Load(std::string_view path, std::type_index type,
                                     AssetTypeTest fits) {
    std::string error;
    auto asset = LoadImpl(path, type, fits, error);
    if (!asset) Debug::LogError(error);
    return asset;
}

std::shared_ptr<Object> Assets::LoadDependency(std::string_view path, std::type_index type,
                                               std::string& error, AssetTypeTest fits) {
    return LoadImpl(path, type, fits, error);
}

Task<std::shared_ptr<Object>> Assets::LoadAsync(std::string path, std::type_index type,
                                                CancellationToken token, AssetTypeTest fits) {
    // The loading is done here in one go and a failure is logged at once; what follows delays
    // completion alone.
    auto asset = Load(path, type, fits);
    if (!WaitNeeded()) co_return asset;
    const long long frame = Time::frameCount();
    // Measured after the load. With latency 0.5, a load finished in frame 100 at 10.0 s completes
    // at the first Update check past frame 100 at 10.5 s or later.
    const double readyAt = Time::realtimeSinceStartup() + Run().latency;
    auto wait = WaitUntil(
        [frame, readyAt] {
            return Time::frameCount() > frame && Time::realtimeSinceStartup() >= readyAt;
        },
        PlayerLoopTiming::Update, std::move(token));
    co_await wait;
    co_return asset;
}

std::vector<std::shared_ptr<Object>> Assets::LoadAll(std::string_view folder, std::type_index type,
                                                     AssetTypeTest fits) {
    std::vector<std::shared_ptr<Object>> out;
    if (!Resources::IsValidPath(folder)) {
        Debug::LogError("Invalid asset path: " + Quote(folder));
        return out;
    }
    State& s = TheState();
    const bool any = type == std::type_index(typeid(Object));
    // False when no loader names the type, as for a base class. Then files of every known
    // extension become candidates, and those that don't fit are skipped silently.
    bool exactExists = any;
    for (auto& [ext, list] : s.loaders)
        for (auto& l : list) exactExists = exactExists || l.type == type;
    // Longest extensions first, so "X.prefab.json" is not taken for "X.prefab" + ".json".
    std::vector<std::string> byLength = s.extensions;
    std::stable_sort(
        byLength.begin(), byLength.end(),
        [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    // Sorts the results by path and merges duplicates, such as one path present in two roots or
    // "x.png" beside "x.json".
    std::set<std::string> paths;
    for (const fs::path& root : Application::assetRoots()) {
        std::error_code ec;
        fs::path canonRoot = fs::weakly_canonical(root, ec);
        if (ec) continue;
        fs::path dir = fs::weakly_canonical(root / std::string(folder), ec);
        if (ec || !fs::is_directory(dir, ec)) continue;
        // Both paths are resolved first, so a folder that leaves the root through a symbolic link
        // shows up as ".." and is skipped. "." would be the root itself, which is skipped too.
        auto rel = dir.lexically_relative(canonRoot);
        if (rel.empty() || *rel.begin() == ".." || *rel.begin() == ".") continue;
        for (fs::recursive_directory_iterator
                 it(dir, fs::directory_options::skip_permission_denied, ec),
             end;
             !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            const std::string name = it->path().lexically_relative(dir).generic_string();
            for (const std::string& ext : byLength) {
                // Equal length would leave nothing for the resource name, as with a file called
                // just ".json".
                if (name.size() <= ext.size() ||
                    name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
                    continue;
                bool wanted = any || !exactExists;
                for (auto& l : s.loaders[ext]) wanted = wanted || l.type == type;
                if (wanted) {
                    std::string resource =
                        std::string(folder) + "/" + name.substr(0, name.size() - ext.size());
                    if (Resources::IsValidPath(resource)) paths.insert(std::move(resource));
                }
                // Stops at the longest matching extension whether or not it was wanted.
                // "X.atlas.json" therefore never counts as a ".json" TextAsset called "X.atlas".
                break;
            }
        }
    }
    // Goes through LoadImpl by path, not by the file found above, so the usual root and extension
    // order picks the file and cached assets are reused.
    for (const std::string& p : paths) {
        std::string error;
        auto asset = LoadImpl(p, type, fits, error);
        if (asset) {
            out.push_back(std::move(asset));
        } else if (exactExists) {
            Debug::LogError(error);
        }
    }
    return out;
}

// True if the path is cached under any type, not necessarily the one the caller wants next.
bool Assets::IsLoaded(std::string_view path) {
    auto& cache = Run().cache;
    auto it = cache.find(path);
    return it != cache.end() && !it->second.empty();
}

// Dependencies cached under other paths stay: unloading an atlas keeps a texture that has its own
// path.
void Assets::Unload(std::string_view path) {
    auto& cache = Run().cache;
    if (auto it = cache.find(path); it != cache.end()) cache.erase(it);
}

// Clears the cache alone; latency and scenes waiting for activation are kept.
void Assets::UnloadAll() {
    Run().cache.clear();
}

// Negative values and NaN fail the comparison and become 0.
void Assets::SetSimulatedLatency(double seconds) {
    Run().latency = seconds > 0 ? seconds : 0;
}

double Assets::simulatedLatency() {
    return Run().latency;
}

std::shared_ptr<GameObject> Assets::Instantiate(const std::shared_ptr<Prefab>& prefab,
                                                Transform* parent) {
    if (!prefab) {
        Debug::LogError("Cannot instantiate a null template");
        return nullptr;
    }
    return prefab->Instantiate(parent);
}

std::shared_ptr<GameObject> Assets::Instantiate(std::string_view path, Transform* parent) {
    auto prefab = Load<Prefab>(path);
    return prefab ? prefab->Instantiate(parent) : nullptr;
}

Scene* Assets::LoadScene(std::string_view path, LoadSceneMode mode) {
    auto asset = Load<SceneAsset>(path);
    return asset ? BuildScene(*asset, mode, true) : nullptr;
}

Task<Scene*> Assets::LoadSceneAsync(std::string path, LoadSceneMode mode, bool activateOnLoad,
                                    CancellationToken token) {
    // The file is read and parsed before the wait, and the scene is built after it. Holding the
    // asset here keeps it alive even if the path is unloaded in between.
    auto asset = Load<SceneAsset>(path);
    if (WaitNeeded()) {
        const long long frame = Time::frameCount();
        const double readyAt = Time::realtimeSinceStartup() + Run().latency;
        auto wait = WaitUntil(
            [frame, readyAt] {
                return Time::frameCount() > frame && Time::realtimeSinceStartup() >= readyAt;
            },
            PlayerLoopTiming::Update, std::move(token));
        co_await wait;
    }
    // Checked after the wait, so a failed load also completes on a later frame.
    if (!asset) co_return nullptr;
    co_return BuildScene(*asset, mode, activateOnLoad);
}

// Works once per scene, because the entry is removed when found; a second call returns false.
bool Assets::ActivateScene(Scene& scene) {
    auto& pending = Run().pendingScenes;
    SceneManager* manager = Runtime::TryCurrent() ? &SceneManager::Instance() : nullptr;
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (it->manager != manager || it->handle != scene.handle()) continue;
        // The roots are moved out and the entry erased before any SetActive, so the loop below
        // holds no iterator into the list should activation change it.
        auto roots = std::move(it->roots);
        pending.erase(it);
        bool any = false;
        for (auto& [ref, active] : roots) {
            auto go = ref.Get();
            // A root destroyed or moved to another scene since the build is left alone. One whose
            // flag is false still counts as found, so the result can be true with nothing switched
            // on.
            if (!go || go->scene() != &scene) continue;
            any = true;
            go->SetActive(active);
        }
        return any;
    }
    return false;
}

// Throws before any state changes if the loader is empty or the extension is "", ".", lacks the
// leading dot or contains a slash. An empty typeName leaves the existing display name in place.
void Assets::RegisterLoader(std::string extension, std::type_index type, AssetLoader loader,
                            std::string typeName) {
    if (extension.size() < 2 || extension[0] != '.' || extension.find('/') != std::string::npos ||
        !loader)
        throw std::invalid_argument("an asset loader needs an extension such as \".wav\"");
    auto& s = TheState();
    AddLoader(s, std::move(extension), type, std::move(loader));
    if (!typeName.empty()) s.typeNames[type] = std::move(typeName);
}

std::vector<std::string> Assets::Extensions() {
    return TheState().extensions;
}

// Types without a registered name get their demangled C++ name, or the raw one if demangling
// fails.
std::string Assets::TypeName(std::type_index type) {
    auto& names = TheState().typeNames;
    if (auto it = names.find(type); it != names.end()) return it->second;
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && demangled ? demangled : type.name();
    // __cxa_demangle allocates its result with malloc, so it must be released with free, which
    // accepts null after a failure.
    std::free(demangled);
    return out;
}

}  // namespace Engine
