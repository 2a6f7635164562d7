#pragma once
/// Duplicates chosen events under names that carry the user's A/B group: an event matching a
/// pattern of an AbGroupEvent also goes out as eventName + "_" + group name + "_" + group value,
/// with the same parameter set. Name "AbGroupEventIntercept", order 50.

#include <memory>
#include <string>
#include <vector>

#include "analytics/ILogEventIntercept.h"
#include "analytics/Intercepts/InterceptConfigurations.h"
#include "common/TessikBase.h"

namespace Tessik::App::LogEvents::Intercepts {

class AbGroupEventIntercept : public Common::TessikBase, public ILogEventIntercept {
public:
    static constexpr const char* kName = "AbGroupEventIntercept";
    static constexpr int kOrder = 50;

    explicit AbGroupEventIntercept(std::vector<AbGroupEvent> abGroupEvents = {});

    std::string Name() const override { return kName; }
    int Order() const override { return kOrder; }
    /// The event, then one duplicate per matching group in list order; complete on return. Two
    /// groups giving the same duplicate name fail the call.
    Engine::Task<EventMap> Execute(std::string eventName, ParameterSet parameters) override;

    const std::vector<AbGroupEvent>& AbGroupEvents() const { return abGroupEvents_; }

private:
    std::vector<AbGroupEvent> abGroupEvents_;
};

}  // namespace Tessik::App::LogEvents::Intercepts
