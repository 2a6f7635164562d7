/*
 * InitSdk starts the services one after another and gathers their first answers in one shared
 * Answers record. Callbacks stamp the record with elapsed seconds, and the closing wait polls it
 * until it is full or the time is up. Only the attribution start is awaited on the way; the cloud
 * client's start is left running and reports through its events.
 */
#include "launch/LaunchSdk.h"

#include <array>
#include <exception>
#include <memory>

#include "attribution/AppsFlyerVarnelExtensions.h"
#include "cloud/Varnel.h"
#include "cloud/VarnelSettings.h"
#include "platform/Debug.h"
#include "platform/PlayerLoop.h"
#include "platform/SystemInfo.h"
#include "platform/Time.h"
#include "sdk/attribution/AttributionSdk.h"
#include "sdk/crash/CrashReporter.h"
#include "sdk/push/PushSdk.h"

namespace Game::Launch {

namespace {

// The values index both kAnswerNames and Answers::seconds, so a new answer goes before kAnswers
// and needs a name and a -1 entry at the same position.
enum Answer { AttributionReady, CloudReady, ConfigurationReceived, kAnswers };
constexpr const char* kAnswerNames[kAnswers] = {"attribution", "cloud", "configuration"};

struct Answers {
    double start = 0;
    std::array<double, kAnswers> seconds{-1, -1, -1};

    void Set(Answer which) {
        // Only the first call for an answer counts; later ones leave its time unchanged.
        if (seconds[which] < 0) seconds[which] = Engine::Time::realtimeSinceStartup() - start;
    }
    bool All() const {
        for (double s : seconds)
            if (s < 0) return false;
        return true;
    }
};

}  // namespace

Engine::Task<std::vector<SdkAnswer>> InitSdk(std::function<void()> startAdStack,
                                             double maxWaitSeconds) {
    namespace AppsFlyer = Tessik::App::AppsFlyer;
    namespace Cloud = Tessik::App::Cloud;
    // Shared with the callbacks, which may still fire after the wait has timed out and this
    // coroutine has ended.
    auto answers = std::make_shared<Answers>();
    answers->start = Engine::Time::realtimeSinceStartup();

    // Notifications that arrive while the game is in front still show as notifications.
    Sdk::Push::PushOptions push;
    push.autoPrompt = false;
    push.inAppLaunchUrl = false;
    push.inFocusDisplaying = Sdk::Push::InFocusDisplay::Notification;
    Sdk::Push::PushSdk::StartInit(Sdk::Push::PushSettings::Current().AppId, push);

    auto client = Cloud::Varnel::Application();
    const auto& attribution = Sdk::Attribution::AttributionSettings::Current();
    auto init = AppsFlyer::AppsFlyerVarnelExtensions::InitAppsFlyer(
        client, attribution.DevKey, Engine::SystemInfo::applicationIdentifier(),
        [answers](const AppsFlyer::ConversionData&) { answers->Set(AttributionReady); });
    co_await init;
    Sdk::Attribution::AttributionSdk::setIsDebug(false);

    client->SetIsSandbox(false);
    client->SetLogLevel(static_cast<Tessik::Common::LogLevel>(1));
    // Both handlers are attached before Init, so an answer raised during Init itself is not
    // missed.
    client->OnInitialSuccessed.Add([answers](const std::string&) { answers->Set(CloudReady); });
    client->OnGetConfigurationSuccessed.Add(
        [answers](const Cloud::VarnelCoreConfig&) { answers->Set(ConfigurationReceived); });
    const auto& cloud = Cloud::VarnelSettings::Current();
    client->Init(cloud.AppId, cloud.AppKey, std::string("{}")).Forget();
    client->InitLogEventReporter(nullptr);
    AppsFlyer::AppsFlyerVarnelExtensions::UseAppsFlyerLogEvent(client);

    // Keys never reach a crash report, even through a log line that quoted one by mistake.
    Sdk::Crash::CrashReporter::AddSecret(attribution.DevKey);
    Sdk::Crash::CrashReporter::AddSecret(cloud.AppKey);
    Sdk::Crash::CrashReporter::AddSecret(cloud.KeyPrefix);
    Sdk::Crash::CrashReporter::Start(Sdk::Crash::CrashSettings::Current().AppId);

    if (startAdStack) {
        // A failing ad stack is logged and the launch goes on to the wait.
        try {
            startAdStack();
        } catch (...) {
            Engine::Debug::LogException(std::current_exception());
        }
    }

    // The limit counts from the top of InitSdk, not from here: with a limit of 8 seconds and 3
    // already spent above, at most about 5 remain. If the limit has already passed, the first
    // check ends the wait.
    auto done = [answers, maxWaitSeconds] {
        return answers->All() ||
               Engine::Time::realtimeSinceStartup() - answers->start >= maxWaitSeconds;
    };
    auto wait = Engine::WaitUntil(done);
    co_await wait;

    std::vector<SdkAnswer> out;
    // Every answer is listed in enum order, including those still at -1.
    for (int i = 0; i < kAnswers; ++i) out.push_back({kAnswerNames[i], answers->seconds[i]});
    co_return out;
}

}  // namespace Game::Launch
