/*
 * Turns the argument list into a CommandLine, with the environment filling in secrets the options
 * leave out. One pass over the arguments stops at the first bad one and puts its reason in
 * `error`. Only after that pass are the environment read and the required settings checked, so an
 * option beats its variable wherever it stands. Nothing is printed or thrown here: the caller has
 * to look at `help` and `error` before using `settings`.
 */
#include "clouddev/CommandLine.h"

#include <charconv>

namespace CloudDev {

namespace {

// Accepts a plain decimal number that fills the whole text. from_chars skips no spaces and takes
// no plus sign, and the pointer check rejects leftovers: "80x" parses as 80 but stops before the
// x, so the result is empty. A number too big for long comes back as an error code, not as a
// wrapped value.
std::optional<long> ParseNumber(const std::string& text, long min, long max) {
    long value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    if (value < min || value > max) return std::nullopt;
    return value;
}

}  // namespace

// The options and defaults named here are plain text, so a change to ParseCommandLine has to be
// made here by hand as well.
std::string Usage() {
    return R"(bvb-cloud-dev: a local cloud backend for the game's cloud client.

usage: bvb-cloud-dev --port P --db FILE [options]

  --port P            port to listen on; 0 picks a free one
  --db FILE           SQLite database (created when missing)
  --config FILE       configuration JSON served to the client (default: an empty one);
                      read again for every request
  --fault MODE        start with a fault: slow, 500, malformed or drop (default: none)
  --slow-ms N         delay of the slow fault in milliseconds (default 3000)
  --host ADDR         address to listen on (default 127.0.0.1)
  --app-key KEY       the app key (default: $BVB_CLOUD_APP_KEY)
  --key-prefix P      the six-letter HMAC key prefix (default: $BVB_CLOUD_KEY_PREFIX)
  --server-salt SALT  the game server surface's signing salt, below /game/
                      (default: $BVB_SERVER_TOKEN_SALT; without one it answers 503)
  --dashboard-token T lets other machines open the dashboard with this token
                      (default: $BVB_DASHBOARD_TOKEN; without one, this machine only)
  --quiet             no request log on standard error
  --help              this text

When ready it prints the URL it serves on one line, e.g. http://127.0.0.1:8787/
The analytics dashboard is at that URL + dashboard, e.g. http://127.0.0.1:8787/dashboard

Faults can be switched while it runs, from this machine only:
  curl -d drop http://127.0.0.1:P/_admin/fault               (slow, 500, malformed, drop, none)
  curl -d slow 'http://127.0.0.1:P/_admin/fault?delayMs=500'
  curl http://127.0.0.1:P/_admin/fault                       (the fault in force)
)";
}

CommandLine ParseCommandLine(
    const std::vector<std::string>& args,
    const std::function<std::optional<std::string>(const std::string&)>& environment) {
    CommandLine line;
    auto& settings = line.settings;
    // Port 0 is a valid choice, so the number alone cannot tell whether --port was given.
    bool portGiven = false;
    // These stay optional during the loop to keep "not given" apart from "given as empty"; only
    // the former falls back to the environment.
    std::optional<std::string> appKey;
    std::optional<std::string> keyPrefix;
    std::optional<std::string> serverSalt;
    std::optional<std::string> dashboardToken;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help ends the parse at once, before the required options are checked, so `--help` alone
        // leaves `error` empty. A bad argument before it is still reported instead.
        if (arg == "--help" || arg == "-h") {
            line.help = true;
            return line;
        }
        if (arg == "--quiet") {
            line.quiet = true;
            continue;
        }
        const bool takesValue = arg == "--port" || arg == "--db" || arg == "--config" ||
                                arg == "--fault" || arg == "--slow-ms" || arg == "--host" ||
                                arg == "--app-key" || arg == "--key-prefix" ||
                                arg == "--server-salt" || arg == "--dashboard-token";
        if (!takesValue) {
            line.error = "unknown option " + arg;
            return line;
        }
        if (i + 1 >= args.size()) {
            line.error = arg + " needs a value";
            return line;
        }
        // Moves `i` onto the value, so the loop's own increment continues with the next option.
        // When an option is repeated, the last value wins.
        const std::string& value = args[++i];
        if (arg == "--port") {
            const auto port = ParseNumber(value, 0, 65535);
            if (!port) {
                line.error = "--port takes a number from 0 to 65535";
                return line;
            }
            settings.port = static_cast<int>(*port);
            portGiven = true;
        } else if (arg == "--db") {
            settings.databasePath = value;
        } else if (arg == "--config") {
            settings.configPath = value;
        } else if (arg == "--fault") {
            const auto fault = ParseFault(value);
            if (!fault) {
                line.error = "--fault takes slow, 500, malformed, drop or none";
                return line;
            }
            settings.fault = *fault;
        } else if (arg == "--slow-ms") {
            // The upper bound, 3,600,000 ms, is one hour.
            const auto ms = ParseNumber(value, 0, 3'600'000);
            if (!ms) {
                line.error = "--slow-ms takes a number of milliseconds";
                return line;
            }
            settings.slowDelay = std::chrono::milliseconds(*ms);
        } else if (arg == "--host") {
            settings.host = value;
        } else if (arg == "--app-key") {
            appKey = value;
        } else if (arg == "--server-salt") {
            serverSalt = value;
        } else if (arg == "--dashboard-token") {
            dashboardToken = value;
        } else {
            // Only --key-prefix is left here. A new option added to `takesValue` without its own
            // branch would end up overwriting the key prefix.
            keyPrefix = value;
        }
    }
    if (!appKey) appKey = environment("BVB_CLOUD_APP_KEY");
    if (!keyPrefix) keyPrefix = environment("BVB_CLOUD_KEY_PREFIX");
    // An empty --dashboard-token still counts as given: it overrides the variable and leaves the
    // token empty.
    if (!dashboardToken) dashboardToken = environment("BVB_DASHBOARD_TOKEN");
    settings.dashboardToken = dashboardToken.value_or("");
    // Reports just the first missing item, in this order. A variable that is set but empty counts
    // as missing for the app key and the key prefix.
    if (!portGiven)
        line.error = "--port is required (0 picks a free port)";
    else if (settings.databasePath.empty())
        line.error = "--db is required";
    else if (!appKey || appKey->empty())
        line.error = "no app key: give --app-key or set BVB_CLOUD_APP_KEY";
    else if (!keyPrefix || keyPrefix->empty())
        line.error = "no key prefix: give --key-prefix or set BVB_CLOUD_KEY_PREFIX";
    if (appKey) settings.appKey = *appKey;
    if (keyPrefix) settings.keyPrefix = *keyPrefix;
    // The salt is optional, so its absence sets no error.
    if (!serverSalt) serverSalt = environment("BVB_SERVER_TOKEN_SALT");
    if (serverSalt) settings.gameServerSalt = *serverSalt;
    return line;
}

}  // namespace CloudDev
