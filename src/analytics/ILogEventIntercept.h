#pragma once
/// An intercept: a step of the pipeline that may add parameters to an event (in place) or derive
/// further events from it.

#include <string>

#include "analytics/EventMap.h"
#include "analytics/StringMap.h"
#include "platform/Task.h"

namespace Tessik::App::LogEvents {

class ILogEventIntercept {
public:
    virtual ~ILogEventIntercept() = default;

    /// Identity: at most one intercept of a name is registered.
    virtual std::string Name() const = 0;
    /// Position in the chain; lower runs first, equal orders keep their registration order.
    virtual int Order() const = 0;
    /// The events this event becomes. An intercept that changes nothing answers a map whose only
    /// entry is the given name with the given set. A failure (thrown or in the task) drops the
    /// event in the pipeline.
    virtual Engine::Task<EventMap> Execute(std::string eventName, ParameterSet parameters) = 0;
};

}  // namespace Tessik::App::LogEvents
