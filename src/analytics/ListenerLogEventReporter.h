#pragma once
/// A reporter that hands every event it is given to one function and keeps nothing else: no
/// enabled list, no renames, no common parameters. For tools and tests that watch the stream.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analytics/ILogEventReporter.h"

namespace Tessik::App::LogEvents {

class ListenerLogEventReporter final : public ILogEventReporter {
public:
    using Listener = std::function<void(const std::string& name, const ParameterSet& parameters)>;

    ListenerLogEventReporter(std::string name, Listener listener)
        : name_(std::move(name)), listener_(std::move(listener)) {}

    std::string Name() const override { return name_; }
    Engine::Task<void> Initialize(std::vector<std::string>, StringMap, StringMap) override {
        return Engine::Task<void>::CompletedTask();
    }
    void ChangeEnabledEventNames(std::vector<std::string>) override {}
    void ChangeEventNameMap(StringMap) override {}
    void ChangeEventParameterNameMap(StringMap) override {}
    void AddCommonEventParameter(std::string, std::string) override {}
    Engine::Task<void> LogEvent(std::string name, ParameterSet parameters) override {
        if (listener_) listener_(name, parameters);
        return Engine::Task<void>::CompletedTask();
    }

private:
    std::string name_;
    Listener listener_;
};

}  // namespace Tessik::App::LogEvents
