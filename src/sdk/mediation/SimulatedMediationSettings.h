#pragma once
/// How the simulated mediation service behaves: fill rate, network failures, load latency, ad
/// length, revenue. A settings record with realistic defaults, changed by a compact text given
/// on the command line (`--ads fill=0.8,latency=1.5,duration=15`, or a preset: `always`,
/// `never`, `flaky`, `default`; presets and values combine left to right).

#include <cstdint>
#include <string>
#include <string_view>

namespace Sdk::Mediation {

struct SimulatedMediationSettings {
    /// The text for a program's --help.
    static constexpr const char* kUsage =
        "  --ads SPEC      the simulated ad service: a preset (always, never, flaky, default) or\n"
        "                  key=value items, comma-separated, applied left to right: fill (0-1,\n"
        "                  chance a load finds an ad), errors (0-1, chance of a network\n"
        "                  failure), latency (s), duration (s an ad plays), close (s until an\n"
        "                  interstitial can be closed), ecpm (USD per 1000 impressions), clicks\n"
        "                  (0-1), init (s the SDK takes to start), revenue_delay (s after the\n"
        "                  impression). Example: --ads fill=0.8,latency=1.5,duration=15\n";

    /// Chance that a load finds an ad (when the network does not fail first).
    double fill = 0.9;
    /// Chance that a load fails on the network (timeout or error) instead.
    double errors = 0.03;
    /// Mean seconds a load takes; each load takes 0.5 to 1.5 times this.
    double latency = 1.5;
    /// Seconds an interstitial or rewarded ad plays.
    double duration = 15;
    /// Seconds until an interstitial can be closed; a rewarded ad only after `duration`.
    double closeAfter = 5;
    /// Revenue per thousand impressions, US dollars; each impression pays 0.6 to 1.4 of the mean.
    double ecpm = 8;
    /// Chance that a viewer clicks an ad in a run nobody watches.
    double clicks = 0.02;
    /// Seconds between InitializeSdk and the initialised notification.
    double initDelay = 0.5;
    /// Seconds between the impression and the revenue notification (real services pay at the
    /// impression, 0).
    double revenueDelay = 0;
    /// Seed of the service's own random source.
    std::uint64_t seed = 1;

    /// Applies `spec` (see above) to these settings. Throws std::invalid_argument naming the
    /// item for an unknown preset or key, a malformed number or one out of range.
    void Apply(std::string_view spec);
    /// The default settings with `spec` applied.
    static SimulatedMediationSettings Parse(std::string_view spec);

    /// "fill=0.9, errors=0.03, …": for logs.
    std::string Describe() const;
};

}  // namespace Sdk::Mediation
