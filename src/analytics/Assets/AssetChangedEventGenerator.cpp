/*
 * Turns a rise in an asset balance into one logged event for each threshold crossed. Subscribe
 * hooks the generator to a record's AssetIncreased notification, whose callback picks the
 * configuration for that asset code and starts Emit as a detached task. Emit works on copies
 * alone, so it doesn't depend on the generator staying alive. Subscriptions are remembered by
 * record address and handler id, which Unsubscribe needs to remove them.
 */
#include "analytics/Assets/AssetChangedEventGenerator.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "analytics/LogEventReporter.h"
#include "analytics/detail/LogText.h"

namespace Tessik::App::Assets::EventIntercepts {

AssetChangedEventGenerator::AssetChangedEventGenerator(
    std::vector<AssetChangedEventConfiguration> assetChangedEventConfigurations)
    : configurations_(std::move(assetChangedEventConfigurations)) {
    for (const auto& configuration : configurations_) {
        LogEvents::detail::AddDigitWidth(maxDigits_, configuration.AssetCode, configuration.Values);
    }
}

int AssetChangedEventGenerator::MaxDigits(std::string_view assetCode) const {
    return LogEvents::detail::DigitWidthOf(maxDigits_, assetCode);
}

void AssetChangedEventGenerator::AssetIncreasedCallback(const std::string& code,
                                                        std::int64_t newValue,
                                                        std::int64_t oldValue) {
    // The first configuration with this code wins; a later one for the same code emits nothing.
    for (const auto& configuration : configurations_) {
        if (configuration.AssetCode != code) continue;
        // Everything the detached part needs is copied: this generator may be replaced (and
        // destroyed) while its events are still on their way.
        Emit(configuration.EventName, MaxDigits(code), configuration.Values, newValue, oldValue,
             Logger())
            .Forget();
        return;
    }
}

void AssetChangedEventGenerator::AssetReducedCallback(const std::string&, std::int64_t,
                                                      std::int64_t) {}

// A static coroutine taking its arguments by value: references to the callback's arguments could
// dangle once it suspends.
Engine::Task<void> AssetChangedEventGenerator::Emit(std::string eventName, int width,
                                                    std::vector<std::int64_t> thresholds,
                                                    std::int64_t newValue, std::int64_t oldValue,
                                                    std::shared_ptr<Common::ILogger> logger) {
    try {
        for (std::int64_t threshold : thresholds) {
            // With a threshold of 1000, a rise from 999 to 1000 fires, but one from 1000 to 1500
            // does not fire it again. Thresholds are tried in configured order, without sorting.
            if (!(oldValue < threshold && threshold <= newValue)) continue;
            auto logging = LogEvents::LogEventReporter::LogEvent(
                eventName + "_" + LogEvents::detail::PadNumber(threshold, width),
                LogEvents::MakeParameters());
            // Waiting for each event before starting the next keeps them in order, and a failure
            // skips the remaining thresholds.
            co_await logging;
        }
    } catch (...) {
        LogEvents::detail::LogFailure(*logger, std::current_exception());
    }
}

void AssetChangedEventGenerator::Subscribe(UserAsset& userAsset) {
    for (const auto& s : subscriptions_) {
        if (s.record == &userAsset) return;
    }
    std::weak_ptr<AssetChangedEventGenerator> weak = weak_from_this();
    // The weak pointer is already expired when no shared_ptr owns this object, and the handler
    // would then silently do nothing.
    if (weak.expired()) {
        throw std::logic_error("AssetChangedEventGenerator must be owned by a shared_ptr");
    }
    int id = userAsset.AssetIncreased.Add(
        [weak](const std::string& code, std::int64_t newValue, std::int64_t oldValue) {
            // The locked pointer keeps the generator alive until the callback returns.
            if (auto self = weak.lock()) self->AssetIncreasedCallback(code, newValue, oldValue);
        });
    subscriptions_.push_back({&userAsset, id});
}

void AssetChangedEventGenerator::Unsubscribe(UserAsset& userAsset) {
    for (auto it = subscriptions_.begin(); it != subscriptions_.end(); ++it) {
        if (it->record == &userAsset) {
            userAsset.AssetIncreased.Remove(it->id);
            // Erasing invalidates the iterator, so the loop must end here. Subscribe adds a record
            // at most once, so no second match is left.
            subscriptions_.erase(it);
            return;
        }
    }
}

}  // namespace Tessik::App::Assets::EventIntercepts
