#pragma once
/// The command line of bvb-cloud-dev:
///
///   bvb-cloud-dev --port P --db FILE [--config FILE] [--fault slow|500|malformed|drop]
///                 [--slow-ms N] [--host ADDR] [--app-key KEY] [--key-prefix PREFIX]
///                 [--server-salt SALT] [--dashboard-token T] [--quiet]
///
/// The app key, key prefix and dashboard token come from the options or, when not given, from
/// the environment (BVB_CLOUD_APP_KEY, BVB_CLOUD_KEY_PREFIX, BVB_DASHBOARD_TOKEN); there are
/// no built-in values. The game server surface's salt likewise (--server-salt,
/// BVB_SERVER_TOKEN_SALT); without one it is off.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "clouddev/Server.h"

namespace CloudDev {

struct CommandLine {
    ServerSettings settings;
    bool help = false;
    bool quiet = false;
    /// Why the arguments cannot be used; empty when they can.
    std::string error;
};

/// `environment` reads a variable (nothing when unset).
CommandLine ParseCommandLine(
    const std::vector<std::string>& args,
    const std::function<std::optional<std::string>(const std::string&)>& environment);

/// The --help text.
std::string Usage();

}  // namespace CloudDev
