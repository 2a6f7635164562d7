#pragma once
/// The game's ad stack at start-up: the deployment settings of the mediation SDK (the SDK key
/// and the two ad units) and the one call that starts the stack.
///
/// AdSettings come from the shipped record "Marrowby/Settings/AdSettings" (built-in
/// resources): "sdkKey" (86 letters, digits, "-" and "_"), "rewardedAdUnitId" and
/// "interstitialAdUnitId" (16 lower-case hexadecimal digits each). The key and the ids are
/// never logged, and no message about a bad value repeats it.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ads/DefaultAdPlayingStrategy.h"
#include "ads/VarnelAdPlaying.h"

namespace Marrowby::Sdk {

struct AdSettings {
    static constexpr const char* kResourcePath = "Marrowby/Settings/AdSettings";

    /// Secret.
    std::string SdkKey;
    std::string RewardedAdUnitId;
    std::string InterstitialAdUnitId;

    /// Throws std::invalid_argument naming the member that is missing or malformed.
    static AdSettings FromJson(const nlohmann::json& record);
    /// The shipped record; throws std::invalid_argument when it is missing or malformed.
    static AdSettings FromRecord();

    static bool IsValidSdkKey(std::string_view key);
    static bool IsValidAdUnitId(std::string_view id);
};

/// The strategy configuration of the launch: RewardedMaxTimes 60; the rewarded unit (priority
/// 1, at most 100 plays) and the interstitial unit (priority 1, at most 30); retries after 5,
/// 10, 12 and 15 s.
Tessik::App::Ads::DefaultAdPlayingStrategyConfiguration LaunchAdStrategyConfiguration(
    const AdSettings& settings);
/// The sixteen "vnl_…" names the launch switches ad analytics on with (no revenue parameter
/// name, so no revenue event).
Tessik::App::Ads::AdPlayingEventNames LaunchAdEventNames();

/// Builds the default strategy, starts the mediation players with the SDK key (UseMax) and
/// switches ad analytics on with the launch names.
void StartAdStack(const AdSettings& settings);

}  // namespace Marrowby::Sdk
