/*
 * Keeps events in the order they arrived, one set per name, with lookup by a plain scan from
 * first_ into rest_. Add refuses a name it already holds, whereas Merge takes over another map's
 * entries and joins the sets of names both maps hold.
 */
#include "analytics/EventMap.h"

#include <stdexcept>

namespace Tessik::App::LogEvents {

EventMap::EventMap(std::string name, ParameterSet parameters)
    : first_(std::in_place, std::move(name), std::move(parameters)) {}

const ParameterSet* EventMap::Find(std::string_view name) const {
    if (!first_) return nullptr;
    if (first_->first == name) return &first_->second;
    for (const auto& entry : rest_) {
        if (entry.first == name) return &entry.second;
    }
    return nullptr;
}

// Does not check for duplicates: Add and Merge look the name up before they call it.
void EventMap::Append(std::string name, ParameterSet parameters) {
    if (!first_) {
        first_.emplace(std::move(name), std::move(parameters));
    } else {
        if (rest_.capacity() == 0) rest_.reserve(3);  // derived events come in small numbers
        rest_.emplace_back(std::move(name), std::move(parameters));
    }
}

void EventMap::Add(std::string name, ParameterSet parameters) {
    if (Contains(name)) throw std::invalid_argument(DuplicateKeyMessage(name));
    Append(std::move(name), std::move(parameters));
}

void EventMap::Merge(EventMap&& result) {
    const std::size_t count = result.size();
    for (std::size_t i = 0; i < count; ++i) {
        auto& [name, parameters] = i == 0 ? *result.first_ : result.rest_[i - 1];
        const ParameterSet* present = Find(name);
        if (present == nullptr) {
            Append(std::move(name), std::move(parameters));
            continue;
        }
        // The same set needs no merge.
        if (!parameters || !*present || *present == parameters) continue;
        // Sets are held by pointer, so whoever shares this one sees the additions: {a=1} given
        // {a=2, b=3} becomes {a=1, b=3}.
        for (const auto& [key, value] : *parameters) (*present)->TryAdd(key, value);
    }
}

}  // namespace Tessik::App::LogEvents
