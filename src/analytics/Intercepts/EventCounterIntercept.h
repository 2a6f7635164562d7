#pragma once
/// Counts chosen events over the app's whole lifetime on the device and emits a milestone event
/// when a count reaches a configured value: with the configuration 'level_start' / [1, 5, 10]
/// (width 2) the 5th 'level_start' also goes out as 'level_start_05'. A prefix pattern keeps a
/// separate counter per distinct event name it matches. Name "EventCounterIntercept", order 100.
///
/// Counters are stored through the local storage under "TessikEventCounterStorageKey" as the
/// JSON array [{"name": ..., "count": 3}, ...]; an absent or unreadable list counts as empty
/// (the storage logs why) and is overwritten at the next counted event.
///
/// The list is read once per storage and then kept in memory by every counter intercept of the
/// process, and each counted event writes the whole list through (then saves). So events in
/// flight at the same time, and intercepts replaced by a new configuration, never count from
/// the same stale list: N counted events always add exactly N. Writes are issued in order.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analytics/ILogEventIntercept.h"
#include "analytics/Intercepts/InterceptConfigurations.h"
#include "analytics/detail/DigitWidth.h"
#include "common/TessikBase.h"

namespace Tessik::App::LogEvents::Intercepts {

class EventCounterIntercept : public Common::TessikBase, public ILogEventIntercept {
public:
    static constexpr const char* kName = "EventCounterIntercept";
    static constexpr int kOrder = 100;
    static constexpr const char* EventCounterStorageKey = "TessikEventCounterStorageKey";

    /// Computes the digit width of each configuration name and logs each at debug level
    /// ("event name:{0}, max length:{1}").
    explicit EventCounterIntercept(std::vector<EventCounterConfiguration> configurations = {});

    std::string Name() const override { return kName; }
    int Order() const override { return kOrder; }
    /// For the first configuration whose pattern matches: counts the event (awaiting the
    /// storage) and adds eventName + "_" + the padded count when the count list holds it.
    /// Events no configuration matches pass at once without touching the storage.
    Engine::Task<EventMap> Execute(std::string eventName, ParameterSet parameters) override;

    const std::vector<EventCounterConfiguration>& EventCounterConfigurations() const {
        return settings_->configurations;
    }
    /// The digit width of a configuration name; 0 without one.
    int MaxDigits(std::string_view name) const;

    /// Forgets the counters kept in memory, so the next counted event reads the storage again.
    /// For tests and tools that change the stored list behind the intercept's back; the game
    /// never calls it.
    static void ForgetCachedCounters();

private:
    struct Settings {
        std::vector<EventCounterConfiguration> configurations;
        detail::DigitWidths maxDigits;
    };
    static Engine::Task<EventMap> Count(std::shared_ptr<Common::ILocalStorage> storage,
                                        std::shared_ptr<const Settings> settings,
                                        std::size_t configuration, std::string eventName,
                                        ParameterSet parameters);
    static Engine::Task<EventMap> Counted(Engine::Task<void> persist,
                                          std::shared_ptr<const Settings> settings,
                                          std::size_t configuration, std::int32_t count,
                                          std::string eventName, ParameterSet parameters);
    /// The event, and its milestone when `count` is one of the configuration's.
    static EventMap Result(const Settings& settings, std::size_t configuration, std::int32_t count,
                           std::string eventName, ParameterSet parameters);

    std::shared_ptr<const Settings> settings_;
};

}  // namespace Tessik::App::LogEvents::Intercepts
