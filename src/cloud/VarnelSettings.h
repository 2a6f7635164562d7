#pragma once
/// Deployment settings of the cloud client: where the backend is and who the app is to it.
///
/// Read, in rising precedence, from the shipped settings record "Varnel/Settings/VarnelSettings"
/// (built-in resources), the environment (BVB_CLOUD_URL, BVB_CLOUD_APP_ID, BVB_CLOUD_APP_KEY,
/// BVB_CLOUD_KEY_PREFIX, BVB_CLOUD_SANDBOX) and the command line (--cloud-url, --cloud-app-id,
/// --cloud-app-key, --cloud-key-prefix, --cloud-sandbox). A URL override replaces both the
/// production and the sandbox URL, so the client talks to that backend whichever is selected.
///
/// Record members: "url", "sandboxUrl" (http or https base URLs; a missing final "/" is added),
/// "isSandbox", "appId", "appKey", "keyPrefix" (six letters A-Z). There are no built-in values:
/// whatever the record, the environment and the command line leave unset stays empty, and the
/// client's requests then fail (they cannot be signed).
///
/// The app key and the key prefix are secrets: they are never logged, and no message about a
/// bad value repeats it. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace Tessik::App::Cloud {

struct VarnelSettings {
    static constexpr const char* kResourcePath = "Varnel/Settings/VarnelSettings";
    /// The options ApplyArguments understands, for a program's --help text.
    static constexpr const char* kUsage =
        "  --cloud-url URL         the cloud backend's base URL (production and sandbox)\n"
        "  --cloud-app-id ID       the app id the backend knows the app by\n"
        "  --cloud-app-key KEY     the app key requests are signed with\n"
        "  --cloud-key-prefix P    the six-letter prefix of the signing key\n"
        "  --cloud-sandbox BOOL    talk to the sandbox URL (true/false)\n";

    std::string Url;
    std::string SandboxUrl;
    bool IsSandbox = false;
    std::string AppId;
    /// Secret.
    std::string AppKey;
    /// Secret.
    std::string KeyPrefix;

    /// SandboxUrl when IsSandbox, else Url.
    const std::string& BaseUrl() const { return IsSandbox ? SandboxUrl : Url; }

    /// The settings in the record's JSON; a member of the wrong type or a bad value is logged
    /// (without the value for secrets) and left unset.
    static VarnelSettings FromJson(const nlohmann::ordered_json& record);
    /// The shipped record; empty settings (logged) when there is none.
    static VarnelSettings FromRecord();

    /// Applies the environment variables that are set; a bad value is logged and ignored.
    /// `getenv` defaults to the process environment.
    void ApplyEnvironment(const std::function<const char*(const char*)>& getenv = nullptr);
    /// Applies the cloud options ("--opt VALUE" or "--opt=VALUE") and returns the arguments it
    /// did not consume, in order. Throws std::invalid_argument naming the option for a missing
    /// or bad value (the value itself only for non-secret options).
    std::vector<std::string> ApplyArguments(const std::vector<std::string>& args);

    /// "url=…, sandboxUrl=…, sandbox=…, appId set, appKey set, keyPrefix set": for logs.
    std::string Describe() const;

    /// An http or https URL with a host, with a final "/" added when missing; none otherwise.
    static std::optional<std::string> NormalizeUrl(std::string_view url);
    static bool IsValidKeyPrefix(std::string_view prefix);
    /// "true"/"false", "1"/"0", "yes"/"no", "on"/"off" (any case); none otherwise.
    static std::optional<bool> ParseBool(std::string_view text);

    /// The process's settings: the record, then the environment, read on first use. The cloud
    /// client reads them when it is created; ApplyArguments on Current() before that.
    static VarnelSettings& Current();
    /// Replaces the process's settings (embedders, tests).
    static void SetCurrent(VarnelSettings settings);
    /// Forgets the process's settings, so the next Current() reads them again (tests).
    static void ResetForTests();
};

}  // namespace Tessik::App::Cloud
