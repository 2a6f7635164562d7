/*
 * Turns setting text into checked values. Each entry from Fields() carries a setter that stores
 * the value and returns an empty string, or leaves the old value and returns the rule that was
 * broken. The origin setter relies on InstallOrigin::Parse.
 */
#include "sdk/attribution/AttributionSettings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace Sdk::Attribution {

// Splits at colons and fills missing parts with defaults: "campaign:net" sets the media source to
// net and leaves campaign and ad set at theirs. An empty part, as in "campaign::x", or a fifth
// part is refused.
std::optional<InstallOrigin> InstallOrigin::Parse(std::string_view text) {
    if (text == "organic") return InstallOrigin{};
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (true) {
        const auto colon = text.find(':', at);
        parts.emplace_back(text.substr(at, colon == std::string_view::npos ? colon : colon - at));
        if (colon == std::string_view::npos) break;
        at = colon + 1;
    }
    if (parts.front() != "campaign" || parts.size() > 4) return std::nullopt;
    for (std::size_t i = 1; i < parts.size(); ++i)
        if (parts[i].empty()) return std::nullopt;
    InstallOrigin origin;
    origin.organic = false;
    origin.mediaSource = parts.size() > 1 ? parts[1] : "bvb_dev_network";
    origin.campaign = parts.size() > 2 ? parts[2] : "bvb_dev_campaign";
    origin.adSet = parts.size() > 3 ? parts[3] : "bvb_dev_adset";
    return origin;
}

// The setters capture this, so the list must not outlive the object, and a copy's fields need
// their own list.
std::vector<SettingField> AttributionSettings::Fields() {
    return {
        {"devKey", "BVB_ATTRIBUTION_DEV_KEY", "--attribution-dev-key", "attribution developer key",
         true,
         [this](std::string_view v) -> std::string {
             if (!Forms::IsAlphanumeric(v, 22)) return "must be 22 letters and digits";
             DevKey = std::string(v);
             return {};
         }},
        {"conversionDelaySeconds", "BVB_ATTRIBUTION_DELAY", "--attribution-delay",
         "attribution conversion delay", false,
         [this](std::string_view v) -> std::string {
             const std::string text(v);
             char* end = nullptr;
             errno = 0;
             const double seconds = std::strtod(text.c_str(), &end);
             // The end check refuses trailing text such as "2s", and isfinite catches "nan", which
             // would pass both range comparisons.
             if (text.empty() || errno != 0 || *end != '\0' || !std::isfinite(seconds) ||
                 seconds < 0 || seconds > 3600)
                 return "must be a number of seconds from 0 to 3600";
             ConversionDelaySeconds = seconds;
             return {};
         }},
        {"origin", "BVB_ORIGIN", "--origin", "install origin", false,
         [this](std::string_view v) -> std::string {
             auto origin = InstallOrigin::Parse(v);
             if (!origin) return "must be organic or campaign[:media_source[:campaign[:adset]]]";
             Origin = *origin;
             return {};
         }},
    };
}

}  // namespace Sdk::Attribution
