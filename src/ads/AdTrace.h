#pragma once
/// A window onto the ad stack for tools: every notification the facade receives and every
/// request the facade or the strategy makes, as one entry. `bvb sim` prints them as "ad" lines.
/// Without a listener nothing is built. Main thread only.

#include <functional>
#include <string_view>

namespace Tessik::App::Ads {

struct AdTraceEntry {
    /// "rewarded", "interstitial" or "banner".
    std::string_view kind;
    /// A notification ("loaded", "load_failed", "shown", "show_failed", "clicked", "closed",
    /// "completed", "revenue_paid") or an action ("request", "show", "retry_scheduled",
    /// "retry_max", "retry_timer", "no_unit"; the game's "ask" for an interstitial).
    std::string_view what;
    std::string_view placement;
    std::string_view unit;
    /// An error text, or the delay of a scheduled retry in milliseconds ("5000").
    std::string_view detail;
};

class AdTrace {
public:
    using Listener = std::function<void(const AdTraceEntry&)>;
    /// Replaces the listener (empty: none).
    static void SetListener(Listener listener);
    static bool Enabled();
    static void Emit(std::string_view kind, std::string_view what, std::string_view placement,
                     std::string_view unit, std::string_view detail = {});
};

}  // namespace Tessik::App::Ads
