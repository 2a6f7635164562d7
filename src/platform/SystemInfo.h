#pragma once
/// Facts about the device and the application, as the libraries report them to their backends.
/// Thread-safe, except deviceUniqueIdentifier(), which uses the preference store (main thread).

#include <optional>
#include <string>
#include <string_view>

namespace Engine {

enum class NetworkReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork
};

class SystemInfo {
public:
    /// The platform the build runs on: "Linux", "Windows", "Mac", "Android", "iOS" or "Unknown".
    static std::string platformName();
    /// The machine's product name when the firmware tells it, else its processor architecture.
    static std::string deviceModel();
    /// The host name.
    static std::string deviceName();
    /// "Desktop" on this platform ("Handheld", "Console" elsewhere).
    static std::string deviceType();
    /// Kernel name, release and architecture, e.g. "Linux 6.1.0-18-amd64 x86_64".
    static std::string operatingSystem();

    /// The user's language by its English name, from LC_ALL, else LC_MESSAGES, else LANG: the
    /// language code before "_", "." or "@" is looked up ("en" gives "English", "zh" "Chinese",
    /// "ja" "Japanese", "pt" "Portuguese" …); unknown codes, "C", "POSIX" and no setting give
    /// "Unknown".
    static std::string systemLanguage();
    /// The two-letter territory of the same locale setting, upper case ("en_US.UTF-8" gives
    /// "US"); empty when the setting names none.
    static std::string region();
    /// The English name of region() ("US" gives "United States"); the code itself for a code
    /// not in the table; "Unknown" when there is none.
    static std::string regionName();

    /// 32 lower-case hexadecimal characters, made once per data folder and kept in the
    /// preference store under "engine_device_unique_id".
    static std::string deviceUniqueIdentifier();
    /// The advertising identifier; unavailable on this platform.
    static std::optional<std::string> advertisingIdentifier();

    /// Whether a network link is up: a local-area link when any interface other than loopback
    /// is up, else not reachable. Tests pin the answer with the override.
    static NetworkReachability internetReachability();
    static void SetInternetReachabilityOverride(std::optional<NetworkReachability> value);

    /// The application's version text; "1.0.0" unless set.
    static std::string applicationVersion();
    static void SetApplicationVersion(std::string version);
    /// The package identifier; "com.quennet.marrowby" unless set.
    static std::string applicationIdentifier();
    static void SetApplicationIdentifier(std::string identifier);
};

/// The enumeration name ("NotReachable" …).
std::string_view ToString(NetworkReachability value);

}  // namespace Engine
