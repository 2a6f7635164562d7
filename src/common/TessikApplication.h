#pragma once
/// Device questions the libraries ask: a device identifier and the platform's name.

#include <functional>
#include <string>
#include <string_view>

#include "platform/Task.h"

namespace Tessik::Common {

class TessikApplication {
public:
    struct PlatformNames {
        static constexpr std::string_view Android = "Android";
        static constexpr std::string_view iOS = "iOS";
        static constexpr std::string_view Windows = "Windows";
        static constexpr std::string_view Mac = "Mac";
        static constexpr std::string_view Others = "Others";
    };

    /// The device identifier, completed before the call returns: the advertising identifier
    /// when the platform has one (asked again on every call), else the engine's device-unique
    /// identifier, read once and cached for the rest of the run. This platform has no
    /// advertising identifier. Fails (nothing cached) when the identifier cannot be read.
    /// Main thread (the engine keeps its identifier in the preference store).
    static Engine::Task<std::string> GetDeviceId();

    /// "Android", "iOS", "Windows", "Mac", or "Others" for every other platform (Linux).
    static std::string PlatfromName();

    /// Where the engine's device-unique identifier comes from; null restores the engine's own.
    /// Also forgets the cached identifier. For tests and embedders.
    static void SetDeviceIdProvider(std::function<std::string()> provider);
};

}  // namespace Tessik::Common
