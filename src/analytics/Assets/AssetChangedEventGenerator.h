#pragma once
/// Emits a milestone event when an asset balance rises across a configured threshold: with the
/// thresholds [100, 1000, 5000] for "coin" (width 4) and the event name 'coin_milestone', a rise
/// from 90 to 1200 logs 'coin_milestone_0100' then 'coin_milestone_1000' through the pipeline,
/// each with a new empty parameter set. A threshold v is crossed when old < v <= new.
///
/// Subscribe it to a user asset record's AssetIncreased notification (decreases are not
/// subscribed). The callback runs detached: the notifier does not wait for the events, and a
/// failure ends the callback (logged) without touching the asset change.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analytics/Assets/AssetEventConfigurations.h"
#include "analytics/detail/DigitWidth.h"
#include "common/TessikBase.h"
#include "userdata/UserAsset.h"

namespace Tessik::App::Assets::EventIntercepts {

class AssetChangedEventGenerator : public Common::TessikBase,
                                   public std::enable_shared_from_this<AssetChangedEventGenerator> {
public:
    explicit AssetChangedEventGenerator(
        std::vector<AssetChangedEventConfiguration> assetChangedEventConfigurations = {});

    /// The increase handler: (asset code, balance after, balance before).
    void AssetIncreasedCallback(const std::string& code, std::int64_t newValue,
                                std::int64_t oldValue);
    /// Does nothing.
    void AssetReducedCallback(const std::string& code, std::int64_t newValue,
                              std::int64_t oldValue);

    /// Subscribes AssetIncreasedCallback to the record (once; a second call does nothing). The
    /// subscription holds the generator weakly: a destroyed generator is never called.
    /// The generator must be owned by a shared_ptr.
    void Subscribe(UserAsset& userAsset);
    /// Removes the subscription made by Subscribe on this record, if any.
    void Unsubscribe(UserAsset& userAsset);

    const std::vector<AssetChangedEventConfiguration>& AssetChangedEventConfigurations() const {
        return configurations_;
    }
    /// The digit width of an asset code; 0 without one.
    int MaxDigits(std::string_view assetCode) const;

private:
    static Engine::Task<void> Emit(std::string eventName, int width,
                                   std::vector<std::int64_t> thresholds, std::int64_t newValue,
                                   std::int64_t oldValue, std::shared_ptr<Common::ILogger> logger);

    std::vector<AssetChangedEventConfiguration> configurations_;
    LogEvents::detail::DigitWidths maxDigits_;
    struct Subscription {
        const UserAsset* record;
        int id;
    };
    std::vector<Subscription> subscriptions_;
};

}  // namespace Tessik::App::Assets::EventIntercepts
