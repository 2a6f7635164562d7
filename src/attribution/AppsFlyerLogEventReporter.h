#pragma once
/// The analytics destination of the attribution service (reporter Name "AppsFlyer", also the
/// key of its enabled-event list in the remote configuration): each filtered, merged and
/// renamed event goes to the attribution SDK's send-event operation. Main thread only.

#include <string>

#include "analytics/EventReporterAbstract.h"

namespace Tessik::App::AppsFlyer {

class AppsFlyerLogEventReporter : public LogEvents::EventReporterAbstract {
public:
    static constexpr const char* kName = "AppsFlyer";
    std::string Name() const override { return kName; }

protected:
    Engine::Task<void> LogEventInternal(std::string name,
                                        LogEvents::StringMap eventParameters) override;
};

}  // namespace Tessik::App::AppsFlyer
