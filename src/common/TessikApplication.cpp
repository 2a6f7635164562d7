#include "common/TessikApplication.h"

#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

#if __has_include("platform/SystemInfo.h")
#include "platform/SystemInfo.h"
#define TESSIK_HAS_SYSTEM_INFO 1
#else
#include "platform/Crypto.h"
#endif

namespace Tessik::Common {

namespace {

std::string EngineDeviceUniqueIdentifier() {
#ifdef TESSIK_HAS_SYSTEM_INFO
    return Engine::SystemInfo::deviceUniqueIdentifier();
#else
    // Without the engine's device facts: an identifier for this run only.
    static const std::string id = Engine::Crypto::ToHex(Engine::Crypto::RandomBytes(16));
    return id;
#endif
}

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
        provider = s.provider;
    }
    // The advertising identifier would be asked for first; this platform has none, so the
    // answer is always the device-unique identifier, which is cached.
    try {
        std::string id = provider ? provider() : EngineDeviceUniqueIdentifier();
        std::lock_guard lock(s.mutex);
        if (!s.cached) s.cached = std::move(id);
        return Engine::Task<std::string>::FromResult(*s.cached);
    } catch (...) {
        return Engine::Task<std::string>::FromException(std::current_exception());
    }
}

std::string TessikApplication::PlatfromName() {
#if defined(__ANDROID__)
    return std::string(PlatformNames::Android);
#elif defined(__APPLE__)
#if TARGET_OS_IPHONE
    return std::string(PlatformNames::iOS);
#else
    return std::string(PlatformNames::Mac);
#endif
#elif defined(_WIN32)
    return std::string(PlatformNames::Windows);
#else
    return std::string(PlatformNames::Others);
#endif
}

void TessikApplication::SetDeviceIdProvider(std::function<std::string()> provider) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.provider = std::move(provider);
    s.cached.reset();
}

}  // namespace Tessik::Common
