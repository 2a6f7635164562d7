/*
 * Runs a small HTTP backend that answers a game client's requests with JSON envelopes and keeps
 * the results in a database. A POST passes from Route to ServeReading, which checks headers and
 * size before taking the body, then to Serve, which does the full check, runs the endpoint and
 * applies the active fault; a GET goes straight to Serve. Endpoints turn JSON into records for the
 * store and report bad input by throwing BadRequest, which Serve turns into a 400. Worker threads
 * share the fault and delay as atomics, while configMutex_ guards the last good configuration and
 * the random engine. Bind must succeed before serving, and Stop ends the listening thread before
 * the members go away.
 */
#include "clouddev/Server.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "clouddev/GameServerRoutes.h"
#include "cloud/VarnelHttpClient.h"
#include "common/LocalStorage.h"
#include "clouddev/Dashboard.h"
#include "platform/Crypto.h"

namespace CloudDev {

namespace {

using nlohmann::json;

/// A request the backend understood but will not take; answered 400 with the message.
class BadRequest : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// 16 MiB, or 16777216 bytes. The same limit is given to the library, compared with the declared
// length and counted while reading, so a body that declares no length is held to it as well.
constexpr std::size_t kMaxBody = 16 * 1024 * 1024;
/// The client's own limit on the nesting of the JSON it reads.
constexpr int kMaxDepth = Tessik::App::Cloud::VarnelHttpClient::kMaxAnswerDepth;
/// The fault switch's body is one word.
constexpr std::size_t kMaxAdminBody = 1024;

// The header may list several codings in any letter case, so the value is lowercased and searched:
// "gzip, Chunked" counts as chunked.
bool IsChunked(const httplib::Request& request) {
    std::string encoding = request.get_header_value("Transfer-Encoding");
    std::transform(encoding.begin(), encoding.end(), encoding.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return encoding.find("chunked") != std::string::npos;
}

/// Reads the body through `reader`, at most `cap` bytes; false when it holds more (nothing
/// past the cap is read) or could not be read.
bool ReadBody(const httplib::ContentReader& reader, std::size_t cap, std::string& body,
              bool& tooLarge) {
    tooLarge = false;
    return reader([&](const char* data, std::size_t length) {
        // The body never grows past the cap, so the subtraction cannot wrap below zero. With a cap
        // of 1024 and 1000 bytes held, a piece of 24 still fits and one of 25 stops the reading;
        // comparing a sum instead could overflow.
        if (length > cap - body.size()) {
            tooLarge = true;
            return false;
        }
        body.append(data, length);
        return true;
    });
}

// Used for text that comes from a client. Both failures become BadRequest, with `what` naming the
// offending part, so they end as a 400 in Serve.
json ParseJson(std::string_view text, const char* what) {
    // Nesting is checked before parsing: deep arrays cost memory out of all proportion.
    if (Tessik::Common::detail::JsonNestingDepth(text, kMaxDepth) > kMaxDepth)
        throw BadRequest(std::string(what) + " nests deeper than " + std::to_string(kMaxDepth) +
                         " levels");
    try {
        return json::parse(text);
    } catch (const json::exception&) {
        throw BadRequest(std::string(what) + " is not JSON");
    }
}

// Built once, on first use, and shared by all threads from then on; it is const, and callers take
// a copy before they change anything.
const json& DefaultConfig() {
    static const json config = {{"id", 1},
                                {"appId", 0},
                                {"eventCounters", json::array()},
                                {"abGroupEvents", json::array()},
                                {"assetChangedEvents", json::array()},
                                {"varnelEvents", json::array()},
                                {"enabledEvents", json::array()},
                                {"controlData", ""},
                                {"controlDataVersion", 1},
                                {"assetEventParameterName", ""},
                                {"userAbGroups", json::array()},
                                {"abGroups", json::array()},
                                {"abGroupControlDatas", json::array()},
                                {"invitationCode", ""},
                                {"assetStatisticalPeriods", json::array()},
                                {"countryCode", ""},
                                {"isBanned", false}};
    return config;
}

/// Parses a configuration file: a JSON object whose members replace the built-in ones.
json ReadConfigFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read the configuration file " + path);
    std::stringstream text;
    text << in.rdbuf();
    json file;
    try {
        file = json::parse(text.str());
    } catch (const json::exception& e) {
        throw std::runtime_error("The configuration file " + path + " is not JSON: " + e.what());
    }
    if (!file.is_object())
        throw std::runtime_error("The configuration file " + path + " is not a JSON object");
    // Config iterates over this member without checking its type again, so a wrong type has to be
    // stopped here.
    if (file.contains("abGroups") && !file["abGroups"].is_array())
        throw std::runtime_error("The configuration file " + path + ": \"abGroups\" is not a list");
    json config = DefaultConfig();
    // The merge is one level deep: a file holding just "countryCode" keeps the other built-in
    // members, but a member that is itself a list or object replaces the built-in one whole.
    // Members unknown to the defaults are added and reach the client too.
    for (auto it = file.begin(); it != file.end(); ++it) config[it.key()] = it.value();
    return config;
}

json ParseBody(const httplib::Request& request) {
    return ParseJson(request.body, "The body");
}

// Hands back the reference it was given so that the check can be nested in a call. The result
// lives no longer than the argument, so pass a named value if it is to be kept. Without this check
// a list as body would be reported as a missing member, because find() on a non-object finds
// nothing.
const json& RequireObject(const json& body) {
    if (!body.is_object()) throw BadRequest("The body is not a JSON object");
    return body;
}

/// The string member `key`; absent or null is empty.
std::string Text(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    if (!it->is_string()) throw BadRequest(std::string("\"") + key + "\" is not a string");
    return it->get<std::string>();
}

// An absent or null member reads as 0, so a caller cannot tell it from a 0 that was sent. A
// fraction such as 1.5 or a quoted "5" is refused, not converted.
std::int64_t Integer(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return 0;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(value);
    }
    throw BadRequest(std::string("\"") + key + "\" is not a 64-bit integer");
}

// The fallback covers an absent or null member alone; a value of another type, such as 1 or
// "true", is refused.
bool Boolean(const json& object, const char* key, bool fallback) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return fallback;
    if (!it->is_boolean()) throw BadRequest(std::string("\"") + key + "\" is not a boolean");
    return it->get<bool>();
}

// One bad entry refuses the whole list, and with it the request, before anything is stored. An
// absent or null list is an empty one, and an entry without "code" or "value" gets an empty code
// or 0.
std::vector<CodeValue> CodeValues(const json& object, const char* key) {
    std::vector<CodeValue> values;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return values;
    if (!it->is_array()) throw BadRequest(std::string("\"") + key + "\" is not a list");
    for (const auto& entry : *it) {
        if (!entry.is_object())
            throw BadRequest(std::string("An entry of \"") + key + "\" is not an object");
        values.push_back({Text(entry, "code"), Integer(entry, "value")});
    }
    return values;
}

// Shared by AppLogin and UserInfo, so both demand the same identity. Just the account is
// mandatory; the other strings may be empty, and a login that does not say otherwise counts as
// organic.
LoginInfo ReadLogin(const json& body) {
    LoginInfo login;
    login.accountId = Text(body, "accountId");
    if (login.accountId.empty()) throw BadRequest("\"accountId\" is required");
    login.appId = Text(body, "appId");
    login.isOrganic = Boolean(body, "isOrganic", true);
    login.mediaSource = Text(body, "mediaSource");
    login.appVersion = Text(body, "appVersion");
    return login;
}

json UserInfoData(const AccountSummary& summary) {
    return {{"isNewLogin", summary.isNewLogin},
            {"loginDays", summary.loginDays},
            {"totalOnlineTime", summary.totalOnlineTime},
            {"name", summary.name},
            {"headImage", summary.headImage}};
}

// Invalid UTF-8 is written as the replacement character. The strict default would throw instead,
// and Envelope calls this outside the try blocks of Serve.
std::string Dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

/// A value's weight: its "strategyValue" read as a non-negative number; anything else is 0.
double Weight(const json& value) {
    std::string text;
    if (value.contains("strategyValue")) {
        const auto& weight = value["strategyValue"];
        if (weight.is_number()) return std::max(weight.get<double>(), 0.0);
        if (weight.is_string()) text = weight.get<std::string>();
    }
    double parsed = 0;
    // from_chars stops at the first character it cannot use, so the end pointer shows whether the
    // whole text was a number: "30" gives 30, while "30%" and " 30" give 0. A candidate with
    // weight 0 is never drawn in Config.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return 0;
    return std::max(parsed, 0.0);
}

}  // namespace

// The match is exact, including case; Admin trims white space beforehand. An unknown name gives
// nullopt so that the caller can refuse it instead of switching faults off by mistake. Keep the
// names in step with FaultName.
std::optional<Fault> ParseFault(std::string_view name) {
    if (name == "none") return Fault::None;
    if (name == "slow") return Fault::Slow;
    if (name == "500") return Fault::Error500;
    if (name == "malformed") return Fault::Malformed;
    if (name == "drop") return Fault::Drop;
    return std::nullopt;
}

std::string_view FaultName(Fault fault) {
    switch (fault) {
        case Fault::None:
            return "none";
        case Fault::Slow:
            return "slow";
        case Fault::Error500:
            return "500";
        case Fault::Malformed:
            return "malformed";
        case Fault::Drop:
            return "drop";
    }
    return "none";
}

// The parameter is moved into settings_ first, so the later initialisers and the body must read
// settings_ and not `settings`. This order rests on settings_ being declared before the members
// that use it.
Server::Server(ServerSettings settings)
    : settings_(std::move(settings)),
      verifier_(settings_.keyPrefix, settings_.appKey),
      fault_(settings_.fault),
      slowDelayMs_(settings_.slowDelay.count()),
      random_(std::random_device{}()) {
    if (settings_.databasePath.empty()) throw std::invalid_argument("No database file given");
    // A bad configuration file ends the construction here, when there is no earlier version to
    // fall back on. Later reads go through LoadConfig, which logs the problem and carries on.
    lastGoodConfig_ =
        settings_.configPath.empty() ? DefaultConfig() : ReadConfigFile(settings_.configPath);
    store_ = std::make_unique<Store>(settings_.databasePath);

    http_.set_payload_max_length(kMaxBody);
    // One request per connection: an idle kept-alive connection would hold Stop() for the
    // keep-alive time-out, and on the loopback a new connection costs nothing.
    http_.set_keep_alive_max_count(1);
    // Address reuse for quick restarts, but no shared ports: a second backend on a port in use
    // must fail to bind instead of splitting the traffic.
    http_.set_socket_options([](auto sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    Route("GET", "/application/config", &Server::Config);
    Route("POST", "/thirdPartyUser/bind", &Server::Bind);
    Route("POST", "/account/appLogin", &Server::AppLogin);
    Route("POST", "/application/userInfo", &Server::UserInfo);
    Route("POST", "/logEvent/logEvent", &Server::LogEvent);
    const auto admin = [this](const httplib::Request& request, httplib::Response& response) {
        Admin(request, response);
    };
    http_.Get("/_admin/fault", admin);
    // Registered with a content reader so that the small admin cap applies in place of the 16 MiB
    // one. Admin expects the body in the request, hence the copy that carries it.
    http_.Post("/_admin/fault", [this](const httplib::Request& request, httplib::Response& response,
                                       const httplib::ContentReader& reader) {
        std::string body;
        bool tooLarge = false;
        if (!ReadBody(reader, kMaxAdminBody, body, tooLarge)) {
            response.status = tooLarge ? 413 : 400;
            response.set_content(tooLarge ? "Too large\n" : "Unreadable body\n", "text/plain");
            return;
        }
        httplib::Request read = request;
        read.body = std::move(body);
        Admin(read, response);
    });
    GameServerRoutes::Register(http_,
                               {settings_.gameServerSalt, 300, settings_.clock, settings_.log});
    // The store has to exist by now, since the dashboard reads the database file it opens. The
    // clock is passed as a call to Now(), so a clock set in the settings governs the dashboard as
    // well.
    dashboard_ = std::make_unique<Dashboard>(
        DashboardSettings{settings_.databasePath, settings_.dashboardToken, kChartJsPath,
                          [this] { return Now(); }, settings_.log});
    dashboard_->Register(http_);
    http_.set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            return PreRoute(request, response);
        });
    // The library's own refusals (a declared length over the limit, a request it cannot read)
    // get the envelope too, with the backend's time; unknown paths keep their plain 404.
    http_.set_error_handler(httplib::Server::HandlerWithResponse(
        [this](const httplib::Request&, httplib::Response& response) {
            // A body already present was written by a handler, for example a 401 envelope or the
            // plain "Forbidden" of Admin, and must go out unchanged.
            if (!response.body.empty() || response.status == 404)
                return httplib::Server::HandlerResponse::Unhandled;
            Envelope(
                response, Now(), response.status,
                response.status == 413 ? "The body is too large" : "The request is not usable");
            return httplib::Server::HandlerResponse::Handled;
        }));
}

httplib::Server::HandlerResponse Server::PreRoute(const httplib::Request& request,
                                                  httplib::Response& response) {
    // Requests with a plain body or none go on to routing untouched; their size is checked against
    // the declared length.
    if (!IsChunked(request)) return httplib::Server::HandlerResponse::Unhandled;
    // Only the POST handlers read a body piece by piece, within the limit; anywhere else the
    // library would read a chunked body whole.
    static const std::vector<std::string> readers = {"/thirdPartyUser/bind", "/account/appLogin",
                                                     "/application/userInfo", "/logEvent/logEvent",
                                                     "/_admin/fault"};
    // The path must match exactly. A new POST endpoint that is to take chunked bodies needs an
    // entry in the list above, or such requests get a 400 before routing.
    if (request.method == "POST" &&
        std::find(readers.begin(), readers.end(), request.path) != readers.end())
        return httplib::Server::HandlerResponse::Unhandled;
    Envelope(response, Now(), 400, "This request takes no chunked body");
    Log(request, 400, "chunked body refused");
    return httplib::Server::HandlerResponse::Handled;
}

// Stop joins the listening thread. Destroying a std::thread that is still joinable would end the
// process, and the handlers use members that are about to go.
Server::~Server() {
    Stop();
}

// The handlers capture `this`, which is sound because the server can be neither copied nor moved.
// Any method other than "GET" is registered as a POST.
void Server::Route(const char* method, const char* path, Endpoint endpoint) {
    if (std::string_view(method) == "GET") {
        http_.Get(path,
                  [this, endpoint](const httplib::Request& request, httplib::Response& response) {
                      Serve(request, response, endpoint, Now());
                  });
        return;
    }
    http_.Post(path, [this, endpoint](const httplib::Request& request, httplib::Response& response,
                                      const httplib::ContentReader& reader) {
        ServeReading(request, response, reader, endpoint);
    });
}

// "code" repeats the HTTP status, and "isSuccessful" is true for 200 alone. Without data the
// member is still present, as null, so the shape of an answer does not vary.
void Server::Envelope(httplib::Response& response, std::int64_t now, int status,
                      const std::string& message, const json& data) {
    const json body = {{"code", status},
                       {"isSuccessful", status == 200},
                       {"message", message},
                       {"timestamp", now},
                       {"data", data}};
    response.status = status;
    response.set_content(Dump(body), "application/json");
}

void Server::ServeReading(const httplib::Request& request, httplib::Response& response,
                          const httplib::ContentReader& reader, Endpoint endpoint) {
    // Taken once and passed on to Serve, so the header check, the full check, the stored records
    // and the timestamp in the answer agree. A request that was fresh when its headers arrived
    // does not turn stale because its body was slow.
    const std::int64_t now = Now();
    // Nothing unsigned or stale gets its body read.
    if (auto refused = verifier_.CheckHeaders(request, now); !refused.empty()) {
        Envelope(response, now, 401, refused);
        Log(request, 401, refused);
        return;
    }
    const std::string tooLargeText =
        "The body is larger than " + std::to_string(kMaxBody) + " bytes";
    // Refuses by the declared length without reading the body: 16777216 passes and 16777217 does
    // not. A value that is not digits throughout, or does not fit 64 bits, gets the same answer. A
    // request without the header relies on the count in ReadBody.
    if (request.has_header("Content-Length")) {
        const std::string text = request.get_header_value("Content-Length");
        std::uint64_t declared = 0;
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), declared);
        if (ec != std::errc() || ptr != text.data() + text.size() || declared > kMaxBody) {
            Envelope(response, now, 413, tooLargeText);
            Log(request, 413, "body too large");
            return;
        }
    }
    std::string body;
    bool tooLarge = false;
    if (!ReadBody(reader, kMaxBody, body, tooLarge)) {
        Envelope(response, now, tooLarge ? 413 : 400,
                 tooLarge ? tooLargeText : "The body could not be read");
        Log(request, tooLarge ? 413 : 400, tooLarge ? "body too large" : "body unreadable");
        return;
    }
    // The library hands over a const request without its body, while the verifier and the
    // endpoints look for it in request.body. The text is moved into the copy, so a large body is
    // not held twice.
    httplib::Request read = request;
    read.body = std::move(body);
    Serve(read, response, endpoint, now);
}

// May be called before Start to learn the port; a second call keeps the port already bound. Any
// failure leaves port_ at -1, so a later call tries again.
bool Server::Bind() {
    if (port_ > 0) return true;
    if (settings_.port == 0) {
        port_ = http_.bind_to_any_port(settings_.host);
    } else if (http_.bind_to_port(settings_.host, settings_.port)) {
        port_ = settings_.port;
    }
    if (port_ <= 0) port_ = -1;
    return port_ > 0;
}

bool Server::Start() {
    if (!Bind()) return false;
    dashboard_->Start();
    // listen_after_bind blocks until the server stops, hence the separate thread. The flag is set
    // after it returns, whatever the cause, and that is how Start notices a listen that failed.
    thread_ = std::thread([this] {
        http_.listen_after_bind();
        listenEnded_ = true;
    });
    // Answers are taken once listening; a listen that fails at once ends the wait too.
    while (!http_.is_running() && !listenEnded_.load()) std::this_thread::yield();
    return !listenEnded_.load();
}

void Server::Stop() {
    {
        // The flag changes under the mutex WaitSlow uses. Otherwise a waiter could test it, miss
        // the notification and then sleep for its whole delay. Nothing sets it back, so after a
        // Stop slow answers no longer wait.
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopWake_.notify_all();
    // The slow answers are woken before this, because the join below would otherwise last until
    // their delays ran out. A second call finds the thread no longer joinable and does nothing
    // more.
    http_.stop();
    if (thread_.joinable()) thread_.join();
}

std::string Server::Url() const {
    return "http://" + settings_.host + ":" + std::to_string(port_) + "/";
}

void Server::SetFault(Fault fault) {
    fault_.store(fault);
}

// Applies to waits that begin afterwards; an answer already waiting keeps the delay it started
// with.
void Server::SetSlowDelay(std::chrono::milliseconds delay) {
    slowDelayMs_.store(delay.count());
}

// A clock from the settings replaces the system clock throughout, so time can be steered from
// outside. Handlers call it from several worker threads, so the function must allow that.
std::int64_t Server::Now() const {
    if (settings_.clock) return settings_.clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void Server::Log(const httplib::Request& request, int status, const std::string& note) const {
    // The callback is called directly on the worker threads, possibly by several at once, so it
    // must do its own locking.
    if (!settings_.log) return;
    // The path only: the query carries the app id.
    std::string line = request.method + " " + request.path + " " + std::to_string(status);
    if (!note.empty()) line += " " + note;
    settings_.log(line);
}

void Server::WaitSlow() {
    std::unique_lock lock(stopMutex_);
    // The mutex is released while waiting, so many slow answers can wait side by side. The
    // predicate makes a spurious wake-up go back to sleep for the rest of the delay.
    stopWake_.wait_for(lock, std::chrono::milliseconds(slowDelayMs_.load()),
                       [this] { return stopping_; });
}

void Server::Serve(const httplib::Request& request, httplib::Response& response, Endpoint endpoint,
                   std::int64_t now) {
    const auto envelope = [&](const Reply& reply) {
        Envelope(response, now, reply.status, reply.message, reply.data);
    };

    std::string refused;
    try {
        // This check has the body and the store, which CheckHeaders did not. It comes before the
        // faults, so a refused request gets its 401 whichever fault is active.
        refused = verifier_.Check(request, now, *store_);
    } catch (const StoreError& e) {
        envelope({500, std::string("Storage error: ") + e.what(), nullptr});
        Log(request, 500, "storage error");
        return;
    }
    if (!refused.empty()) {
        envelope({401, refused, nullptr});
        Log(request, 401, refused);
        return;
    }

    // Read once, so a switch during the request cannot mix two faults, and the log names the one
    // that was applied.
    const Fault fault = fault_.load();
    if (fault == Fault::Error500) {
        envelope({500, "Injected fault: 500", nullptr});
        Log(request, 500, "fault 500");
        return;
    }

    // The endpoint reports through exceptions, and each kind caught here becomes a reply: bad
    // input and JSON type errors give 400, a storage failure 500. The reply then passes through
    // the fault below like a successful one.
    Reply reply;
    try {
        reply = (this->*endpoint)(request, now);
    } catch (const BadRequest& e) {
        reply = {400, e.what(), nullptr};
    } catch (const StoreError& e) {
        reply = {500, std::string("Storage error: ") + e.what(), nullptr};
    } catch (const json::exception& e) {
        reply = {400, std::string("Bad JSON: ") + e.what(), nullptr};
    }
    // The envelope is built before the switch because the faults work on the finished body. A slow
    // answer therefore carries the time at which the request came in, not the time it was sent.
    envelope(reply);

    switch (fault) {
        case Fault::Slow:
            WaitSlow();
            break;
        case Fault::Malformed:
            // A proper prefix of a JSON object never parses.
            response.body.resize(response.body.size() / 2);
            break;
        case Fault::Drop: {
            // The status line goes out, then the connection breaks before the body.
            const std::size_t length = response.body.size();
            // The full length was noted before clearing, so the headers promise a body of that
            // size. The provider then returns false at once, which makes the library give up the
            // connection with nothing of the body sent.
            response.body.clear();
            response.set_content_provider(
                length, "application/json",
                [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            break;
        }
        case Fault::None:
        case Fault::Error500:
            break;
    }
    // Endpoints succeed with an empty message, so a normal line is "POST /account/appLogin 200";
    // under a fault it ends in "200 fault slow" or the like.
    Log(request, reply.status,
        fault == Fault::None ? reply.message : "fault " + std::string(FaultName(fault)));
}

void Server::Admin(const httplib::Request& request, httplib::Response& response) {
    // Only this machine may change the backend's behaviour.
    if (request.remote_addr != "127.0.0.1" && request.remote_addr != "::1") {
        response.status = 403;
        response.set_content("Forbidden\n", "text/plain");
        return;
    }
    if (request.method == "POST") {
        std::string name = request.body;
        // Trims both ends, so a body sent from a shell as "slow" plus a newline is accepted.
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
            name.pop_back();
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front())))
            name.erase(0, 1);
        const auto fault = ParseFault(name);
        if (!fault) {
            response.status = 400;
            response.set_content("Unknown fault; use none, slow, 500, malformed or drop\n",
                                 "text/plain");
            return;
        }
        // Checked after the name and before anything is applied, so a refused request leaves both
        // the fault and the delay as they were. The text must be a whole non-negative number:
        // "250" is taken, "250ms" is not.
        if (request.has_param("delayMs")) {
            const std::string text = request.get_param_value("delayMs");
            std::int64_t ms = -1;
            const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
            if (ec != std::errc() || ptr != text.data() + text.size() || ms < 0) {
                response.status = 400;
                response.set_content("delayMs is not a number of milliseconds\n", "text/plain");
                return;
            }
            SetSlowDelay(std::chrono::milliseconds(ms));
        }
        // Set after the delay, so a request that sees this new fault also finds the new delay.
        SetFault(*fault);
        if (settings_.log) settings_.log("fault set to " + std::string(FaultName(*fault)));
    }
    // GET and a successful POST end alike, with the fault now in force read back from the atomic.
    response.set_content(std::string(FaultName(CurrentFault())) + "\n", "text/plain");
}

// Reads the file anew on each call, so edits take effect without a restart. The caller gets a copy
// made under the lock and may change it freely.
json Server::LoadConfig() {
    std::lock_guard lock(configMutex_);
    if (settings_.configPath.empty()) return lastGoodConfig_;
    try {
        // ReadConfigFile throws before the assignment happens, so a file that is missing or half
        // written leaves the previous configuration in place.
        lastGoodConfig_ = ReadConfigFile(settings_.configPath);
    } catch (const std::exception& e) {
        if (settings_.log)
            settings_.log(std::string(e.what()) + "; serving the last good configuration");
    }
    return lastGoodConfig_;
}

Server::Reply Server::Config(const httplib::Request& request, std::int64_t now) {
    const std::string appId = request.get_param_value("appId");
    if (appId.empty()) throw BadRequest("\"appId\" is required");
    json config = LoadConfig();
    std::int64_t numericAppId = 0;
    const auto [ptr, ec] = std::from_chars(appId.data(), appId.data() + appId.size(), numericAppId);
    // An id that is a number throughout is echoed as a number: "42" gives 42. For any other id the
    // answer keeps the "appId" of the configuration.
    if (ec == std::errc() && ptr == appId.data() + appId.size()) config["appId"] = numericAppId;

    // The groups the client already has stay as they are; it is assigned the rest.
    json held = json::array();
    if (request.has_param("abGroups")) {
        held = ParseJson(request.get_param_value("abGroups"), "\"abGroups\"");
        if (!held.is_array()) throw BadRequest("\"abGroups\" is not a list");
        // The lookup in `holds` indexes "name" on const objects, which requires the member to
        // exist, so each entry is checked before that.
        for (const auto& group : held)
            if (!group.is_object() || !group.contains("name") || !group["name"].is_string())
                throw BadRequest("An entry of \"abGroups\" has no name");
    }
    json assigned = json::array();
    const auto holds = [&held](const std::string& name) {
        for (const auto& group : held)
            if (group["name"] == name) return true;
        return false;
    };
    // Held groups are echoed unchanged, with the value and time the client sent, even if the
    // configuration no longer defines them. This keeps a player in the same group from one request
    // to the next.
    for (const auto& group : held) assigned.push_back(group);
    for (const auto& definition : config["abGroups"]) {
        if (!definition.is_object() || !definition.contains("name") ||
            !definition["name"].is_string())
            continue;
        const std::string name = definition["name"].get<std::string>();
        if (holds(name)) continue;
        // The default stands when no candidate has a positive weight.
        std::string value = definition.value("defaultValue", std::string());
        std::vector<std::pair<std::string, double>> choices;
        double total = 0;
        if (definition.contains("values") && definition["values"].is_array())
            for (const auto& candidate : definition["values"]) {
                if (!candidate.is_object() || !candidate.contains("value") ||
                    !candidate["value"].is_string())
                    continue;
                const double weight = Weight(candidate);
                if (weight <= 0) continue;
                choices.emplace_back(candidate["value"].get<std::string>(), weight);
                total += weight;
            }
        if (total > 0) {
            // The random engine changes with every draw and is shared by the worker threads, so it
            // needs the lock. LoadConfig has already released this mutex, which is not recursive.
            std::lock_guard lock(configMutex_);
            double pick = std::uniform_real_distribution<double>(0, total)(random_);
            // The pick is walked through the weights: with weights 1 and 3 and a pick of 2.5, the
            // first is passed over, 1.5 remains, and that is below 3, so the second wins. The last
            // candidate is set beforehand in case rounding carries the pick past the end.
            value = choices.back().first;
            for (const auto& [candidate, weight] : choices) {
                if (pick < weight) {
                    value = candidate;
                    break;
                }
                pick -= weight;
            }
        }
        const auto configTime = definition.find("lastModifyTime");
        assigned.push_back(
            {{"name", name},
             {"value", value},
             {"abGroupConfigTime", configTime != definition.end() && configTime->is_number_integer()
                                       ? *configTime
                                       : json(0)},
             {"time", now}});
    }
    // Replaces any "userAbGroups" from the configuration file, so the client sees the groups
    // worked out for this request.
    config["userAbGroups"] = assigned;
    return {200, "", config};
}

Server::Reply Server::Bind(const httplib::Request& request, std::int64_t now) {
    const json body = ParseBody(request);
    RequireObject(body);
    BindInfo info;
    info.accountId = Text(body, "accountId");
    info.type = Text(body, "type");
    info.appId = Text(body, "appId");
    info.userId = Text(body, "userId");
    info.userId2 = Text(body, "userId2");
    info.boundDevice = Text(body, "boundDevice");
    info.deviceId = Text(body, "deviceId");
    info.userName = Text(body, "userName");
    info.userHeader = Text(body, "userHeader");
    info.userEmail = Text(body, "userEmail");
    info.originalMessage = Text(body, "originalMessage");
    // "token" and "refreshToken" are an outside service's credentials: checked for shape,
    // never kept.
    Text(body, "token");
    Text(body, "refreshToken");
    if (info.type.empty()) throw BadRequest("\"type\" is required");
    // A device binding may leave out the user id, and the device id then stands in: type "Device"
    // with deviceId "d1" binds user "d1". If both are empty, the next check refuses the request.
    if (info.userId.empty() && info.type == "Device") info.userId = info.deviceId;
    if (info.userId.empty()) throw BadRequest("\"userId\" is required");
    // A fresh id goes along with each call, but the answer carries the id the store returns, so
    // use that one and not the new Guid.
    const std::string account = store_->Bind(info, Engine::Guid::NewGuid().ToString(), now);
    return {200, "", {{"accountId", account}}};
}

Server::Reply Server::AppLogin(const httplib::Request& request, std::int64_t now) {
    const json body = ParseBody(request);
    return {200, "", UserInfoData(store_->RecordLogin(ReadLogin(RequireObject(body)), now))};
}

Server::Reply Server::UserInfo(const httplib::Request& request, std::int64_t now) {
    const json body = ParseBody(request);
    RequireObject(body);
    UserInfoReport report;
    report.login = ReadLogin(body);
    report.level = static_cast<int>(Integer(body, "level"));
    report.onlineTimeIncreased = Integer(body, "onlineTimeIncreased");
    report.assets = CodeValues(body, "assets");
    report.behaviours = CodeValues(body, "behaviours");
    // The raw text is handed over beside the parsed fields; it is there because ServeReading put
    // the body into the request.
    report.body = request.body;
    return {200, "", UserInfoData(store_->RecordUserInfo(report, now))};
}

Server::Reply Server::LogEvent(const httplib::Request& request, std::int64_t now) {
    const json body = ParseBody(request);
    if (!body.is_array()) throw BadRequest("The body is not a JSON list");
    std::vector<EventRecord> events;
    json refused = json::array();
    for (const auto& entry : body) {
        if (!entry.is_object()) continue;
        const auto id = entry.find("id");
        // An entry without a usable id cannot be named in the answer, so it is passed over without
        // a trace.
        if (id == entry.end() || !id->is_string() || id->get<std::string>().empty()) continue;
        try {
            EventRecord event;
            event.id = id->get<std::string>();
            event.appId = Text(entry, "appId");
            event.accountId = Text(entry, "accountId");
            event.eventName = Text(entry, "eventName");
            event.parametersJson = Text(entry, "parametersJson");
            event.eventTime = Integer(entry, "eventTime");
            event.localTime = Integer(entry, "localTime");
            if (event.eventName.empty()) throw BadRequest("no event name");
            events.push_back(std::move(event));
        } catch (const BadRequest&) {
            // A faulty event does not spoil the batch: its id goes back to the client and the
            // others are kept. For a good event "a", an entry without id and an event "b" without
            // a name, "a" is stored and the data is ["b"], with status 200.
            refused.push_back(*id);
        }
    }
    // Called once for the whole batch, after all entries are sorted. If the store throws, Serve
    // answers 500 and the list of refused ids is not sent.
    store_->StoreEvents(events, now);
    return {200, "", refused};
}

}  // namespace CloudDev
