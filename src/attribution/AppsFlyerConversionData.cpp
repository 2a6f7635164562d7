/*
 * Turns the attribution SDK's text callbacks into signals that other code subscribes to. Only
 * conversion data is parsed; the other three texts are passed on as they come.
 */
#include "attribution/AppsFlyerConversionData.h"

#include <exception>

namespace Tessik::App::AppsFlyer {

void AppsFlyerConversionData::onConversionDataSuccess(const std::string& conversionData) {
    ConversionData map;
    // Only the parsing is guarded, so an exception from a listener of the success signal would not
    // be treated as unreadable data.
    try {
        map = Sdk::Attribution::AttributionSdk::ConversionDataToDictionary(conversionData);
    } catch (const std::exception& e) {
        ConversionData original = ConversionData::object();
        original["Original"] = conversionData;
        OnConversionDataSuccess.Invoke(original);
        Logger()->LogError("On conversion data error:{0}, conversion data:{1}",
                           std::string(e.what()), conversionData);
        return;
    }
    // Set after parsing, so the raw text replaces a key of the same name in the SDK's data.
    map["Original"] = conversionData;
    OnConversionDataSuccess.Invoke(map);
}

void AppsFlyerConversionData::onConversionDataFail(const std::string& error) {
    Logger()->LogError("On conversion data fail:{0}", error);
    OnConversionDataFail.Invoke(error);
}

void AppsFlyerConversionData::onAppOpenAttribution(const std::string& attributionData) {
    Logger()->LogInformation("On app open attribution:{0}", attributionData);
    OnAppOpenAttribution.Invoke(attributionData);
}

void AppsFlyerConversionData::onAppOpenAttributionFailure(const std::string& error) {
    Logger()->LogError("On app open attribution failure:{0}", error);
    OnAppOpenAttributionFailure.Invoke(error);
}

}  // namespace Tessik::App::AppsFlyer
