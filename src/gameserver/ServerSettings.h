#pragma once
/// ServerSettings ("Orrin/Settings/ServerSettings"): where the game server is and the salt its
/// request signatures are made with.
///
/// Read, in rising precedence, from the shipped record (members "ServerPath", "TokenSalt"; it
/// holds development values), the environment (BVB_SERVER_URL, BVB_SERVER_TOKEN_SALT) and the
/// command line (--server-url, --server-salt, taken by ApplyArguments before the framework
/// starts). ServerPath is an http or https base URL; a missing final "/" is added, since API
/// paths are appended to it.
///
/// Neither value is ever logged, and no message about a bad value repeats it. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/SettingsBase.h"

namespace Marrowby::Server {

class ServerSettings : public OFramework::SettingsBase {
public:
    static constexpr std::string_view TypeName = "Marrowby.Server.ServerSettings";
    static constexpr const char* kUrlVariable = "BVB_SERVER_URL";
    static constexpr const char* kSaltVariable = "BVB_SERVER_TOKEN_SALT";
    /// The options ApplyArguments understands, for a program's --help text.
    static constexpr const char* kUsage =
        "\nGame server client (present, unused by the game):\n"
        "  --server-url URL        the game server's base URL (else $BVB_SERVER_URL, else the\n"
        "                          shipped record's)\n"
        "  --server-salt SALT      the salt of its request signatures (else\n"
        "                          $BVB_SERVER_TOKEN_SALT, else the shipped record's)\n";

    ServerSettings();

    /// Base URL of the server, ending in "/"; empty when unset.
    std::string ServerPath;
    /// Secret text appended to the body before hashing.
    std::string TokenSalt;

    /// The shipped record with the environment and the command-line values applied. Never null:
    /// without a record (logged as a warning) the values stay empty and every request fails.
    static std::shared_ptr<ServerSettings> Load(
        const std::function<const char*(const char*)>& getenv = nullptr);

    /// Applies the environment variables that are set and not empty; a bad URL is logged and
    /// ignored. `getenv` defaults to the process environment.
    void ApplyEnvironment(const std::function<const char*(const char*)>& getenv = nullptr);

    /// Takes the game server options ("--opt VALUE" or "--opt=VALUE") out of `args`, keeps them
    /// for Load() and returns the other arguments in order. Throws std::invalid_argument naming
    /// the option (never its value) for a missing or bad value.
    static std::vector<std::string> ApplyArguments(const std::vector<std::string>& args);
    /// Forgets what ApplyArguments kept (tests).
    static void ResetArguments();

    /// "serverPath set, tokenSalt unset": for logs, without either value.
    std::string Describe() const;

protected:
    void ReadJson(const nlohmann::ordered_json& json) override;
};

}  // namespace Marrowby::Server
