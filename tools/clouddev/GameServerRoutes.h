#pragma once
/// The game server surface of bvb-cloud-dev, below "/game/" on the same port (see
/// docs/CLOUD-DEV.md). It speaks what the game server client sends: POST bodies signed with
/// "Sign-Timestamp" (Unix seconds) and "Sign-Token" (lower-case hex MD5 of body + salt +
/// timestamp), replies in the envelope {"code", "message", "data"}.
///
///   POST /game/echo   answers the body's JSON object as "data"
///   POST /game/fail   answers code 500 with the body's "message" (or "Injected failure")
///   GET  /game/time   (unsigned) and POST /game/time: {"CurrentTime": seconds} as "data" and
///                     at the top level, so SyncTime can read it as its time endpoint
///
/// A POST without a valid signature, or signed more than the window away from the server's
/// clock, is refused with HTTP 401 and a message; without a salt every call answers 503.
/// Messages and log lines never carry the salt or a token. Handlers run on the HTTP server's
/// worker threads.

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace CloudDev {

struct GameServerSettings {
    /// The salt of the signatures; empty turns the surface off (503).
    std::string tokenSalt;
    /// How far a signature's time may lie from the server's clock.
    std::int64_t windowSeconds = 300;
    /// Milliseconds since 1970 UTC; the system clock when empty.
    std::function<std::int64_t()> clock;
    /// One line per request; nothing is logged when empty.
    std::function<void(const std::string&)> log;
};

class GameServerRoutes {
public:
    static constexpr const char* kPrefix = "/game/";

    explicit GameServerRoutes(GameServerSettings settings);

    /// Adds the routes to `http`; the handlers keep what they need alive.
    static void Register(httplib::Server& http, GameServerSettings settings);

    /// Empty when the request may pass, else why not (never naming the salt or the token).
    std::string Check(const httplib::Request& request) const;

    /// The "Sign-Token" of a body signed at `timestamp` (decimal Unix seconds).
    static std::string SignToken(std::string_view body, std::string_view salt,
                                 std::string_view timestamp);

private:
    struct Reply {
        int status = 200;
        int code = 0;
        std::string message;
        nlohmann::json data;
        /// Members beside the envelope's.
        nlohmann::json extra = nlohmann::json::object();
    };

    void Serve(const httplib::Request& request, httplib::Response& response) const;
    Reply Answer(const httplib::Request& request) const;
    std::int64_t NowSeconds() const;

    GameServerSettings settings_;
};

}  // namespace CloudDev
