#pragma once
/// The engine-side receiver of the attribution SDK's callbacks, attached to the cloud client's
/// tick object. The SDK calls its four receiving operations with the service's text; each logs
/// and raises the matching notification. Conversion data that is not a JSON object still
/// reaches its listeners, as a map holding only "Original" (the raw text), and is logged at
/// error level. Main thread only.

#include <string>

#include <nlohmann/json.hpp>

#include "common/TessikBase.h"
#include "platform/Signal.h"
#include "sdk/attribution/AttributionSdk.h"

namespace Tessik::App::AppsFlyer {

/// The SDK's conversion data: its keys and values, plus "Original" with the raw text.
using ConversionData = nlohmann::ordered_json;

class AppsFlyerConversionData : public Common::TessikComponentBase,
                                public Sdk::Attribution::IConversionDataListener {
public:
    Engine::Signal<const ConversionData&> OnConversionDataSuccess;
    Engine::Signal<const std::string&> OnConversionDataFail;
    Engine::Signal<const std::string&> OnAppOpenAttribution;
    Engine::Signal<const std::string&> OnAppOpenAttributionFailure;

    void onConversionDataSuccess(const std::string& conversionData) override;
    void onConversionDataFail(const std::string& error) override;
    void onAppOpenAttribution(const std::string& attributionData) override;
    void onAppOpenAttributionFailure(const std::string& error) override;
};

}  // namespace Tessik::App::AppsFlyer
