#pragma once
/// ResUtility: where the remote-resource cache lives, and clearing it.

#include <filesystem>

namespace OFramework::Res {

class ResUtility {
public:
    ResUtility() = delete;

    /// The persistent data folder combined with ResSettings::netResCachePath (the running
    /// NetResManager's settings, else the shipped record, else "NetResources").
    static std::filesystem::path GetNetCacheRootPath();
    /// Deletes everything in the cache folder (the folder itself stays) and makes the running
    /// NetResManager forget its catalogue. Failures are logged.
    static void ClearNetResCache();
};

}  // namespace OFramework::Res
