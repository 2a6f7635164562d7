/*
 * Connects the attribution SDK to the cloud client and the event pipeline, keeping its state in
 * one process-wide struct. InitAppsFlyer attaches a receiver, subscribes to it and then starts the
 * SDK; arriving conversion data runs through HandleConversionData, which sets common event
 * parameters, binds the SDK's id and records the attribution. UseAppsFlyerLogEvent does not depend
 * on that: its first call registers a reporter, and later calls change that reporter's lists.
 */
#include "attribution/AppsFlyerVarnelExtensions.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "analytics/LogEventReporter.h"
#include "cloud/Varnel.h"
#include "cloud/VarnelGlobalBehaviour.h"
#include "platform/Debug.h"
#include "sdk/attribution/AttributionSdk.h"

namespace Tessik::App::AppsFlyer {

namespace {

using Sdk::Attribution::AttributionSdk;

// The signal handlers below capture nothing and read this struct when they fire, so the callbacks
// may be stored after the handlers are attached.
struct State {
    bool isInited = false;
    // Weak, so this process-wide state does not keep the client alive.
    std::weak_ptr<Cloud::Varnel> varnel;
    std::shared_ptr<AppsFlyerConversionData> callback;
    std::string appsFlyerAppId;
    std::string reporterName;
    bool appsFlyerLogEventAdded = false;
    std::shared_ptr<AppsFlyerLogEventReporter> reporter;
    AppsFlyerVarnelExtensions::SuccessCallback onConversionDataSuccess;
    AppsFlyerVarnelExtensions::TextCallback onConversionDataFail;
    AppsFlyerVarnelExtensions::TextCallback onAppOpenAttribution;
    AppsFlyerVarnelExtensions::TextCallback onAppOpenAttributionFailure;
};

State& S() {
    static State state;
    return state;
}

// A JSON string gives its bare content, where dump() would add quotes; other values give their
// JSON text, so 5 becomes 5 and null becomes the word null.
std::string Text(const ConversionData& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

std::string Lower(std::string text) {
    // std::tolower is undefined for negative values other than EOF, which a non-ASCII byte in a
    // signed char would produce, hence the inner cast.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Takes the data by value because the coroutine may go on after the signal handler, and the
// reference it was given, are gone.
Engine::Task<void> HandleConversionData(ConversionData data) {
    // Held in the coroutine frame, so the client stays alive across the await below.
    auto client = S().varnel.lock();
    if (!client) co_return;
    std::string mediaSource;
    std::string status;
    if (auto it = data.find("af_status"); it != data.end() && it->is_string())
        status = it->get<std::string>();
    // Only the text non-organic, in any letter case, gives false. A missing or non-string status
    // counts as organic, and so does the map that holds only "Original".
    const bool organic = Lower(status) != "non-organic";
    if (auto it = data.find("media_source"); it != data.end()) {
        mediaSource = Text(*it);
        client->AddCommonEventParameter("mediaSource", mediaSource);
    }
    if (auto it = data.find("campaign"); it != data.end())
        client->AddCommonEventParameter("adCampaign", Text(*it));
    if (auto it = data.find("af_adset"); it != data.end())
        client->AddCommonEventParameter("adSet", Text(*it));
    try {
        auto bind = client->ThirdPartyBind("AppsFlyer", S().appsFlyerAppId,
                                           AttributionSdk::getAppsFlyerId(), data.dump());
        co_await bind;
    } catch (const std::exception&) {
        // The bind logs its own failure; the attribution is recorded anyway.
    }
    // Reached whether the bind succeeded or threw a std::exception. The caller's callback comes
    // last, so it runs after the attribution was handed to the client.
    client->SetAttribution(organic, mediaSource);
    if (auto& onSuccess = S().onConversionDataSuccess) onSuccess(data);
}

}  // namespace

Engine::Task<void> AppsFlyerVarnelExtensions::InitAppsFlyer(
    std::shared_ptr<Cloud::Varnel> client, std::string devKey, std::string appsFlyerAppId,
    SuccessCallback onConversionDataSuccess, TextCallback onConversionDataFail,
    TextCallback onAppOpenAttribution, TextCallback onAppOpenAttributionFailure) {
    auto& s = S();
    // A null client leaves isInited false, so a later call with a client still does the full
    // setup.
    if (s.isInited || !client) return Engine::Task<void>::CompletedTask();
    s.varnel = client;
    s.appsFlyerAppId = appsFlyerAppId;
    s.callback = Cloud::VarnelGlobalBehaviour::AddComponent<AppsFlyerConversionData>();
    if (s.callback) {
        s.callback->OnConversionDataSuccess.Add(
            [](const ConversionData& data) { HandleConversionData(data).Forget(); });
        s.callback->OnConversionDataFail.Add([](const std::string& error) {
            if (auto& f = S().onConversionDataFail) f(error);
        });
        s.callback->OnAppOpenAttribution.Add([](const std::string& data) {
            if (auto& f = S().onAppOpenAttribution) f(data);
        });
        s.callback->OnAppOpenAttributionFailure.Add([](const std::string& error) {
            if (auto& f = S().onAppOpenAttributionFailure) f(error);
        });
    } else {
        // Setup goes on without a receiver: the SDK is still initialised and started below, with a
        // null listener.
        Engine::Debug::LogError(
            "[AppsFlyerVarnelExtensions] No engine runs; the conversion data "
            "has nowhere to arrive.");
    }
    if (onConversionDataSuccess) s.onConversionDataSuccess = std::move(onConversionDataSuccess);
    if (onConversionDataFail) s.onConversionDataFail = std::move(onConversionDataFail);
    if (onAppOpenAttribution) s.onAppOpenAttribution = std::move(onAppOpenAttribution);
    if (onAppOpenAttributionFailure)
        s.onAppOpenAttributionFailure = std::move(onAppOpenAttributionFailure);
    // A known account id is set before the SDK starts; otherwise the handler supplies it once the
    // client reports one.
    if (!client->User().VarnelId.empty()) {
        AttributionSdk::setCustomerUserId(client->User().VarnelId);
    } else {
        client->OnInitialSuccessed.Add(
            [](const std::string& accountId) { AttributionSdk::setCustomerUserId(accountId); });
    }
    // Comes after the subscriptions, so data that arrives during start finds its handlers. Both
    // strings are given up here; the later bind uses the app id copied into the state above.
    AttributionSdk::initSDK(std::move(devKey), std::move(appsFlyerAppId), s.callback);
    AttributionSdk::startSDK();
    s.isInited = true;
    client->AddCommonEventParameter("appsFlyerId", AttributionSdk::getAppsFlyerId());
    return Engine::Task<void>::CompletedTask();
}

void AppsFlyerVarnelExtensions::UseAppsFlyerLogEvent(
    std::shared_ptr<Cloud::Varnel> client,
    std::optional<std::vector<std::string>> enabledEventNames,
    std::optional<LogEvents::StringMap> eventNameMap,
    std::optional<LogEvents::StringMap> eventParameterNameMap) {
    auto& s = S();
    if (!client) return;
    if (!s.appsFlyerLogEventAdded) {
        s.reporter = std::make_shared<AppsFlyerLogEventReporter>();
        s.reporterName = s.reporter->Name();
        // Attached on the first call only, so it is not doubled by later ones. Each configuration
        // that arrives replaces the enabled list, including one the caller passed explicitly.
        client->OnGetConfigurationSuccessed.Add([](const Cloud::VarnelCoreConfig& config) {
            const auto& name = S().reporterName;
            LogEvents::LogEventReporter::ChangeEnabledEventNames(name,
                                                                 config.GetEnabledEvents(name));
        });
        // A list from the caller wins, even an empty one. Without it the client's configuration is
        // used if there is one; otherwise the reporter starts with an empty list until the handler
        // above delivers another.
        std::vector<std::string> names;
        if (enabledEventNames) {
            names = std::move(*enabledEventNames);
        } else if (client->Config()) {
            names = client->Config()->GetEnabledEvents(s.reporterName);
        }
        // The names must be settled by now, because registering also replays the remembered events
        // to the reporter.
        LogEvents::LogEventReporter::AddEventReporter(
            s.reporter, std::move(names), eventNameMap.value_or(LogEvents::StringMap{}),
            eventParameterNameMap.value_or(LogEvents::StringMap{}));
        s.appsFlyerLogEventAdded = true;
        return;
    }
    // With neither a list from the caller nor a configuration, the reporter keeps its current
    // enabled list.
    if (enabledEventNames) {
        LogEvents::LogEventReporter::ChangeEnabledEventNames(s.reporterName,
                                                             std::move(*enabledEventNames));
    } else if (client->Config()) {
        LogEvents::LogEventReporter::ChangeEnabledEventNames(
            s.reporterName, client->Config()->GetEnabledEvents(s.reporterName));
    }
    // An omitted map is not left alone as the enabled list can be: it replaces the earlier one
    // with an empty map, so a caller must pass both maps again to keep its renames.
    LogEvents::LogEventReporter::ChangeEventNameMap(s.reporterName,
                                                    eventNameMap.value_or(LogEvents::StringMap{}));
    LogEvents::LogEventReporter::ChangeEventParameterNameMap(
        s.reporterName, eventParameterNameMap.value_or(LogEvents::StringMap{}));
}

bool AppsFlyerVarnelExtensions::IsInited() {
    return S().isInited;
}

std::shared_ptr<AppsFlyerConversionData> AppsFlyerVarnelExtensions::Callback() {
    return S().callback;
}

std::shared_ptr<AppsFlyerLogEventReporter> AppsFlyerVarnelExtensions::Reporter() {
    return S().reporter;
}

void AppsFlyerVarnelExtensions::ResetForTests() {
    // Handlers already attached to a client that lives on are not removed; they read the fresh
    // state from now on.
    S() = State{};
}

}  // namespace Tessik::App::AppsFlyer
