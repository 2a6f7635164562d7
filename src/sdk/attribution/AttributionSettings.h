#pragma once
/// Deployment settings of the attribution SDK stand-in: record "Sdk/Settings/AttributionSettings"
/// (members "devKey", "conversionDelaySeconds", "origin"), environment BVB_ATTRIBUTION_DEV_KEY,
/// BVB_ATTRIBUTION_DELAY, BVB_ORIGIN, options --attribution-dev-key, --attribution-delay,
/// --origin. The developer key is a secret: never logged, never repeated in a message.
///
/// The origin is the install the stand-in reports: "organic", or
/// "campaign[:media_source[:campaign[:adset]]]" for an install through a campaign.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/settings/SdkSettings.h"

namespace Sdk::Attribution {

/// How the install came about, as the attribution service would tell it.
struct InstallOrigin {
    bool organic = true;
    std::string mediaSource;
    std::string campaign;
    std::string adSet;

    /// None for a text of neither form (or an empty part between ":").
    static std::optional<InstallOrigin> Parse(std::string_view text);
};

struct AttributionSettings : SettingsRecord<AttributionSettings> {
    static constexpr const char* kResourcePath = "Sdk/Settings/AttributionSettings";
    static constexpr const char* kUsage =
        "  --origin ORIGIN         the install the attribution service reports: organic\n"
        "                          (default) or campaign[:media_source[:campaign[:adset]]]\n"
        "  --attribution-dev-key K the attribution SDK's developer key (22 letters and digits)\n"
        "  --attribution-delay S   seconds until the conversion data arrives (default 1.5)\n";

    /// Secret; 22 letters and digits.
    std::string DevKey;
    double ConversionDelaySeconds = 1.5;
    InstallOrigin Origin;

    std::vector<SettingField> Fields();
};

}  // namespace Sdk::Attribution
