#pragma once
/// Events remembered by the pipeline for reporters registered later, and the pipeline's common
/// parameters.

#include <string>

#include "analytics/StringMap.h"

namespace Tessik::App::LogEvents {

/// One remembered event: the name and the very parameter set the caller passed (an empty set
/// when the caller passed none).
struct PendingEvent {
    std::string EventName;
    ParameterSet EventParameters;
};

/// Parameters that every reporter adds to every event.
class CommonEventParameter : public StringMap {
public:
    using StringMap::StringMap;
};

}  // namespace Tessik::App::LogEvents
