// The dashboard in a real browser: headless Chromium loads the page from the backend seeded by
// a real run, and the test reads the page as rendered (--dump-dom). Skipped, with the reason,
// only where Chromium is missing or cannot start; every run of it is bounded in time.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "SimRunFixture.h"

using namespace CloudDevTest;

namespace {

/// $BVB_CHROMIUM, else the first browser of the list found on PATH; empty when none is.
std::string FindChromium() {
    if (const char* given = std::getenv("BVB_CHROMIUM"); given && *given) return given;
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
            const auto candidate = std::filesystem::path(folder) / name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        }
    return {};
}

std::string Tail(const std::string& text, std::size_t size = 800) {
    return text.size() > size ? text.substr(text.size() - size) : text;
}

/// The start tag of the element with this id, e.g. `<canvas id="chart-events" ...>`.
std::string StartTag(const std::string& dom, const std::string& id) {
    const std::size_t at = dom.find("id=\"" + id + "\"");
    if (at == std::string::npos) return {};
    const std::size_t open = dom.rfind('<', at);
    return dom.substr(open, dom.find('>', at) - open + 1);
}

TEST_F(SimRunTest, BrowserShowsTheFunnelChartsAndClientTextAsText) {
    // A client may send any text: a script-bearing event name and parameter.
    const std::string account = server_->Database().Events().front().accountId;
    CloudDev::EventRecord hostile;
    hostile.id = Engine::Guid::NewGuid().ToString();
    hostile.accountId = account;
    hostile.eventName = "<img src=x onerror=\"document.body.dataset.pwned='name'\">";
    hostile.parametersJson =
        R"({"<script>document.body.dataset.pwned='key'</script>": "<img src=y onerror=\"document.body.dataset.pwned='value'\">"})";
    server_->Database().StoreEvents({hostile},
                                    std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());

    const std::string chromium = FindChromium();
    if (chromium.empty())
        GTEST_SKIP() << "Chromium is not installed (scripts/install-deps installs Debian's "
                        "chromium); set BVB_CHROMIUM to use another";
    const auto profile = dir_ / "chromium-profile";
    const std::vector<std::string> common = {chromium,
                                             "--headless",
                                             "--no-sandbox",
                                             "--disable-gpu",
                                             "--disable-dev-shm-usage",
                                             "--no-first-run",
                                             "--user-data-dir=" + profile.string(),
                                             "--window-size=1400,2000"};
    auto probe = common;
    probe.insert(probe.end(), {"--dump-dom", "about:blank"});
    const auto started = RunBounded(probe, dir_, std::chrono::seconds(60));
    if (!started.started || started.timedOut || started.exitCode != 0 ||
        started.out.find("<html") == std::string::npos)
        GTEST_SKIP() << "Chromium cannot start here (" << chromium << ": "
                     << (!started.started   ? std::string("could not be run")
                         : started.timedOut ? std::string("no answer within 60 s")
                                            : "exit " + std::to_string(started.exitCode))
                     << ") " << Tail(started.err);

    // Virtual time waits for the page's requests, then runs it on for the budget.
    auto load = common;
    load.insert(load.end(),
                {"--virtual-time-budget=10000", "--dump-dom", server_->Url() + "dashboard"});
    const auto run = RunBounded(load, dir_, std::chrono::seconds(120));
    ASSERT_FALSE(run.timedOut) << "Chromium did not finish: " << Tail(run.err);
    ASSERT_EQ(run.exitCode, 0) << Tail(run.err);
    const std::string& dom = run.out;
    ASSERT_NE(dom.find("data-ready=\"1\""), std::string::npos) << Tail(dom, 3000);

    // The funnel lists the levels of the run.
    const auto funnel = Api("funnel?range=all");
    ASSERT_FALSE(funnel.json["levels"].empty());
    for (const auto& level : funnel.json["levels"])
        EXPECT_NE(dom.find("data-level=\"" + level["level"].dump() + "\""), std::string::npos)
            << level;
    // Chart.js drew into the charts' canvases.
    for (const char* chart : {"chart-events", "chart-funnel", "chart-retention", "chart-ab-0"}) {
        const std::string tag = StartTag(dom, chart);
        EXPECT_NE(tag.find("<canvas"), std::string::npos) << chart;
        EXPECT_NE(tag.find("data-chart=\"drawn\""), std::string::npos) << chart << ": " << tag;
    }
    // The hostile texts are on the page as text, and none of their code ran.
    EXPECT_NE(dom.find("&lt;img src=x onerror=\"document.body.dataset.pwned='name'\"&gt;"),
              std::string::npos);
    EXPECT_NE(dom.find("&lt;script&gt;document.body.dataset.pwned='key'&lt;/script&gt;"),
              std::string::npos);
    EXPECT_NE(dom.find("&lt;img src=y onerror=\"document.body.dataset.pwned='value'\"&gt;"),
              std::string::npos);
    EXPECT_EQ(dom.find("data-pwned"), std::string::npos);
    EXPECT_EQ(dom.find("<img src=\"x\""), std::string::npos);
}

}  // namespace
