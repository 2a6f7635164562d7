#pragma once
/// Stand-in for the install-attribution vendor SDK, behind the operations the app relies on.
///
/// - initSDK(devKey, appId, listener) then startSDK(): once per process start the conversion
///   data arrives at the listener's onConversionDataSuccess, as the service's JSON text, after
///   the configured delay of real time (the manual clock in tests and the headless driver). A
///   developer key of the wrong form gets onConversionDataFail instead, as the service answers.
///   A second start in the same process delivers nothing.
/// - getAppsFlyerId(): the device identifier, made once per data folder and kept in the file
///   "attribution_device_id" ("<ms since 1970>-<19 digits>").
/// - sendEvent(name, values): appended as one JSON line to "attribution_outbox.jsonl" in the data
///   folder, which keeps the newest kOutboxLimit lines: what the service would receive.
/// - ConversionDataToDictionary(text): the service's text as a JSON object; throws
///   std::invalid_argument for anything else.
///
/// The listener is called on the main thread and held weakly. Main thread only.

#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "sdk/attribution/AttributionSettings.h"

namespace Sdk::Attribution {

/// The receiver of the SDK's callbacks, each with the service's text.
class IConversionDataListener {
public:
    virtual ~IConversionDataListener() = default;
    virtual void onConversionDataSuccess(const std::string& conversionData) = 0;
    virtual void onConversionDataFail(const std::string& error) = 0;
    virtual void onAppOpenAttribution(const std::string& attributionData) = 0;
    virtual void onAppOpenAttributionFailure(const std::string& error) = 0;
};

class AttributionSdk {
public:
    static constexpr std::size_t kOutboxLimit = 500;
    static constexpr const char* kOutboxFile = "attribution_outbox.jsonl";
    static constexpr const char* kDeviceIdFile = "attribution_device_id";

    static void setCustomerUserId(std::string id);
    static const std::string& customerUserId();
    static void initSDK(std::string devKey, std::string appId,
                        std::weak_ptr<IConversionDataListener> listener);
    static void startSDK();
    static void setIsDebug(bool debug);
    static bool isDebug();
    static bool isStarted();
    static std::string getAppsFlyerId();
    static void sendEvent(const std::string& eventName,
                          const std::map<std::string, std::string>& eventValues);
    static nlohmann::ordered_json ConversionDataToDictionary(const std::string& text);

    /// The conversion text the service answers for `origin` (first launch or not).
    static std::string ConversionText(const InstallOrigin& origin, bool firstLaunch);

    /// The settings it starts with; AttributionSettings::Current() unless set.
    static void UseSettings(const AttributionSettings& settings);
    /// Forgets everything of this process (tests).
    static void ResetForTests();
};

}  // namespace Sdk::Attribution
