/*
 * Gives a test suite one shared backend that already holds the data of a finished game run. Suite
 * setup writes the configuration, starts the server on it and then runs the executable against the
 * server's URL until it ends or times out. The server, the run's result and any failure text live
 * in static members, because setup happens once while gtest builds a new fixture object for each
 * test. Tests read the dashboard through Api and can compare it with what LevelsPlayed extracts
 * from the run's output.
 */
#pragma once
// A backend on 127.0.0.1 seeded by a real short run of the game: `bvb sim --levels 5` with the
// cloud client pointed at it, and an A/B test in its configuration. One run serves the whole
// suite; the backend stays up for its tests.

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BackendFixture.h"
#include "BoundedRun.h"
#include "clouddev/Server.h"

namespace CloudDevTest {

/// A GET of the dashboard from 127.0.0.1.
struct Page {
    // Stays -1 when no HTTP answer arrived, which keeps a failed connection apart from any real
    // status.
    int status = -1;
    std::string body;
    nlohmann::json json;
    httplib::Headers headers;
};

inline Page GetDashboard(int port, const std::string& target,
                         const httplib::Headers& headers = {}) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30);
    Page page;
    auto result = client.Get(target, headers);
    if (!result) return page;
    page.status = result->status;
    page.body = result->body;
    page.headers = result->headers;
    // Parsing without exceptions yields a discarded value for a body that is not JSON, such as an
    // HTML page. It becomes null here, so callers can still use body and headers.
    page.json = nlohmann::json::parse(result->body, nullptr, false);
    if (page.json.is_discarded()) page.json = nullptr;
    return page;
}

class SimRunTest : public ::testing::Test {
protected:
    static constexpr int kLevels = 5;

    // Problems are stored in failure_ rather than asserted, and SetUp turns them into a failure of
    // each test. After the early return run_ is still null.
    static void SetUpTestSuite() {
        dir_ = std::filesystem::temp_directory_path() /
               ("clouddev-run-" + Engine::Guid::NewGuid().ToString());
        std::filesystem::create_directories(dir_ / "data");
        {
            // The inner scope closes the stream, so the configuration is fully written before the
            // server is created.
            std::ofstream config(dir_ / "config.json");
            config << R"({"abGroups": [{"name": "rv", "defaultValue": "A", "lastModifyTime": 3,
                          "values": [{"value": "A", "strategyValue": "1"},
                                     {"value": "B", "strategyValue": "1"}]}]})";
        }
        CloudDev::ServerSettings settings;
        settings.databasePath = (dir_ / "cloud.db").string();
        settings.configPath = (dir_ / "config.json").string();
        settings.appKey = kAppKey;
        settings.keyPrefix = kPrefix;
        server_ = new CloudDev::Server(settings);
        if (!server_->Start()) {
            failure_ = "the backend did not start";
            return;
        }
        run_ = new RunResult(RunBounded(
            {BVB_EXE, "sim", "--levels", std::to_string(kLevels), "--quiet", "--data-dir",
             (dir_ / "data").string(), "--cloud-url", server_->Url(), "--cloud-app-id", kAppId,
             "--cloud-app-key", kAppKey, "--cloud-key-prefix", kPrefix},
            dir_, std::chrono::seconds(240)));
        if (!run_->started || run_->timedOut || run_->exitCode != 0)
            failure_ = "bvb sim failed (exit " + std::to_string(run_->exitCode) +
                       "): " + run_->err.substr(0, 2000);
    }
    // The server goes first because its database lies in the folder removed at the end.
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
        delete run_;
        run_ = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // A fatal failure in SetUp makes gtest skip the test body, so tests never touch a null run_.
    void SetUp() override { ASSERT_EQ(failure_, "") << failure_; }

    static Page Api(const std::string& target) {
        return GetDashboard(server_->Port(), "/dashboard/api/" + target);
    }
    /// The "level_finished" lines of the run's output: the levels it played.
    static std::vector<int> LevelsPlayed() {
        std::vector<int> levels;
        std::istringstream lines(run_->out);
        for (std::string line; std::getline(lines, line);) {
            // Lines that are not JSON objects are skipped. {"event":"level_finished","level":3}
            // adds 3, and a missing level counts as 0.
            const auto event = nlohmann::json::parse(line, nullptr, false);
            if (event.is_object() && event.value("event", "") == "level_finished")
                levels.push_back(event.value("level", 0));
        }
        return levels;
    }

    static inline std::filesystem::path dir_;
    static inline CloudDev::Server* server_ = nullptr;
    static inline RunResult* run_ = nullptr;
    static inline std::string failure_;
};

}  // namespace CloudDevTest
