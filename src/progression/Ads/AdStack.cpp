/*
 * Turns a JSON settings record into checked ad settings and starts the ad stack with them. Loading
 * and parsing report each problem they test for as the same exception type, so a caller can handle
 * a missing record and a malformed member alike. The start call combines these settings with fixed
 * launch values for the strategy and the analytics event names.
 */
#include "progression/Ads/AdStack.h"

#include <stdexcept>

#include "ads/MaxAdPlayers.h"
#include "cloud/Varnel.h"
#include "platform/Resources.h"

namespace Marrowby::Sdk {

namespace {

namespace Ads = Tessik::App::Ads;

// Reads one text member and applies the given check. The error text is built from the member's
// name and the described form, never from the value, so keep the value out when changing a
// message.
std::string Required(const nlohmann::json& record, const char* name,
                     bool (*valid)(std::string_view), const char* form) {
    // Presence and type are tested first because the JSON library would otherwise throw its own
    // exception types.
    if (!record.contains(name) || !record.at(name).is_string())
        throw std::invalid_argument(std::string("the ad settings record has no \"") + name + "\"");
    std::string value = record.at(name).get<std::string>();
    if (!valid(value))
        throw std::invalid_argument(std::string("the ad settings member \"") + name + "\" is not " +
                                    form);
    return value;
}

// Plain ASCII ranges keep the result independent of the locale, unlike std::isalnum.
bool IsKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

}  // namespace

bool AdSettings::IsValidSdkKey(std::string_view key) {
    // The exact length is required, so an empty key fails here before its characters are looked
    // at.
    if (key.size() != 86) return false;
    for (char c : key)
        if (!IsKeyChar(c)) return false;
    return true;
}

bool AdSettings::IsValidAdUnitId(std::string_view id) {
    if (id.size() != 16) return false;
    // Upper case is refused: "0123456789abcdef" passes, "0123456789ABCDEF" does not.
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

AdSettings AdSettings::FromJson(const nlohmann::json& record) {
    // Without this test an array or a number would be reported as lacking "sdkKey", which hides
    // the real cause.
    if (!record.is_object()) throw std::invalid_argument("the ad settings record is not an object");
    AdSettings s;
    // Members are checked in this order and the first bad one throws, so a message names one
    // problem even if there are several, and half-filled settings are never returned.
    s.SdkKey = Required(record, "sdkKey", &IsValidSdkKey, "86 letters, digits, \"-\" and \"_\"");
    s.RewardedAdUnitId =
        Required(record, "rewardedAdUnitId", &IsValidAdUnitId, "16 lower-case hexadecimal digits");
    s.InterstitialAdUnitId = Required(record, "interstitialAdUnitId", &IsValidAdUnitId,
                                      "16 lower-case hexadecimal digits");
    return s;
}

AdSettings AdSettings::FromRecord() {
    auto record = Engine::Resources::LoadJson(kResourcePath);
    if (!record)
        throw std::invalid_argument(std::string("there is no ad settings record at \"") +
                                    kResourcePath + "\"");
    return FromJson(*record);
}

Ads::DefaultAdPlayingStrategyConfiguration LaunchAdStrategyConfiguration(
    const AdSettings& settings) {
    Ads::DefaultAdPlayingStrategyConfiguration c;
    c.RewardedMaxTimes = 60;
    // Each entry holds type, unit id, priority and the limit of plays, in that order; the last two
    // are both plain numbers and easy to swap.
    c.AdUnits = {{Ads::AdType::Rewarded, settings.RewardedAdUnitId, 1, 100},
                 {Ads::AdType::Interstitial, settings.InterstitialAdUnitId, 1, 30}};
    // Milliseconds.
    c.RetryIntervals = {5000, 10000, 12000, 15000};
    return c;
}

Ads::AdPlayingEventNames LaunchAdEventNames() {
    Ads::AdPlayingEventNames n;
    n.RewardedVideoLoadedEventName = "vnl_rv_load";
    n.RewardedVideoLoadFailedEventName = "vnl_rv_load_fail";
    n.RewardedVideoShownEventName = "vnl_rv_shown";
    n.RewardedVideoShowFailedEventName = "vnl_rv_show_fail";
    n.RewardedVideoClickedEventName = "vnl_rv_click";
    n.RewardedVideoCompletedEventName = "vnl_rv_complete";
    n.RewardedVideoClosedEventName = "vnl_rv_close";
    n.RewardedVideoRevenuePaidEventName = "vnl_rv_revenue";
    n.InterstitialVideoLoadedEventName = "vnl_int_load";
    n.InterstitialVideoLoadFailedEventName = "vnl_int_load_fail";
    n.InterstitialVideoShownEventName = "vnl_int_shown";
    n.InterstitialVideoShowFailedEventName = "vnl_int_show_fail";
    n.InterstitialVideoClickedEventName = "vnl_int_click";
    n.InterstitialVideoCompletedEventName = "vnl_int_complete";
    // Interstitials report "dismissed" where rewarded videos report "closed"; both names end in
    // "close".
    n.InterstitialVideoDismissedEventName = "vnl_int_close";
    n.InterstitialVideoRevenuePaidEventName = "vnl_int_revenue";
    return n;
}

void StartAdStack(const AdSettings& settings) {
    // The Varnel application has to exist before this call, since the pointer is dereferenced
    // directly.
    auto& client = *Tessik::App::Cloud::Varnel::Application();
    // The settings are used as they are; the format checks run in FromJson, so settings filled in
    // by hand bypass them.
    auto strategy =
        std::make_shared<Ads::DefaultAdPlayingStrategy>(LaunchAdStrategyConfiguration(settings));
    Ads::VarnelMaxExtensions::UseMax(client, settings.SdkKey, strategy);
    Ads::VarnelAdPlayingExtensions::EnableAdPlayingEvent(client, LaunchAdEventNames());
}

}  // namespace Marrowby::Sdk
