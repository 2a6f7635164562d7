#pragma once
/// Process-wide application facts: where data and assets live, the target frame rate.

#include <filesystem>
#include <string>

namespace Engine {

class Application {
public:
    /// Where saved records, preferences and the log file live. From the setting, else
    /// $BVB_DATA_DIR, else $XDG_DATA_HOME/bvb, else ~/.local/share/bvb. Created on first use.
    static std::filesystem::path persistentDataPath();
    static void SetPersistentDataPath(std::filesystem::path path);

    /// The shipped assets folder: from the setting, else $BVB_ASSETS_DIR, else "assets" beside
    /// the executable or one folder up, else the source tree the build came from.
    static std::filesystem::path assetsPath();
    /// Call Resources::ClearCache() after changing it; an empty path restores the default.
    static void SetAssetsPath(std::filesystem::path path);

    static int targetFrameRate();
    /// Frames per second the window loop aims at; 0 or less means "as fast as possible".
    static void SetTargetFrameRate(int fps);

    static std::string version() { return "1.0.0"; }
    static std::string identifier() { return "com.quennet.marrowby"; }
    static std::string productName() { return "Ball vs Blocks"; }
};

}  // namespace Engine
