#pragma once
/// Built-in resources: read-only data assets below the asset roots (Application::assetRoots():
/// the shipped folder, then the generated one), addressed by resource path
/// ("Orrin/Settings/OrrinSettings" is assets/Orrin/Settings/OrrinSettings.json).
/// A path can never reach outside the root it is found in.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Engine {

class Resources {
public:
    /// The file (links resolved) a resource path names, the path given without extension: the
    /// first root holding it, else where the first root would hold it. Nothing for a path that
    /// is empty, absolute, has empty, "." or ".." segments, back-slashes, colons or control
    /// characters; a root through whose links the file would lie outside that root is skipped.
    static std::optional<std::filesystem::path> Resolve(std::string_view resourcePath,
                                                        std::string_view extension = ".json");
    static bool IsValidPath(std::string_view resourcePath);

    /// The parsed JSON asset, cached for the run after the first load. A missing asset yields null
    /// silently; a malformed one logs an error naming the path and yields null.
    static std::shared_ptr<const nlohmann::ordered_json> LoadJson(std::string_view resourcePath);
    /// The raw text of "<path><extension>", or nothing.
    static std::optional<std::string> LoadText(std::string_view resourcePath,
                                               std::string_view extension = ".json");

    /// Forgets cached assets and resolved places (after the assets folder changed; a file that
    /// is only added or removed is noticed without it).
    static void ClearCache();
};

}  // namespace Engine
