/*
 * Builds the list of names one event goes out under, starting from the event itself and comparing
 * each group's patterns with that first entry, so a duplicate made for one group is not matched
 * again by the next.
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
        EventMap result(std::move(eventName), parameters);
        for (const auto& group : abGroupEvents_) {
            const std::string& name = result[0].first;
            if (!MatchesAnyNamePattern(group.EventNames, name)) continue;
            std::string derived;
            derived.reserve(name.size() + group.Name.size() + group.Value.size() + 2);
            derived.append(name)
                .append(1, '_')
                .append(group.Name)
                .append(1, '_')
                .append(group.Value);
            result.Add(std::move(derived), parameters);
        }
        return Engine::Task<EventMap>::FromResult(std::move(result));
    } catch (...) {
        // A failure while matching or adding leaves as a faulted task instead of an exception
        // thrown at the caller.
        return Engine::Task<EventMap>::FromException(std::current_exception());
    }
}

}  // namespace Tessik::App::LogEvents::Intercepts
