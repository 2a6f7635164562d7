#pragma once
/// The local cloud backend: serves the client's five requests with the response envelope
/// ("code", "isSuccessful", "message", "timestamp", "data"), refuses unsigned, wrongly signed,
/// stale and replayed requests with 401 and a message, and keeps what it receives in SQLite
/// (see docs/CLOUD-DEV.md).
///
/// Faults for testing the client, switchable while it runs (SetFault, or POST "/_admin/fault"
/// from the loopback address): Slow answers after a delay; Error500 answers 500 without doing
/// the work; Malformed does the work and answers a truncated body; Drop does the work and breaks
/// the connection before the body. The last two are answers lost on the way: the client sends
/// again what the backend already has.
///
/// It also serves the analytics dashboard on the same port (Dashboard.h).
///
/// Request handlers run on the HTTP server's worker threads; the public operations may be
/// called from any thread.

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "clouddev/Store.h"
#include "clouddev/Verifier.h"

namespace CloudDev {

class Dashboard;

enum class Fault { None, Slow, Error500, Malformed, Drop };

/// "none", "slow", "500", "malformed", "drop".
std::optional<Fault> ParseFault(std::string_view name);
std::string_view FaultName(Fault fault);

struct ServerSettings {
    std::string host = "127.0.0.1";
    /// 0 binds a free port.
    int port = 0;
    std::string databasePath;
    /// A configuration JSON file, read again for every request; empty serves the built-in one.
    std::string configPath;
    std::string appKey;
    std::string keyPrefix;
    /// The salt of the game server surface below "/game/" (GameServerRoutes.h); empty turns it
    /// off.
    std::string gameServerSalt;
    Fault fault = Fault::None;
    std::chrono::milliseconds slowDelay{3000};
    /// Milliseconds since 1970 UTC; the system clock when empty.
    std::function<std::int64_t()> clock;
    /// One line per request; nothing is logged when empty. Lines never carry key material.
    std::function<void(const std::string&)> log;
    /// Lets other machines see the dashboard with this token; empty: this machine only.
    std::string dashboardToken;
};

class Server {
public:
    /// Opens the database and checks the key material and the configuration file; throws
    /// std::invalid_argument or std::runtime_error with a message for the user.
    explicit Server(ServerSettings settings);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    /// Binds the listening socket; false when the address is in use or unusable.
    bool Bind();
    /// Bind() and serve on a thread of its own; false when either fails.
    bool Start();
    /// Ends serving and wakes slow answers; safe to call more than once.
    void Stop();

    int Port() const { return port_; }
    /// "http://" + host + ":" + port + "/".
    std::string Url() const;

    void SetFault(Fault fault);
    Fault CurrentFault() const { return fault_.load(); }
    void SetSlowDelay(std::chrono::milliseconds delay);

    Store& Database() { return *store_; }

private:
    struct Reply {
        int status = 200;
        std::string message;
        nlohmann::json data;
    };
    using Endpoint = Reply (Server::*)(const httplib::Request&, std::int64_t now);

    void Route(const char* method, const char* path, Endpoint endpoint);
    void Serve(const httplib::Request& request, httplib::Response& response, Endpoint endpoint,
               std::int64_t now);
    /// A POST: the signature headers are checked first, then the body is read, at most
    /// kMaxBody bytes of it whatever its encoding (413 before reading further), then Serve.
    void ServeReading(const httplib::Request& request, httplib::Response& response,
                      const httplib::ContentReader& reader, Endpoint endpoint);
    /// Refuses, before anything of it is read, a chunked body sent where none is taken.
    httplib::Server::HandlerResponse PreRoute(const httplib::Request& request,
                                              httplib::Response& response);
    /// Answers `reply` in the envelope, with the backend's time.
    static void Envelope(httplib::Response& response, std::int64_t now, int status,
                         const std::string& message, const nlohmann::json& data = nullptr);
    void Admin(const httplib::Request& request, httplib::Response& response);
    std::int64_t Now() const;
    void Log(const httplib::Request& request, int status, const std::string& note) const;
    void WaitSlow();
    nlohmann::json LoadConfig();

    Reply Config(const httplib::Request& request, std::int64_t now);
    Reply Bind(const httplib::Request& request, std::int64_t now);
    Reply AppLogin(const httplib::Request& request, std::int64_t now);
    Reply UserInfo(const httplib::Request& request, std::int64_t now);
    Reply LogEvent(const httplib::Request& request, std::int64_t now);

    ServerSettings settings_;
    std::unique_ptr<Store> store_;
    Verifier verifier_;
    httplib::Server http_;
    int port_ = -1;
    std::thread thread_;
    std::atomic<bool> listenEnded_{false};
    std::atomic<Fault> fault_;
    std::atomic<std::int64_t> slowDelayMs_;

    std::mutex stopMutex_;
    std::condition_variable stopWake_;
    bool stopping_ = false;

    std::mutex configMutex_;
    nlohmann::json lastGoodConfig_;
    std::mt19937_64 random_;

    /// Last: it reads the database the store created, and goes first.
    std::unique_ptr<Dashboard> dashboard_;
};

}  // namespace CloudDev
