/*
 * Answers device identifier and platform name questions. The identifier lookup returns a cached
 * value if there is one, then tries the advertising identifier, then the provider or the engine's
 * own identifier, and only that last result is cached. The provider and the cache are shared by
 * all callers under one mutex.
 */
#include "common/TessikApplication.h"

#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/SystemInfo.h"

namespace Tessik::Common {

namespace {

struct DeviceIdState {
    std::mutex mutex;
    std::function<std::string()> provider;
    std::optional<std::string> cached;
};

DeviceIdState& State() {
    static auto* state = new DeviceIdState;  // never destroyed
    return *state;
}

}  // namespace

Engine::Task<std::string> TessikApplication::GetDeviceId() {
    auto& s = State();
    std::function<std::string()> provider;
    {
        std::lock_guard lock(s.mutex);
        if (s.cached) return Engine::Task<std::string>::FromResult(*s.cached);
        // The provider is copied so that it can run after the lock is released; the mutex is not
        // recursive, so a provider that called back into this class under the lock would block.
        provider = s.provider;
    }
    // The advertising identifier is asked for first and never cached; without one the
    // device-unique identifier is taken and cached.
    try {
        if (auto advertising = Engine::SystemInfo::advertisingIdentifier();
            advertising && !advertising->empty())
            return Engine::Task<std::string>::FromResult(*advertising);
    } catch (...) {
    }
    try {
        std::string id = provider ? provider() : Engine::SystemInfo::deviceUniqueIdentifier();
        std::lock_guard lock(s.mutex);
        // Another call may have filled the cache while the lock was free; the value stored first
        // is kept and returned.
        if (!s.cached) s.cached = std::move(id);
        return Engine::Task<std::string>::FromResult(*s.cached);
    } catch (...) {
        return Engine::Task<std::string>::FromException(std::current_exception());
    }
}

std::string TessikApplication::PlatfromName() {
    const std::string platform = Engine::SystemInfo::platformName();
    for (std::string_view name :
         {PlatformNames::Android, PlatformNames::iOS, PlatformNames::Windows, PlatformNames::Mac})
        if (platform == name) return platform;
    return std::string(PlatformNames::Others);
}

void TessikApplication::SetDeviceIdProvider(std::function<std::string()> provider) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.provider = std::move(provider);
    // Without this reset, the old identifier would hide the new provider.
    s.cached.reset();
}

}  // namespace Tessik::Common
