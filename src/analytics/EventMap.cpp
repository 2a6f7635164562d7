#include "analytics/EventMap.h"

#include <stdexcept>

namespace Tessik::App::LogEvents {

EventMap::EventMap(std::string name, ParameterSet parameters) {
    entries_.emplace_back(std::move(name), std::move(parameters));
}

const ParameterSet* EventMap::Find(std::string_view name) const {
    for (const auto& entry : entries_) {
        if (entry.first == name) return &entry.second;
    }
    return nullptr;
}

void EventMap::Add(std::string name, ParameterSet parameters) {
    if (Contains(name)) throw std::invalid_argument(DuplicateKeyMessage(name));
    entries_.emplace_back(std::move(name), std::move(parameters));
}

void EventMap::Merge(EventMap&& result) {
    for (auto& [name, parameters] : result.entries_) {
        const ParameterSet* present = Find(name);
        if (present == nullptr) {
            entries_.emplace_back(std::move(name), std::move(parameters));
            continue;
        }
        // The same set needs no merge.
        if (!parameters || !*present || *present == parameters) continue;
        for (const auto& [key, value] : *parameters) (*present)->TryAdd(key, value);
    }
}

}  // namespace Tessik::App::LogEvents
