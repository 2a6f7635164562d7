/*
 * Turns a comma-separated spec into changes to a settings record and prints the record back in the
 * same key=value shape. One table pairs each key with a member pointer and its range; the lookup,
 * the range check, the error texts and Describe all read it, so a new key needs just a new row.
 * Items act on the record one by one from the left, so when a later item throws, the earlier ones
 * stay applied.
 */
#include "sdk/mediation/SimulatedMediationSettings.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "platform/TextFormat.h"

namespace Sdk::Mediation {

namespace {

// `field` selects the member to read or write on whichever settings object is at hand; both bounds
// are themselves accepted values.
struct Key {
    std::string_view name;
    double SimulatedMediationSettings::*field;
    double min;
    double max;
};

// The seed has no row, as `field` can point only to a double; a spec cannot change it and Describe
// leaves it out.
constexpr Key kKeys[] = {
    {"fill", &SimulatedMediationSettings::fill, 0, 1},
    {"errors", &SimulatedMediationSettings::errors, 0, 1},
    {"latency", &SimulatedMediationSettings::latency, 0, 120},
    {"duration", &SimulatedMediationSettings::duration, 1, 600},
    {"close", &SimulatedMediationSettings::closeAfter, 0, 600},
    {"ecpm", &SimulatedMediationSettings::ecpm, 0, 1000},
    {"clicks", &SimulatedMediationSettings::clicks, 0, 1},
    {"init", &SimulatedMediationSettings::initDelay, 0, 60},
    {"revenue_delay", &SimulatedMediationSettings::revenueDelay, 0, 600},
};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A preset first resets the other fields to their defaults, so it discards items to its left:
// "latency=3,always" ends with latency 0.5, "always,latency=3" with 3.
void ApplyPreset(SimulatedMediationSettings& s, std::string_view name) {
    // Kept aside because `s = {}` would put the seed back to 1.
    const std::uint64_t seed = s.seed;
    if (name == "default") {
        s = {};
    } else if (name == "always") {
        s = {};
        s.fill = 1;
        s.errors = 0;
        s.latency = 0.5;
    } else if (name == "never") {
        s = {};
        s.fill = 0;
        s.errors = 0;
    } else if (name == "flaky") {
        s = {};
        s.fill = 0.6;
        s.errors = 0.3;
        s.latency = 4;
    } else {
        throw std::invalid_argument("--ads: unknown preset \"" + std::string(name) +
                                    "\" (known: always, never, flaky, default)");
    }
    s.seed = seed;
}

}  // namespace

void SimulatedMediationSettings::Apply(std::string_view spec) {
    if (Trim(spec).empty()) throw std::invalid_argument("--ads needs a preset or key=value items");
    while (!spec.empty()) {
        const auto comma = spec.find(',');
        const std::string_view item = Trim(spec.substr(0, comma));
        // A comma at the very end leaves nothing and ends the loop, while a leading or doubled one
        // yields an empty item and throws.
        spec = comma == std::string_view::npos ? std::string_view{} : spec.substr(comma + 1);
        if (item.empty()) throw std::invalid_argument("--ads: an empty item");
        const auto eq = item.find('=');
        if (eq == std::string_view::npos) {
            ApplyPreset(*this, item);
            continue;
        }
        const std::string_view name = Trim(item.substr(0, eq));
        // Copied because strtod needs a terminating null, which a view into the spec lacks.
        const std::string value(Trim(item.substr(eq + 1)));
        const Key* key = nullptr;
        for (const Key& k : kKeys)
            if (k.name == name) key = &k;
        if (!key) {
            std::string known;
            for (const Key& k : kKeys) known += (known.empty() ? "" : ", ") + std::string(k.name);
            throw std::invalid_argument("--ads: unknown key \"" + std::string(name) +
                                        "\" (known: " + known + ")");
        }
        char* end = nullptr;
        const double v = std::strtod(value.c_str(), &end);
        // An empty value needs its own test, since strtod then stops at the start, which is also
        // the end. Stopping early rejects "1.5s", and isfinite catches NaN, which would pass both
        // range comparisons.
        if (value.empty() || end != value.c_str() + value.size() || !std::isfinite(v) ||
            v < key->min || v > key->max)
            throw std::invalid_argument("--ads: " + std::string(name) + " needs a number from " +
                                        Engine::Format("{0}", key->min) + " to " +
                                        Engine::Format("{0}", key->max) + ", got \"" + value +
                                        "\"");
        this->*(key->field) = v;
    }
}

SimulatedMediationSettings SimulatedMediationSettings::Parse(std::string_view spec) {
    SimulatedMediationSettings s;
    s.Apply(spec);
    return s;
}

std::string SimulatedMediationSettings::Describe() const {
    std::string out;
    for (const Key& k : kKeys)
        out += (out.empty() ? "" : ", ") + std::string(k.name) + "=" +
               Engine::Format("{0}", this->*(k.field));
    return out;
}

}  // namespace Sdk::Mediation
