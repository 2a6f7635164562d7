#include "platform/Resources.h"

#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/Application.h"
#include "platform/Debug.h"
#include "platform/Runtime.h"

namespace Engine {
namespace fs = std::filesystem;
namespace {

struct Cache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const nlohmann::ordered_json>, std::less<>> json;
    /// Where each relative file name would lie in each root, links resolved (nothing: outside
    /// that root), for the roots it was worked out for. Whether the file is there is asked
    /// afresh on every lookup, so files written during the run are found; links that change
    /// need ClearCache.
    std::vector<fs::path> roots;
    std::map<std::string, std::vector<std::optional<fs::path>>, std::less<>> places;
};

// One run's: a new Runtime reads the files afresh.
Cache& TheCache() {
    return RunServices::Current().Get<Cache>();
}

}  // namespace

bool Resources::IsValidPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    for (char c : path) {
        // Where char is signed, bytes above 0x7f are negative and would pass for control
        // characters; as unsigned they are let through, so UTF-8 names work.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || u < 0x20 || u == 0x7f || c == ':') return false;
    }
    // Checks each piece between slashes: "a/b" gives "a" and "b", while "a//b" gives an empty
    // piece and is refused.
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view seg = path.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

namespace {

// The file `relative` names below `root`, links resolved, or nothing when it would lie outside.
std::optional<fs::path> ResolveIn(const fs::path& root, const fs::path& relative) {
    fs::path file = root / relative;
    // Links inside the folder must not lead out of it: compare the resolved paths.
    std::error_code ec;
    // weakly_canonical accepts a path whose last parts do not exist, so a missing file still gets
    // an answer.
    fs::path canonRoot = fs::weakly_canonical(root, ec);
    if (ec || canonRoot.empty()) return std::nullopt;
    fs::path canonFile = fs::weakly_canonical(file, ec);
    if (ec || canonFile.empty()) return std::nullopt;
    // With the root /r/assets, a file at /r/other/x.json becomes ../other/x.json and is refused;
    // "." would be the root itself.
    auto rel = canonFile.lexically_relative(canonRoot);
    if (rel.empty() || *rel.begin() == ".." || *rel.begin() == ".") return std::nullopt;
    return canonFile;
}

}  // namespace

std::optional<fs::path> Resources::Resolve(std::string_view resourcePath,
                                           std::string_view extension) {
    if (!IsValidPath(resourcePath)) return std::nullopt;
    if (extension.find('/') != std::string_view::npos ||
        extension.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::string name = std::string(resourcePath) + std::string(extension);
    std::vector<std::optional<fs::path>> places;
    {
        // Resolving links takes a look at every folder on the way: do it once per name.
        auto& cache = TheCache();
        auto roots = Application::assetRoots();
        std::lock_guard lock(cache.mutex);
        if (roots != cache.roots) {
            cache.places.clear();
            cache.roots = std::move(roots);
        }
        auto it = cache.places.find(name);
        if (it == cache.places.end()) {
            const fs::path relative(name);
            std::vector<std::optional<fs::path>> found;
            for (const fs::path& root : cache.roots) found.push_back(ResolveIn(root, relative));
            it = cache.places.emplace(name, std::move(found)).first;
        }
        places = it->second;
    }
    for (const auto& file : places) {
        std::error_code ec;
        if (file && fs::exists(*file, ec)) return file;
    }
    // Nothing anywhere: answer with where the first folder would hold it.
    if (!places.empty()) return places.front();
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view resourcePath,
                                               std::string_view extension) {
    auto file = Resolve(resourcePath, extension);
    if (!file) return std::nullopt;
    std::error_code ec;
    // Resolve may name a file that does not exist; this turns away both that and a folder.
    if (!fs::is_regular_file(*file, ec)) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Failures are not cached, so a later call tries the file again and may log again.
std::shared_ptr<const nlohmann::ordered_json> Resources::LoadJson(std::string_view resourcePath) {
    auto& cache = TheCache();
    {
        std::lock_guard lock(cache.mutex);
        if (auto it = cache.json.find(resourcePath); it != cache.json.end()) return it->second;
    }
    if (!IsValidPath(resourcePath)) {
        Debug::LogError("Invalid resource path: \"" + std::string(resourcePath) + "\"");
        return nullptr;
    }
    auto text = LoadText(resourcePath);
    if (!text) return nullptr;
    std::shared_ptr<const nlohmann::ordered_json> parsed;
    try {
        parsed =
            std::make_shared<const nlohmann::ordered_json>(nlohmann::ordered_json::parse(*text));
    } catch (const std::exception& e) {
        Debug::LogError("Resource \"" + std::string(resourcePath) +
                        "\" is not valid JSON: " + e.what());
        return nullptr;
    }
    std::lock_guard lock(cache.mutex);
    // If another thread stored the same path meanwhile, emplace keeps that entry and this caller
    // still gets its own parsed copy.
    cache.json.emplace(std::string(resourcePath), parsed);
    return parsed;
}

void Resources::ClearCache() {
    auto& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    cache.json.clear();
    cache.places.clear();
}

}  // namespace Engine
