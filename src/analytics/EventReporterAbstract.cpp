#include "analytics/EventReporterAbstract.h"

#include <stdexcept>
#include <utility>

#include "analytics/NamePattern.h"
#include "analytics/detail/LogText.h"

namespace Tessik::App::LogEvents {

Engine::Task<void> EventReporterAbstract::Initialize(std::vector<std::string> enabledEventNames_,
                                                     StringMap eventNameMap_,
                                                     StringMap eventParameterNameMap_) {
    detail::LogInformation(*this, [&] { return "Log event reporter " + Name() + " init start."; });
    enabledEventNames = std::move(enabledEventNames_);
    eventNameMap = std::move(eventNameMap_);
    eventParameterNameMap = std::move(eventParameterNameMap_);
    detail::LogInformation(*this,
                           [&] { return "Log event reporter " + Name() + " init finished."; });
    AfterInitialize(enabledEventNames, eventNameMap, eventParameterNameMap);
    return Engine::Task<void>::CompletedTask();
}

void EventReporterAbstract::ChangeEnabledEventNames(std::vector<std::string> eventNames) {
    enabledEventNames = std::move(eventNames);
}

void EventReporterAbstract::ChangeEventNameMap(StringMap eventNameMap_) {
    eventNameMap = std::move(eventNameMap_);
}

void EventReporterAbstract::ChangeEventParameterNameMap(StringMap eventParameterNameMap_) {
    eventParameterNameMap = std::move(eventParameterNameMap_);
}

void EventReporterAbstract::AddCommonEventParameter(std::string eventParameterName,
                                                    std::string value) {
    commonEventParameters.Set(std::move(eventParameterName), std::move(value));
}

Engine::Task<void> EventReporterAbstract::LogEvent(std::string name, ParameterSet eventParameters) {
    if (!enabledEventNames.empty() && !MatchesAnyNamePattern(enabledEventNames, name)) {
        return Engine::Task<void>::CompletedTask();
    }
    detail::LogInformation(*this,
                           [&] { return "Log event to: " + Name() + ", event name: " + name; });

    StringMap merged = commonEventParameters;
    if (eventParameters) {
        merged.Reserve(merged.size() + eventParameters->size());
        for (const auto& [key, value] : *eventParameters) merged.Set(key, value);
    }
    std::string outgoingName = MapName(name, eventNameMap);
    if (eventParameterNameMap.empty()) {
        // Nothing is renamed, so the merged names are already unique.
        return LogEventInternal(std::move(outgoingName), std::move(merged));
    }
    StringMap outgoing;
    outgoing.Reserve(merged.size());
    for (const auto& [key, value] : merged) {
        std::string mapped = MapName(key, eventParameterNameMap);
        if (outgoing.Contains(mapped)) {
            return Engine::Task<void>::FromException(
                std::make_exception_ptr(std::invalid_argument(DuplicateKeyMessage(mapped))));
        }
        outgoing.Add(std::move(mapped), value);
    }
    return LogEventInternal(std::move(outgoingName), std::move(outgoing));
}

std::string EventReporterAbstract::MapName(const std::string& eventName, const StringMap& nameMap) {
    if (nameMap.empty()) return eventName;
    for (const auto& [key, value] : nameMap) {
        if (!MatchesNamePattern(key, eventName)) continue;
        if (key.empty() || key.back() != '_') return value;

        const std::string replacement = value + "_";
        std::string result;
        result.reserve(eventName.size() + replacement.size());
        std::size_t from = 0;
        for (std::size_t at = eventName.find(key); at != std::string::npos;
             at = eventName.find(key, from)) {
            result.append(eventName, from, at - from).append(replacement);
            from = at + key.size();
        }
        result.append(eventName, from, std::string::npos);
        if (!result.empty() && result.back() == '_') result.pop_back();
        return result;
    }
    return eventName;
}

void EventReporterAbstract::AfterInitialize(const std::vector<std::string>&, const StringMap&,
                                            const StringMap&) {}

}  // namespace Tessik::App::LogEvents
