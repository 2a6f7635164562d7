#pragma once
// The ad stack on a manual clock: a private data folder, the cloud client (for its repeating
// tasks and the analytics pipeline), a simulated mediation SDK, a recorder of analytics events
// and of the ad trace, and a helper to start the stack as the launch does.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/AdTrace.h"
#include "ads/DefaultAdPlayingStrategy.h"
#include "ads/MaxAdPlayers.h"
#include "ads/VarnelAdPlaying.h"
#include "analytics/ListenerLogEventReporter.h"
#include "analytics/LogEventReporter.h"
#include "cloud/Varnel.h"
#include "cloud/VarnelSettings.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/PlayerPrefs.h"
#include "platform/Runtime.h"
#include "platform/Time.h"
#include "sdk/mediation/SimulatedMediationSdk.h"
#include "support/TestSupport.h"

namespace AdsTests {

namespace Ads = Tessik::App::Ads;
namespace Mediation = Sdk::Mediation;

inline constexpr const char* kRewardedUnit = "0123456789abcdef";
inline constexpr const char* kInterstitialUnit = "fedcba9876543210";

struct LoggedEvent {
    std::string name;
    std::vector<std::pair<std::string, std::string>> parameters;
};

/// Takes every analytics event as it is logged, through the reporter it hands out.
class EventRecorder {
public:
    std::shared_ptr<Tessik::App::LogEvents::ILogEventReporter> Reporter() {
        return std::make_shared<Tessik::App::LogEvents::ListenerLogEventReporter>(
            "ads-test-recorder",
            [events = events_](const std::string& name,
                               const Tessik::App::LogEvents::ParameterSet& parameters) {
                LoggedEvent e{name, {}};
                if (parameters)
                    for (const auto& [k, v] : *parameters) e.parameters.emplace_back(k, v);
                events->push_back(std::move(e));
            });
    }
    const LoggedEvent* Find(const std::string& name) const {
        for (const auto& e : *events_)
            if (e.name == name) return &e;
        return nullptr;
    }
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& e : *events_) n += e.name == name;
        return n;
    }
    const std::vector<LoggedEvent>& Events() const { return *events_; }

private:
    std::shared_ptr<std::vector<LoggedEvent>> events_ =
        std::make_shared<std::vector<LoggedEvent>>();
};

/// The launch configuration: one rewarded unit (priority 1, cap 100), one interstitial unit
/// (priority 1, cap `interstitialCap`), intervals 5, 10, 12, 15 s.
inline Ads::DefaultAdPlayingStrategyConfiguration LaunchConfiguration(int interstitialCap = 30) {
    Ads::DefaultAdPlayingStrategyConfiguration c;
    c.RewardedMaxTimes = 60;
    c.AdUnits = {{Ads::AdType::Rewarded, kRewardedUnit, 1, 100},
                 {Ads::AdType::Interstitial, kInterstitialUnit, 1, interstitialCap}};
    c.RetryIntervals = {5000, 10000, 12000, 15000};
    return c;
}

/// The ad trace as lines, with the engine's real time of each, while it lives.
class TraceRecorder {
public:
    struct Line {
        double t;
        std::string kind, what, placement, unit, detail;
    };

    TraceRecorder() {
        Ads::AdTrace::SetListener([this](const Ads::AdTraceEntry& e) {
            lines.push_back({Engine::Time::realtimeSinceStartup(), std::string(e.kind),
                             std::string(e.what), std::string(e.placement), std::string(e.unit),
                             std::string(e.detail)});
        });
    }
    ~TraceRecorder() { Ads::AdTrace::SetListener({}); }
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    std::vector<Line> Of(const std::string& what) const {
        std::vector<Line> out;
        for (const auto& line : lines)
            if (line.what == what) out.push_back(line);
        return out;
    }
    std::vector<Line> lines;
};

/// Makes `sdk` current and starts the mediation players over the strategy of `configuration`.
inline std::shared_ptr<Ads::DefaultAdPlayingStrategy> UseMaxOver(
    Tessik::App::Cloud::Varnel& client, std::shared_ptr<Mediation::SimulatedMediationSdk> sdk,
    Ads::DefaultAdPlayingStrategyConfiguration configuration = LaunchConfiguration()) {
    Mediation::SetCurrentSdk(std::move(sdk));
    auto strategy = std::make_shared<Ads::DefaultAdPlayingStrategy>(std::move(configuration));
    Ads::VarnelMaxExtensions::UseMax(client, std::string(86, 'k'), strategy);
    return strategy;
}

/// Moves the manual clock by `seconds` in frames of `step`.
inline void Advance(Engine::Runtime& rt, double seconds, double step = 1.0 / 30) {
    const int frames = static_cast<int>(seconds / step + 0.5);
    for (int i = 0; i < frames; ++i) rt.Step(step);
}

/// Ads always filled after 0.2 s, playing `duration` seconds, never clicked.
inline Mediation::SimulatedMediationSettings Always(double duration = 10) {
    auto s = Mediation::SimulatedMediationSettings::Parse("always");
    s.latency = 0.2;
    s.duration = duration;
    s.clicks = 0;
    return s;
}

class AdsTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("bvb-ads-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Engine::Application::SetPersistentDataPath(dir_);
        Engine::PlayerPrefs::Reload();
        Tessik::App::Cloud::VarnelSettings::SetCurrent({});
        Tessik::App::Cloud::Varnel::ResetForTests();
        Ads::VarnelAdPlayingExtensions::ResetForTests();
        rt = std::make_unique<Engine::Runtime>(clock);
        traceRecorder = std::make_unique<TraceRecorder>();
        client = Tessik::App::Cloud::Varnel::Application();
        recorder = std::make_shared<EventRecorder>();
        Tessik::App::LogEvents::LogEventReporter::AddEventReporter(recorder->Reporter());
    }
    void TearDown() override {
        traceRecorder.reset();
        Ads::VarnelAdPlayingExtensions::ResetForTests();
        strategy.reset();
        client.reset();
        Tessik::App::Cloud::Varnel::ResetForTests();
        Mediation::SetCurrentSdk(nullptr);
        sdk.reset();
        rt.reset();
        Tessik::App::Cloud::VarnelSettings::ResetForTests();
        Engine::PlayerPrefs::Reload();
        Engine::Application::SetPersistentDataPath({});
        std::filesystem::remove_all(dir_);
        QuietLogTest::TearDown();
    }

    /// A simulated SDK with `settings`, the strategy of `configuration`, UseMax.
    void StartAds(
        Mediation::SimulatedMediationSettings settings,
        Ads::DefaultAdPlayingStrategyConfiguration configuration = LaunchConfiguration()) {
        sdk = std::make_shared<Mediation::SimulatedMediationSdk>(settings);
        strategy = UseMaxOver(*client, sdk, std::move(configuration));
    }

    void Advance(double seconds) { AdsTests::Advance(*rt, seconds); }

    std::vector<TraceRecorder::Line> Trace(const std::string& what) const {
        return traceRecorder->Of(what);
    }

    std::shared_ptr<Engine::ManualClock> clock = std::make_shared<Engine::ManualClock>();
    std::unique_ptr<Engine::Runtime> rt;
    std::shared_ptr<Tessik::App::Cloud::Varnel> client;
    std::shared_ptr<EventRecorder> recorder;
    std::shared_ptr<Mediation::SimulatedMediationSdk> sdk;
    std::shared_ptr<Ads::DefaultAdPlayingStrategy> strategy;
    std::unique_ptr<TraceRecorder> traceRecorder;

private:
    std::filesystem::path dir_;
};

}  // namespace AdsTests
