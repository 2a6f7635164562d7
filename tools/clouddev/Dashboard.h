#pragma once
/// The analytics dashboard of bvb-cloud-dev: a read-only web page at "/dashboard" on the
/// backend's own port, with its JSON under "/dashboard/api/…" and Chart.js from the installed
/// Debian file at "/dashboard/chart.js" (see docs/CLOUD-DEV.md).
///
/// Callers on this machine are always answered. Anyone else is refused unless a token is set,
/// and must then send it as "Authorization: Bearer T" or "?token=T"; it is compared in
/// constant time and never logged. Browsers on this machine are checked for a local Host
/// name too, so a web page cannot reach the dashboard by pointing its own name at 127.0.0.1.
///
/// Handlers run on the HTTP server's worker threads.

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "clouddev/DashboardQueries.h"

namespace CloudDev {

/// Where Debian's libjs-chart.js installs Chart.js.
inline constexpr const char* kChartJsPath = "/usr/share/javascript/chart.js/chart.min.js";

struct DashboardSettings {
    std::string databasePath;
    /// Lets callers from other machines in with this token; empty keeps them out.
    std::string token;
    std::string chartJsPath = kChartJsPath;
    /// Milliseconds since 1970 UTC.
    std::function<std::int64_t()> clock;
    /// One line per request (path and status only); nothing is logged when empty.
    std::function<void(const std::string&)> log;
};

class Dashboard {
public:
    explicit Dashboard(DashboardSettings settings);
    /// Ends the summarizing started by Start().
    ~Dashboard();
    Dashboard(const Dashboard&) = delete;
    Dashboard& operator=(const Dashboard&) = delete;

    /// Adds the dashboard's routes.
    void Register(httplib::Server& http);
    /// Brings the summary tables up to date on a thread of its own, so the first page load
    /// after a start on a large database does not wait for it.
    void Start();

    DashboardQueries& Queries() { return queries_; }

private:
    /// Empty when the caller may see the dashboard, else the refusal's status and text.
    std::optional<std::pair<int, std::string>> Refusal(const httplib::Request& request) const;
    void Guarded(const httplib::Request& request, httplib::Response& response,
                 const std::function<void()>& answer);
    void Page(httplib::Response& response);
    void ChartJs(httplib::Response& response);
    void Api(const httplib::Request& request, httplib::Response& response);

    DashboardSettings settings_;
    DashboardQueries queries_;
    std::mutex chartMutex_;
    std::shared_ptr<const std::string> chartJs_;
    std::atomic<bool> stopping_{false};
    std::thread warmUp_;
};

}  // namespace CloudDev
