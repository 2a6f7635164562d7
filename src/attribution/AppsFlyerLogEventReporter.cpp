/*
 * Copies an event's parameters into the name-sorted std::map the SDK call receives, sends the
 * event at once and returns an already completed task.
 */
#include "attribution/AppsFlyerLogEventReporter.h"

#include <map>

#include "sdk/attribution/AttributionSdk.h"

namespace Tessik::App::AppsFlyer {

Engine::Task<void> AppsFlyerLogEventReporter::LogEventInternal(
    std::string name, LogEvents::StringMap eventParameters) {
    std::map<std::string, std::string> values;
    for (const auto& [key, value] : eventParameters) values[key] = value;
    Sdk::Attribution::AttributionSdk::sendEvent(name, values);
    return Engine::Task<void>::CompletedTask();
}

}  // namespace Tessik::App::AppsFlyer
