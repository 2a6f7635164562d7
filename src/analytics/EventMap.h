#pragma once
/// The events one logged event becomes: an insertion-ordered map of unique event names to their
/// parameter sets. The result type of an intercept and the working set of the pipeline.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analytics/StringMap.h"

namespace Tessik::App::LogEvents {

class EventMap {
public:
    using Entry = std::pair<std::string, ParameterSet>;
    using const_iterator = std::vector<Entry>::const_iterator;

    EventMap() = default;
    /// A map of one entry: an intercept's "nothing changed" answer.
    EventMap(std::string name, ParameterSet parameters);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    const Entry& operator[](std::size_t index) const { return entries_[index]; }

    /// The parameter set of `name`, or null when the name is absent.
    const ParameterSet* Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }

    /// Appends the entry; throws std::invalid_argument when the name is already present.
    void Add(std::string name, ParameterSet parameters);
    /// Takes in an intercept's answer: a new name is appended; a name already present gains
    /// the parameters its set lacks (values already present win).
    void Merge(EventMap&& result);
    void Reserve(std::size_t count) { entries_.reserve(count); }

private:
    std::vector<Entry> entries_;
};

}  // namespace Tessik::App::LogEvents
