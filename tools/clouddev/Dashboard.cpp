/*
 * Serves the analytics dashboard over HTTP: a page, its chart script and a set of JSON queries
 * over the event database. Each route passes through Guarded, which adds the common headers, asks
 * Refusal whether the caller may see the answer, and logs the outcome. Api brings the summaries up
 * to date before it runs the query named in the path. Start does the same summarizing ahead of
 * time on a background thread, which the destructor stops and joins.
 */
#include "clouddev/Dashboard.h"

#include <openssl/crypto.h>

#include <charconv>
#include <chrono>
#include <fstream>
#include <sstream>

#include "clouddev/Store.h"
#include "platform/Crypto.h"

namespace CloudDev {

/// dashboard.html, compiled in by the build (DashboardPage.cpp).
extern const std::string_view kDashboardPage;

namespace {

using nlohmann::json;

// Writes compact JSON. Stored text may hold bytes that are not valid UTF-8; the replace handler
// turns them into U+FFFD, where the default handler would throw and lose the whole answer.
std::string Dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The last form is an IPv4 address mapped into IPv6, which is how a socket serving both families
// reports an IPv4 peer.
bool IsLoopback(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1" ||
           address.rfind("::ffff:127.", 0) == 0;
}

/// The host part of a Host header: "localhost:8787" → "localhost", "[::1]:8787" → "::1".
std::string HostName(const std::string& host) {
    // Brackets have to be handled first: cutting "[::1]:8787" at its first colon would leave just
    // "[". Here `close` is 4, so three characters from index 1 give "::1".
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        return close == std::string::npos ? host : host.substr(1, close - 1);
    }
    // Without a port, find returns npos and substr keeps the whole name.
    return host.substr(0, host.find(':'));
}

// A request without a Host header yields an empty name, which counts as local.
bool IsLocalName(const std::string& host) {
    const std::string name = HostName(host);
    return name == "localhost" || IsLoopback(name) || name.empty();
}

/// Equal texts, in time that does not depend on where they differ (both are hashed first, so
/// not on their lengths either).
bool SameSecret(const std::string& given, const std::string& expected) {
    const Engine::Bytes a = Engine::Crypto::Sha256(given);
    const Engine::Bytes b = Engine::Crypto::Sha256(expected);
    // Both digests are 32 bytes long, so the size of one serves for both.
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The whole text has to be a number: "12x" or an out-of-range value gives nothing. A minus sign is
// accepted, so callers check the range themselves.
std::optional<std::int64_t> Number(const std::string& text) {
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// Keeps answers out of caches, and the page's address out of the Referer header of requests it
// makes.
void Common(httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    response.set_header("X-Content-Type-Options", "nosniff");
    // The page's address may carry the token.
    response.set_header("Referrer-Policy", "no-referrer");
}

void Error(httplib::Response& response, int status, const std::string& message) {
    response.status = status;
    response.set_content(Dump({{"error", message}}), "application/json");
}

}  // namespace

// `queries_` takes the path from `settings_` because the parameter has already been moved from;
// `settings_` must therefore stay declared before `queries_`. Without a clock in the settings, the
// time is milliseconds since the Unix epoch.
Dashboard::Dashboard(DashboardSettings settings)
    : settings_(std::move(settings)), queries_(settings_.databasePath) {
    if (!settings_.clock)
        settings_.clock = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
}

// The flag goes up before the join so that a running Summarize, which holds a pointer to it, can
// be told to end. The join itself is required: destroying a joinable std::thread terminates the
// program.
Dashboard::~Dashboard() {
    stopping_ = true;
    if (warmUp_.joinable()) warmUp_.join();
}

// A second call does nothing, even when the work has finished, because the thread stays joinable
// until the destructor joins it.
void Dashboard::Start() {
    if (warmUp_.joinable()) return;
    warmUp_ = std::thread([this] {
        // An exception leaving a thread's function would end the process, so a failure here is
        // only logged; Api calls Summarize again on each valid request.
        try {
            const auto started = std::chrono::steady_clock::now();
            const std::int64_t folded = queries_.Summarize(&stopping_);
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - started)
                                .count();
            if (folded > 0 && settings_.log)
                settings_.log("dashboard: summarized " + std::to_string(folded) + " events in " +
                              std::to_string(ms) + " ms");
        } catch (const std::exception& e) {
            if (settings_.log) settings_.log(std::string("dashboard: ") + e.what());
        }
    });
}

// The handlers keep `this`, so the Dashboard has to outlive the server's use of them. `answer` is
// copied into each handler because the lambda passed to `route` is gone once Register returns.
void Dashboard::Register(httplib::Server& http) {
    const auto route = [this, &http](const char* pattern, auto answer) {
        http.Get(pattern,
                 [this, answer](const httplib::Request& request, httplib::Response& response) {
                     Guarded(request, response, [&] { answer(request, response); });
                 });
    };
    route("/dashboard", [this](const auto&, auto& response) { Page(response); });
    route("/dashboard/", [this](const auto&, auto& response) { Page(response); });
    route("/dashboard/chart.js", [this](const auto&, auto& response) { ChartJs(response); });
    // The captured group is the query name that Api reads as matches[1].
    route(R"(/dashboard/api/([a-z]+))",
          [this](const auto& request, auto& response) { Api(request, response); });
}

std::optional<std::pair<int, std::string>> Dashboard::Refusal(
    const httplib::Request& request) const {
    if (IsLoopback(request.remote_addr) && IsLocalName(request.get_header_value("Host")))
        return std::nullopt;
    if (settings_.token.empty())
        return std::make_pair(
            403, std::string("The dashboard answers this machine only; start bvb-cloud-dev with "
                             "--dashboard-token to open it to others."));
    // A Bearer header takes precedence over the `token` parameter, so a wrong header is refused
    // even when the parameter is right.
    std::string given;
    const std::string authorization = request.get_header_value("Authorization");
    constexpr std::string_view bearer = "Bearer ";
    if (authorization.size() > bearer.size() &&
        std::string_view(authorization).substr(0, bearer.size()) == bearer)
        given = authorization.substr(bearer.size());
    else if (request.has_param("token"))
        given = request.get_param_value("token");
    if (given.empty() || !SameSecret(given, settings_.token))
        return std::make_pair(401, std::string("A valid dashboard token is required."));
    return std::nullopt;
}

// The common headers are set first so that refusals carry them too. `answer` runs only when
// Refusal returns nothing.
void Dashboard::Guarded(const httplib::Request& request, httplib::Response& response,
                        const std::function<void()>& answer) {
    Common(response);
    if (const auto refusal = Refusal(request)) {
        if (refusal->first == 401) response.set_header("WWW-Authenticate", "Bearer");
        response.status = refusal->first;
        response.set_content(refusal->second + "\n", "text/plain");
    } else {
        answer();
    }
    // The path only: the query may carry the token.
    // An answer's status is still unset (-1) until the server defaults it to 200.
    if (settings_.log)
        settings_.log(request.method + " " + request.path + " " +
                      std::to_string(response.status == -1 ? 200 : response.status));
}

void Dashboard::Page(httplib::Response& response) {
    // A fresh nonce per answer: only the page's own script and style run.
    const std::string nonce = Engine::Crypto::Base64Encode(Engine::Crypto::RandomBytes(18));
    std::string page(kDashboardPage);
    constexpr std::string_view marker = "{{nonce}}";
    // Puts the nonce at each marker in a copy of the page. The search resumes after the inserted
    // text, so that text is not scanned again. The header below must carry the same nonce, or the
    // browser would block the page's inline script.
    for (std::size_t at = page.find(marker); at != std::string::npos;
         at = page.find(marker, at + nonce.size()))
        page.replace(at, marker.size(), nonce);
    response.set_header("Content-Security-Policy",
                        "default-src 'none'; script-src 'self' 'nonce-" + nonce +
                            "'; style-src 'self' 'unsafe-inline'; connect-src 'self'; "
                            "img-src 'self' data:; base-uri 'none'; form-action 'none'; "
                            "frame-ancestors 'none'");
    response.set_content(page, "text/html; charset=utf-8");
}

// Reads the script on first use and keeps it in memory. A failed open is not remembered, so a
// script installed later is found without a restart, while changes to a file already loaded are
// not seen.
void Dashboard::ChartJs(httplib::Response& response) {
    std::shared_ptr<const std::string> script;
    {
        std::lock_guard lock(chartMutex_);
        if (!chartJs_) {
            std::ifstream in(settings_.chartJsPath, std::ios::binary);
            if (in) {
                std::stringstream text;
                text << in.rdbuf();
                chartJs_ = std::make_shared<const std::string>(text.str());
            }
        }
        // Sharing ownership lets the answer be built after the lock is released.
        script = chartJs_;
    }
    if (!script) {
        response.status = 404;
        response.set_content("// Chart.js is not installed (" + settings_.chartJsPath +
                                 "): run scripts/install-deps, which installs libjs-chart.js\n",
                             "text/javascript");
        return;
    }
    response.set_content(*script, "text/javascript");
}

// The range is checked first, so a bad one gives 400 even for an unknown query name.
void Dashboard::Api(const httplib::Request& request, httplib::Response& response) {
    const std::string name = request.matches[1];
    const std::string rangeText =
        request.has_param("range") ? request.get_param_value("range") : "all";
    const auto range = ParseRange(rangeText);
    if (!range) return Error(response, 400, "range is one of hour, day, week, all");
    const std::int64_t now = settings_.clock();
    try {
        // Folds in events that arrived since the last call, so the query below counts them. It
        // runs inside the try because it reads the same storage.
        queries_.Summarize(&stopping_);
        json answer;
        if (name == "summary") {
            answer = queries_.Summary(*range, now);
        } else if (name == "events") {
            answer = queries_.Timeline(*range, now);
        } else if (name == "latest") {
            // Left empty when the parameter is absent, which is different from a given 0.
            std::optional<std::int64_t> before;
            if (request.has_param("before")) {
                before = Number(request.get_param_value("before"));
                if (!before) return Error(response, 400, "before is a sequence number");
            }
            int limit = 50;
            if (request.has_param("limit")) {
                const auto value = Number(request.get_param_value("limit"));
                // Checking the 64-bit value before the cast keeps a huge number from being
                // narrowed into the valid range.
                if (!value || *value < 1 || *value > 200)
                    return Error(response, 400, "limit is a number from 1 to 200");
                limit = static_cast<int>(*value);
            }
            const std::string eventName =
                request.has_param("name") ? request.get_param_value("name") : std::string();
            answer = queries_.Latest(*range, now, eventName, before, limit);
        } else if (name == "funnel") {
            answer = queries_.Funnel(*range, now);
        } else if (name == "retention") {
            answer = queries_.Retention(*range, now);
        } else if (name == "abgroups") {
            answer = queries_.AbGroups(*range, now);
        } else if (name == "ads") {
            answer = queries_.Ads(*range, now);
        } else if (name == "crashes") {
            answer = queries_.Crashes(*range, now);
        } else {
            return Error(response, 404, "no such dashboard query");
        }
        response.set_content(Dump(answer), "application/json");
    } catch (const StoreError& e) {
        // Only StoreError becomes a JSON answer; other exceptions pass up through Guarded,
        // skipping its log line.
        Error(response, 500, std::string("Storage error: ") + e.what());
    }
}

}  // namespace CloudDev
