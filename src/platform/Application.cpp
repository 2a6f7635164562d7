/*
 * Keeps the process-wide folders and target frame rate in one shared state, guarded by a mutex.
 * The data and assets folders are resolved on first read, from environment variables and then
 * fallbacks, and kept until a setter replaces them. The generated assets folder is instead looked
 * up on each read unless one was set.
 */
#include "platform/Application.h"

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace Engine {
namespace fs = std::filesystem;
namespace {

struct AppState {
    std::mutex mutex;
    fs::path dataPath;
    fs::path assetsPath;
    fs::path generatedPath;
    bool generatedSet = false;
    int targetFrameRate = 60;
    std::atomic<unsigned> dataPathVersion{0};
};

AppState& State() {
    // Never freed, so code running during static destruction can still use it.
    static auto* s = new AppState();
    return *s;
}

fs::path ExecutableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

std::string Env(const char* name) {
    // An unset variable and an empty one give the same result, so both fall through to the next
    // choice.
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

fs::path Application::persistentDataPath() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Empty means unresolved, so setting an empty path makes the next read resolve again. With
    // only HOME=/home/u set, the result is /home/u/.local/share/bvb.
    if (s.dataPath.empty()) {
        if (auto d = Env("BVB_DATA_DIR"); !d.empty()) {
            s.dataPath = d;
        } else if (auto x = Env("XDG_DATA_HOME"); !x.empty()) {
            s.dataPath = fs::path(x) / "bvb";
        } else if (auto h = Env("HOME"); !h.empty()) {
            s.dataPath = fs::path(h) / ".local" / "share" / "bvb";
        } else {
            s.dataPath = fs::temp_directory_path() / "bvb";
        }
    }
    // Runs on every read, so a folder deleted meanwhile comes back. A failure is dropped and the
    // path is returned regardless.
    std::error_code ec;
    fs::create_directories(s.dataPath, ec);
    return s.dataPath;
}

void Application::SetPersistentDataPath(fs::path path) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.dataPath = std::move(path);
    // Counts explicit changes only; resolving the path on first read leaves it alone.
    s.dataPathVersion.fetch_add(1, std::memory_order_relaxed);
}

unsigned Application::persistentDataPathVersion() {
    return State().dataPathVersion.load(std::memory_order_relaxed);
}

fs::path Application::assetsPath() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.assetsPath.empty()) {
        // With this error code, is_directory returns false on failure instead of throwing. An
        // executable in /opt/x/bin tries /opt/x/bin/assets, then /opt/x/assets.
        std::error_code ec;
        if (auto d = Env("BVB_ASSETS_DIR"); !d.empty()) {
            s.assetsPath = d;
        } else if (auto exe = ExecutableDir();
                   !exe.empty() && fs::is_directory(exe / "assets", ec)) {
            s.assetsPath = exe / "assets";
        } else if (!exe.empty() && fs::is_directory(exe.parent_path() / "assets", ec)) {
            s.assetsPath = exe.parent_path() / "assets";
        } else {
#ifdef BVB_SOURCE_ASSETS_DIR
            s.assetsPath = BVB_SOURCE_ASSETS_DIR;
#else
            s.assetsPath = "assets";
#endif
        }
    }
    return s.assetsPath;
}

void Application::SetAssetsPath(fs::path path) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.assetsPath = std::move(path);
}

fs::path Application::generatedAssetsPath() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.generatedSet) return s.generatedPath;
    if (auto d = Env("BVB_GENERATED_ASSETS_DIR"); !d.empty()) return d;
#ifdef BVB_GENERATED_ASSETS_DIR
    return BVB_GENERATED_ASSETS_DIR;
#else
    return {};
#endif
}

void Application::SetGeneratedAssetsPath(fs::path path) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // An empty path removes the override. The test must come before the move, which may empty the
    // argument.
    s.generatedSet = !path.empty();
    s.generatedPath = std::move(path);
}

std::vector<fs::path> Application::assetRoots() {
    // Takes no lock here: both getters lock the same non-recursive mutex.
    std::vector<fs::path> roots{assetsPath()};
    fs::path generated = generatedAssetsPath();
    // The comparison is textual, so "a/./b" equals "a/b", but symbolic links are not followed.
    if (!generated.empty() && generated.lexically_normal() != roots.front().lexically_normal())
        roots.push_back(std::move(generated));
    return roots;
}

int Application::targetFrameRate() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.targetFrameRate;
}

void Application::SetTargetFrameRate(int fps) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.targetFrameRate = fps;
}

}  // namespace Engine
