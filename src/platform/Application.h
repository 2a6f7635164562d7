#pragma once
/// Process-wide application facts: where data and assets live, the target frame rate.

#include <filesystem>
#include <string>
#include <vector>

namespace Engine {

class Application {
public:
    /// Where saved records, preferences and the log file live. From the setting, else
    /// $BVB_DATA_DIR, else $XDG_DATA_HOME/bvb, else ~/.local/share/bvb. Created on first use.
    static std::filesystem::path persistentDataPath();
    static void SetPersistentDataPath(std::filesystem::path path);
    /// Changes whenever SetPersistentDataPath is called, so paths below it can be cached.
    static unsigned persistentDataPathVersion();

    /// The shipped assets folder: from the setting, else $BVB_ASSETS_DIR, else "assets" beside
    /// the executable or one folder up, else the source tree the build came from.
    static std::filesystem::path assetsPath();
    /// Call Resources::ClearCache() and Assets::UnloadAll() after changing it; an empty path
    /// restores the default.
    static void SetAssetsPath(std::filesystem::path path);

    /// The build's generated-assets folder, searched after the shipped one: from the setting,
    /// else $BVB_GENERATED_ASSETS_DIR, else the folder the build was configured with (if any);
    /// empty when there is none.
    static std::filesystem::path generatedAssetsPath();
    /// Call Resources::ClearCache() and Assets::UnloadAll() after changing it; an empty path
    /// restores the default.
    static void SetGeneratedAssetsPath(std::filesystem::path path);
    /// The folders assets are looked up in, in order: assetsPath(), then generatedAssetsPath()
    /// when set and different.
    static std::vector<std::filesystem::path> assetRoots();

    static int targetFrameRate();
    /// Frames per second the window loop aims at; 0 or less means "as fast as possible".
    static void SetTargetFrameRate(int fps);

    static std::string productName() { return "Ball vs Blocks"; }
};

}  // namespace Engine
