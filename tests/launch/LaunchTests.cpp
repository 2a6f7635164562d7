// The launch: the start-up analytics on the manual clock, and the shipped launch scene from the
// splash to the play screen, with the fake backend answering on 127.0.0.1 or nobody answering.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "analytics/AnalyticsTestSupport.h"
#include "analytics/LogEventReporter.h"
#include "attribution/AppsFlyerVarnelExtensions.h"
#include "cloud/CloudTestSupport.h"
#include "config/CfgManager.h"
#include "framework/Audio/AudioManager.h"
#include "framework/Data/DataBase.h"
#include "framework/Data/DataSettings.h"
#include "framework/GameSystem/GameManager.h"
#include "framework/Orrin.h"
#include "framework/Page/PageBase.h"
#include "framework/Page/PageManager.h"
#include "framework/Res/GameObjectPool.h"
#include "gameserver/ServerManager.h"
#include "launch/LaunchPage.h"
#include "launch/StartupAnalytics.h"
#include "platform/Assets.h"
#include "platform/EngineComponents.h"
#include "platform/Random.h"
#include "platform/Resources.h"
#include "platform/UI/Image.h"
#include "platform/UI/InputComponents.h"
#include "platform/UI/Screen.h"
#include "play/BVB/BlockGameController.h"
#include "play/PlayComponents.h"
#include "play/UI/GameSceneLauncher.h"
#include "progression/GameSystem/GameSystem.h"
#include "progression/ToastPopup.h"
#include "progression/UI/ProgressionUIComponents.h"
#include "sdk/attribution/AttributionSdk.h"
#include "sdk/push/PushSdk.h"
#include "support/GameLayers.h"

namespace {

using Sdk::Attribution::AttributionSdk;
using Sdk::Attribution::AttributionSettings;

/// Records the events that reach the reporters.
class EventNames final : public AnalyticsTest::RecordingReporter {
public:
    EventNames() : RecordingReporter("test-names") {}
    void Clear() { events.clear(); }
    /// The parameter `key` of the `index`-th event, or "<none>".
    std::string Parameter(std::size_t index, const std::string& key) const {
        if (index >= events.size()) return "<none>";
        const auto* value = events[index].parameters.Find(key);
        return value ? *value : "<none>";
    }
    // Matches the whole name, unlike Starting: "login_day_0" does not count "login_day_-2".
    int Count(const std::string& name) const {
        const auto names = Names();
        return static_cast<int>(std::count(names.begin(), names.end(), name));
    }
    /// The names starting with `prefix`.
    std::vector<std::string> Starting(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& n : Names())
            if (n.rfind(prefix, 0) == 0) out.push_back(n);
        return out;
    }
};

class StartupAnalyticsTest : public CloudTest::CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        // Attached before the client is made; the Clear below then drops whatever that logged, so
        // tests see only their own launches.
        Tessik::App::LogEvents::LogEventReporter::AddEventReporter(events);
        Client();
        events->Clear();
    }
    void Launch() {
        // Each launch starts from an empty list, so a relaunch shows just what it logged itself.
        events->Clear();
        Game::Launch::LogEventOnStartup();
        Settle();
    }
    std::shared_ptr<EventNames> events = std::make_shared<EventNames>();
};

TEST_F(StartupAnalyticsTest, TheFirstLaunchLogsEachStartUpEventOnce) {
    Launch();
    // The order matters as well: the checks below read channel_info at index 1 and regis_time at
    // index 2.
    EXPECT_EQ(events->Names(), (std::vector<std::string>{"app_sdk_init", "channel_info",
                                                         "regis_time", "login_day_0"}));
    // The clock starts at 2026-01-01T00:00:00Z, local time two hours ahead.
    EXPECT_EQ(events->Parameter(2, "time"), "1/1/2026 2:00:00 AM");
    EXPECT_EQ(events->Parameter(1, "channel_info"), "");
}

TEST_F(StartupAnalyticsTest, ARelaunchTheSameDayLogsOnlyTheFirstTwo) {
    Launch();
    // The first launch is at 02:00 local time, so twenty hours later it is 22:00 on the same local
    // day.
    clock->Advance(3600 * 20);
    Launch();
    EXPECT_EQ(events->Names(), (std::vector<std::string>{"app_sdk_init", "channel_info"}));
}

TEST_F(StartupAnalyticsTest, EachLaterDayLogsItsOwnNegativeDayOnce) {
    Launch();
    clock->Advance(2 * 86400);
    Launch();
    // The number is the distance from the first day with a minus sign, so two days give -2. The
    // day without a launch is not made up for: no "login_day_-1" appears.
    EXPECT_EQ(events->Starting("login_day_"), std::vector<std::string>{"login_day_-2"});
    Launch();
    // A second launch on the same day adds no login event.
    EXPECT_TRUE(events->Starting("login_day_").empty());
    clock->Advance(86400);
    Launch();
    EXPECT_EQ(events->Starting("login_day_"), std::vector<std::string>{"login_day_-3"});
}

TEST(StartupDateFormat, TheGeneralEnglishPattern) {
    using namespace std::chrono;
    const auto day = sys_days{year{2026} / December / 31};
    // Hour 0 is written as 12 AM and hour 12 as 12 PM; 13 becomes 1 PM.
    EXPECT_EQ(Game::Launch::FormatGeneralDateTime(day), "12/31/2026 12:00:00 AM");
    EXPECT_EQ(Game::Launch::FormatGeneralDateTime(day + hours{12}), "12/31/2026 12:00:00 PM");
    // Minutes and seconds are padded to two digits, while month, day and hour are not.
    EXPECT_EQ(Game::Launch::FormatGeneralDateTime(day + hours{13} + minutes{5} + seconds{9}),
              "12/31/2026 1:05:09 PM");
    // March 4 shows that the month comes first, which a day above 12 could not get wrong
    // unnoticed.
    EXPECT_EQ(Game::Launch::FormatGeneralDateTime(sys_days{year{2027} / March / 4} + hours{9}),
              "3/4/2027 9:00:00 AM");
}

TEST(LaunchSeconds, WholeSecondsRoundUp) {
    EXPECT_EQ(Game::LaunchPage::RoundUpSeconds(0.3), 1);
    EXPECT_EQ(Game::LaunchPage::RoundUpSeconds(1.0), 1);
    // A tiny excess is forgiven, where a plain ceiling would give 2. A real one is not: 8.017
    // becomes 9.
    EXPECT_EQ(Game::LaunchPage::RoundUpSeconds(1.0000001), 1);
    EXPECT_EQ(Game::LaunchPage::RoundUpSeconds(8.017), 9);
}

/// The shipped launch scene with the whole game.
class LaunchSceneTest : public CloudTest::CloudTest {
protected:
    void SetUp() override {
        // The caches, the pools and the framework are the new run's own (CloudTest's Runtime).
        CloudTest::SetUp();
        Engine::Screen::SetSize(720, 1280);
        // A fixed seed makes the random choices repeat from run to run.
        Engine::Random::Seed(7);
        auto dataSettings = std::make_shared<OFramework::DataSettings>();
        dataSettings->isAesCrypted = false;
        OFramework::DataBase::SetSettings(dataSettings);
        // The SDKs keep static state, so a previous test's install or answers would otherwise leak
        // into this launch.
        AttributionSdk::ResetForTests();
        Tessik::App::AppsFlyer::AppsFlyerVarnelExtensions::ResetForTests();
        Sdk::Push::PushSdk::ResetForTests();
        // This is a copy: the changes take effect only through SetCurrent below.
        AttributionSettings attribution = AttributionSettings::Current();
        // Half a second keeps the attribution answer under the one-second limit the first scene
        // test checks.
        attribution.ConversionDelaySeconds = 0.5;
        attribution.ApplyArguments({"--origin", "campaign:x"});
        AttributionSettings::SetCurrent(attribution);
        Game::LaunchPage::ResetHooksForTests();
        // Both hooks capture this fixture, so TearDown must reset them before it is destroyed.
        Game::LaunchPage::SetLaunchObserver(
            [this](const nlohmann::ordered_json& line) { steps.push_back(line); });
        Game::LaunchPage::SetAfterSystemsStarted([this] {
            auto* gm = Marrowby::GameManager::Instance();
            // Records the order at the moment the hook runs: the game's systems are ready while
            // the play scene's launcher does not exist yet. The null checks come first, so a
            // missing manager gives false instead of a crash.
            systemsBeforeScene =
                gm && gm->IsSystemsInitialized() && !Game::GameSceneLauncher::Instance() &&
                Game::GameSystem::Instance() && Game::GameSystem::Instance()->IsInitialized();
        });

        // The layers and components are registered before the framework starts and before a test
        // loads the scene that uses them.
        TestSupport::RegisterPageLayers();
        Game::BVB::RegisterPlayComponents();
        Game::RegisterLaunchComponents();
        OFramework::Orrin::Initialize();
        Tessik::App::LogEvents::LogEventReporter::AddEventReporter(events);
    }
    void TearDown() override {
        // The systems are shut down while the framework still exists. Pending writes then get up
        // to five seconds to finish before the data settings are taken away.
        if (auto* gm = Marrowby::GameManager::Instance()) gm->UnInitializeSystems();
        OFramework::Orrin::Reset();
        OFramework::DataBase::WaitForPendingWrites(std::chrono::seconds(5));
        OFramework::DataBase::SetSettings(nullptr);
        Game::LaunchPage::ResetHooksForTests();
        Tessik::App::AppsFlyer::AppsFlyerVarnelExtensions::ResetForTests();
        AttributionSdk::ResetForTests();
        AttributionSettings::ResetForTests();
        Sdk::Push::PushSdk::ResetForTests();
        CloudTest::TearDown();
    }

    /// Frames of 1/60 s until the launch page closed (or `seconds` of simulated time passed).
    void RunLaunch(double seconds = 30) {
        Game::LaunchPage::LoadLaunchScene();
        // At the default 30 seconds this is at most 1800 frames, and it stops at the first
        // "closed" step.
        for (int i = 0; i < static_cast<int>(seconds * 60) && !Closed(); ++i) {
            rt->Step(1.0 / 60);
            // The replies come over real sockets while the clock is stepped by hand. Without this
            // wait, simulated seconds could race past during a reply that takes milliseconds, and
            // the timing checks would fail.
            if (Engine::WebRequest::ActiveRequestCount() > 0) Engine::WebRequest::WaitForNetwork(2);
        }
        rt->Step(1.0 / 60);
    }
    bool Closed() const {
        for (const auto& s : steps)
            if (s["step"] == "closed") return true;
        return false;
    }
    // Finds the first match; an empty name accepts any. The pointer refers into steps, so it may
    // dangle once the observer adds another line.
    const nlohmann::ordered_json* Step(const std::string& step, const std::string& name = "") {
        for (const auto& s : steps)
            if (s["step"] == step && (name.empty() || s.value("name", "") == name)) return &s;
        return nullptr;
    }

    std::vector<nlohmann::ordered_json> steps;
    bool systemsBeforeScene = false;
    std::shared_ptr<EventNames> events = std::make_shared<EventNames>();
};

TEST_F(LaunchSceneTest, AnswersWithinASecondGiveInitSdk1AndThePlayStartsAfterTheSplash) {
    RunLaunch();
    // On failure the first logged error is shown, as a launch that got stuck says little by
    // itself.
    ASSERT_TRUE(Closed()) << (log.Messages(Engine::LogType::Error).empty()
                                  ? ""
                                  : log.Messages(Engine::LogType::Error).front());
    for (const char* sdk : {"attribution", "cloud", "configuration"}) {
        const auto* answer = Step("sdk", sdk);
        ASSERT_TRUE(answer) << sdk;
        ASSERT_TRUE(answer->contains("seconds")) << answer->dump();
        EXPECT_LT((*answer)["seconds"].get<double>(), 1.0) << sdk;
    }
    // Three answers in under a second round up to 1, which gives the event its name.
    EXPECT_EQ(events->Starting("init_sdk_"), std::vector<std::string>{"init_sdk_1"});
    EXPECT_EQ(events->Count("app_sdk_init"), 1);
    EXPECT_EQ(events->Count("login_day_0"), 1);
    EXPECT_TRUE(systemsBeforeScene);
    const auto* systems = Step("systems");
    ASSERT_TRUE(systems);
    EXPECT_EQ((*systems)["names"],
              (nlohmann::json{"GameSystem", "BVBSystem", "PuzzleSystem", "ExtSystem"}));
    // The splash alone takes 5 frames, the intro clip, the fade and the fill.
    const double closed = (*Step("closed"))["seconds"].get<double>();
    // The splash cannot be shortened by quick answers: intro, fade and fill run one after another,
    // so their sum is a lower bound.
    EXPECT_GT(closed, 1.2 + Game::LaunchPage::kFadeSeconds + Game::LaunchPage::kSplashFillSeconds);
    EXPECT_LT(closed, 5.0);
    ASSERT_EQ(events->Starting("load_finish_").size(), 1u);
    // The event's number is the closing time rounded up, so 3.4 seconds would give
    // "load_finish_4".
    EXPECT_EQ(events->Starting("load_finish_")[0],
              "load_finish_" + std::to_string(Game::LaunchPage::RoundUpSeconds(closed)));
    auto* controller = Game::BVB::BlockGameController::Instance();
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->IsLoadInitialized());
    // Gives the closed page time to be removed before it is looked up.
    rt->Step(0.5);
    EXPECT_EQ(OFramework::Page::PageManager::Instance()->FindPage("LaunchPage"), nullptr);
    EXPECT_EQ(OFramework::Orrin::AudioMgr()->playingMusic, Game::LaunchPage::MusicPath);
    // The campaign install reached the cloud client and the attribution binding.
    EXPECT_FALSE(Client()->Attribution().IsOrganic);
    // The "x" comes from the "campaign:x" origin set in SetUp.
    EXPECT_EQ(Client()->Attribution().MediaSource, "x");
    bool bound = false;
    // Other bind requests may be among these, so one of the right type is enough.
    for (const auto& bind : fake->Requests(::CloudTest::kBind))
        bound = bound || bind.Json()["type"] == "AppsFlyer";
    EXPECT_TRUE(bound);
}

TEST_F(LaunchSceneTest, ACloudThatNeverAnswersDelaysTheStartByEightSecondsOnly) {
    auto settings = Tessik::App::Cloud::VarnelSettings::Current();
    // With both addresses empty the client has no cloud to reach.
    settings.Url.clear();
    settings.SandboxUrl.clear();
    Tessik::App::Cloud::VarnelSettings::SetCurrent(settings);
    Varnel::ResetForTests();  // the pipeline too: the test's reporter goes again
    Tessik::App::LogEvents::LogEventReporter::AddEventReporter(events);
    RunLaunch();
    ASSERT_TRUE(Closed());
    const auto* cloud = Step("sdk", "cloud");
    ASSERT_TRUE(cloud);
    EXPECT_EQ((*cloud)["answered"], false);
    const auto names = events->Starting("init_sdk_");
    ASSERT_EQ(names.size(), 1u);
    // "init_sdk_" has 9 characters, so the rest is the number. A wait of just 8 seconds gives 8,
    // and one that overshoots by a frame, such as 8.017, gives 9.
    EXPECT_GE(std::stoi(names[0].substr(9)), 8);
    EXPECT_LE(std::stoi(names[0].substr(9)), 9);
    // The play scene must be there even though the cloud gave no answer.
    EXPECT_NE(Game::BVB::BlockGameController::Instance(), nullptr);
}

TEST_F(LaunchSceneTest, TheProgressBarFillsInItsTwoSteps) {
    Game::LaunchPage::LoadLaunchScene();
    // The page is looked up only after two frames, before the bar has begun to fill.
    rt->Step(1.0 / 60);
    rt->Step(1.0 / 60);
    auto page = OFramework::Page::PageManager::Instance()->FindPage("LaunchPage");
    ASSERT_TRUE(page);
    auto fill = page->transform().Find("Progress/Fill");
    ASSERT_TRUE(fill);
    auto image = fill->gameObject().GetComponent<Engine::UI::Image>();
    ASSERT_TRUE(image);
    EXPECT_FLOAT_EQ(image->fillAmount(), 0);
    // Splash: 5 frames, the 1.2 s intro, the 0.5 s fade, then 1.5 s of fill to 0.85.
    for (int i = 0; i < 60 * 3; ++i) rt->Step(1.0 / 60);
    // Splash, intro and fade take about 1.8 s, so after 3 s the fill is some 1.2 s into its 1.5 s:
    // well under way but still short of 0.85.
    EXPECT_GT(image->fillAmount(), 0.3f);
    EXPECT_LT(image->fillAmount(), 0.85f);
    // Two more seconds cover the rest of the first step and the second one, now waiting for the
    // network so that loading can finish.
    for (int i = 0; i < 60 * 2; ++i) {
        rt->Step(1.0 / 60);
        if (Engine::WebRequest::ActiveRequestCount() > 0) Engine::WebRequest::WaitForNetwork(2);
    }
    EXPECT_TRUE(Closed());
}

}  // namespace
