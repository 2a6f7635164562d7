/*
 * Merges the server address and salt from three sources, each overriding the one before: the
 * settings record, the environment, then the command line. ApplyArguments parses the options into
 * one process-wide store that Load reads last, so it must run before Load for its values to count.
 * A bad address is dropped with a warning when it comes from the record or the environment, but
 * throws on the command line.
 */
#include "gameserver/ServerSettings.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "cloud/VarnelSettings.h"
#include "framework/Orrin.h"
#include "framework/PDebug.h"

namespace Marrowby::Server {

namespace {

constexpr const char* kTag = "[ServerSettings] ";

// An empty optional means the option was not given, so Load leaves the value from the record or
// environment alone.
struct Arguments {
    std::optional<std::string> serverPath;
    std::optional<std::string> tokenSalt;
};

Arguments& Given() {
    static Arguments given;
    return given;
}

// The same URL rules as the cloud client's base URL.
std::optional<std::string> NormalizeUrl(std::string_view url) {
    return Tessik::App::Cloud::VarnelSettings::NormalizeUrl(url);
}

}  // namespace

ServerSettings::ServerSettings() : SettingsBase(TypeName) {
    SetSettingsName("服务器设置");
}

void ServerSettings::ReadJson(const nlohmann::ordered_json& json) {
    SettingsBase::ReadJson(json);
    ReadField(json, "ServerPath", ServerPath);
    ReadField(json, "TokenSalt", TokenSalt);
    // An empty path means unset and is accepted without a warning.
    if (ServerPath.empty()) return;
    if (auto url = NormalizeUrl(ServerPath)) {
        ServerPath = *url;
    } else {
        OFramework::PDebug::LogWarning(std::string(kTag) +
                                       "\"ServerPath\" is not an http or https URL; ignored.");
        ServerPath.clear();
    }
}

void ServerSettings::ApplyEnvironment(const std::function<const char*(const char*)>& getenv) {
    auto read = [&](const char* name) -> const char* {
        const char* value = getenv ? getenv(name) : std::getenv(name);
        // A variable set to an empty string counts as unset, so it cannot blank out the record's
        // value.
        return value && *value ? value : nullptr;
    };
    if (const char* url = read(kUrlVariable)) {
        if (auto normalized = NormalizeUrl(url)) {
            ServerPath = *normalized;
        } else {
            // ServerPath is left as it was, so the record's address stays in force.
            OFramework::PDebug::LogWarning(std::string(kTag) + kUrlVariable +
                                           " is not an http or https URL; ignored.");
        }
    }
    if (const char* salt = read(kSaltVariable)) TokenSalt = salt;
}

std::shared_ptr<ServerSettings> ServerSettings::Load(
    const std::function<const char*(const char*)>& getenv) {
    auto settings = OFramework::Orrin::GetSettings<ServerSettings>();
    if (!settings) {
        OFramework::PDebug::LogWarning(
            std::string(kTag) + "No settings record at \"" + ResourcePath(TypeName) +
            "\"; the game server is reached only through the environment or the command line.");
        settings = std::make_shared<ServerSettings>();
    }
    settings->ApplyEnvironment(getenv);
    const auto& given = Given();
    if (given.serverPath) settings->ServerPath = *given.serverPath;
    if (given.tokenSalt) settings->TokenSalt = *given.tokenSalt;
    return settings;
}

std::vector<std::string> ServerSettings::ApplyArguments(const std::vector<std::string>& args) {
    static constexpr std::string_view kUrl = "--server-url";
    static constexpr std::string_view kSalt = "--server-salt";
    // Parsing fills a copy that is stored only after the whole list has been read; if an option
    // throws, the values kept earlier stand. Starting from those lets a second call add to the
    // first, and a repeated option takes its last value.
    Arguments taken = Given();
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        std::string_view option;
        std::string value;
        for (auto candidate : {kUrl, kSalt}) {
            if (arg == candidate) {
                if (i + 1 >= args.size())
                    throw std::invalid_argument(std::string(candidate) + " needs a value");
                option = candidate;
                // Steps past the value so that the outer loop does not return it among the
                // remaining arguments.
                value = args[++i];
            } else if (arg.size() > candidate.size() && arg.starts_with(candidate) &&
                       arg[candidate.size()] == '=') {
                // For --server-salt=abc the name is 13 characters long, so index 13 holds the =
                // and the value starts at 14. --server-saltx has another character there and goes
                // to the remaining arguments.
                option = candidate;
                value = std::string(arg.substr(candidate.size() + 1));
            }
            if (!option.empty()) break;
        }
        if (option.empty()) {
            rest.emplace_back(arg);
        } else if (option == kUrl) {
            auto url = NormalizeUrl(value);
            if (!url) throw std::invalid_argument("--server-url is not an http or https URL");
            taken.serverPath = *url;
        } else {
            if (value.empty()) throw std::invalid_argument("--server-salt is empty");
            taken.tokenSalt = std::move(value);
        }
    }
    Given() = std::move(taken);
    return rest;
}

void ServerSettings::ResetArguments() {
    Given() = {};
}

std::string ServerSettings::Describe() const {
    auto set = [](const std::string& v) { return v.empty() ? "unset" : "set"; };
    return std::string("serverPath ") + set(ServerPath) + ", tokenSalt " + set(TokenSalt);
}

}  // namespace Marrowby::Server
