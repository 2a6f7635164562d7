#pragma once
/// The attribution adapters of the cloud client: InitAppsFlyer starts the attribution SDK with
/// the cloud account id as customer user id and turns its conversion data into common analytics
/// parameters ("mediaSource", "adCampaign", "adSet"; "appsFlyerId" at start), an "AppsFlyer"
/// binding of the cloud account and the client's attribution; UseAppsFlyerLogEvent registers
/// the attribution reporter with its enabled events from the remote configuration.
///
/// Only the first InitAppsFlyer has an effect (its callbacks included). Each arrival of
/// conversion data repeats the handling: organic unless "af_status", lower-cased, is
/// "non-organic". Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/StringMap.h"
#include "attribution/AppsFlyerConversionData.h"
#include "attribution/AppsFlyerLogEventReporter.h"
#include "platform/Task.h"

namespace Tessik::App::Cloud {
class Varnel;
}

namespace Tessik::App::AppsFlyer {

class AppsFlyerVarnelExtensions {
public:
    using SuccessCallback = std::function<void(const ConversionData&)>;
    using TextCallback = std::function<void(const std::string&)>;

    /// Already complete on return.
    static Engine::Task<void> InitAppsFlyer(std::shared_ptr<Cloud::Varnel> client,
                                            std::string devKey, std::string appsFlyerAppId,
                                            SuccessCallback onConversionDataSuccess = nullptr,
                                            TextCallback onConversionDataFail = nullptr,
                                            TextCallback onAppOpenAttribution = nullptr,
                                            TextCallback onAppOpenAttributionFailure = nullptr);

    static void UseAppsFlyerLogEvent(
        std::shared_ptr<Cloud::Varnel> client,
        std::optional<std::vector<std::string>> enabledEventNames = std::nullopt,
        std::optional<LogEvents::StringMap> eventNameMap = std::nullopt,
        std::optional<LogEvents::StringMap> eventParameterNameMap = std::nullopt);

    static bool IsInited();
    /// The receiver attached by InitAppsFlyer, or null.
    static std::shared_ptr<AppsFlyerConversionData> Callback();
    /// The registered reporter, or null.
    static std::shared_ptr<AppsFlyerLogEventReporter> Reporter();
    /// Forgets the adapters' state (tests).
    static void ResetForTests();
};

}  // namespace Tessik::App::AppsFlyer
