#pragma once
/// A reporter: the adapter to one analytics destination. Each keeps its own enabled event
/// names, common parameters and rename maps. An empty list or map stands for an absent one:
/// an empty enabled list enables every event, an empty map renames nothing.

#include <string>
#include <vector>

#include "analytics/StringMap.h"
#include "platform/Task.h"

namespace Tessik::App::LogEvents {

class ILogEventReporter {
public:
    virtual ~ILogEventReporter() = default;

    /// Identity: at most one reporter of a name is registered.
    virtual std::string Name() const = 0;
    /// Takes the enabled name patterns and the two rename maps (pattern → replacement).
    virtual Engine::Task<void> Initialize(std::vector<std::string> enabledEventNames,
                                          StringMap eventNameMap,
                                          StringMap eventParameterNameMap) = 0;
    virtual void ChangeEnabledEventNames(std::vector<std::string> eventNames) = 0;
    virtual void ChangeEventNameMap(StringMap eventNameMap) = 0;
    virtual void ChangeEventParameterNameMap(StringMap eventParameterNameMap) = 0;
    virtual void AddCommonEventParameter(std::string eventParameterName, std::string value) = 0;
    /// Delivers one event. The set belongs to the pipeline: a reporter never modifies it.
    virtual Engine::Task<void> LogEvent(std::string name, ParameterSet eventParameters) = 0;
};

}  // namespace Tessik::App::LogEvents
