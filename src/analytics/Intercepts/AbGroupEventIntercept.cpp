/*
 * Builds the answer to one event without suspending: the event itself, then a renamed copy per
 * matching group, each sharing the one parameter set.
 */
#include "analytics/Intercepts/AbGroupEventIntercept.h"

#include <exception>
#include <utility>

#include "analytics/NamePattern.h"

namespace Tessik::App::LogEvents::Intercepts {

AbGroupEventIntercept::AbGroupEventIntercept(std::vector<AbGroupEvent> abGroupEvents)
    : abGroupEvents_(std::move(abGroupEvents)) {}

Engine::Task<EventMap> AbGroupEventIntercept::Execute(std::string eventName,
                                                      ParameterSet parameters) {
    try {
        EventMap result(eventName, parameters);
        for (const auto& group : abGroupEvents_) {
            // With the group 'test' / 'b' a matching 'buy' also gives 'buy_test_b'.
            if (!MatchesAnyNamePattern(group.EventNames, eventName)) continue;
            result.Add(eventName + "_" + group.Name + "_" + group.Value, parameters);
        }
        return Engine::Task<EventMap>::FromResult(std::move(result));
    } catch (...) {
        // Carries a throw, such as a repeated name, inside the task.
        return Engine::Task<EventMap>::FromException(std::current_exception());
    }
}

}  // namespace Tessik::App::LogEvents::Intercepts
