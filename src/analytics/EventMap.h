#pragma once
/// The events one logged event becomes: an insertion-ordered map of unique event names to their
/// parameter sets. The result type of an intercept and the working set of the pipeline.
///
/// Most maps hold the one event an intercept was given: that first entry lives in the map
/// itself, so such an answer allocates no list.

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analytics/StringMap.h"

namespace Tessik::App::LogEvents {

class EventMap {
public:
    using Entry = std::pair<std::string, ParameterSet>;

    /// Walks the entries in order.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry*;
        using reference = const Entry&;

        const_iterator() = default;
        const Entry& operator*() const { return (*map_)[index_]; }
        const Entry* operator->() const { return &(*map_)[index_]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.index_ == b.index_;
        }

    private:
        friend class EventMap;
        const_iterator(const EventMap* map, std::size_t index) : map_(map), index_(index) {}
        const EventMap* map_ = nullptr;
        std::size_t index_ = 0;
    };

    EventMap() = default;
    /// A map of one entry: an intercept's "nothing changed" answer.
    EventMap(std::string name, ParameterSet parameters);

    std::size_t size() const { return first_ ? 1 + rest_.size() : 0; }
    bool empty() const { return !first_; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    const Entry& operator[](std::size_t index) const {
        return index == 0 ? *first_ : rest_[index - 1];
    }

    /// The parameter set of `name`, or null when the name is absent.
    const ParameterSet* Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }

    /// Appends the entry; throws std::invalid_argument when the name is already present.
    void Add(std::string name, ParameterSet parameters);
    /// Takes in an intercept's answer: a new name is appended; a name already present gains
    /// the parameters its set lacks (values already present win).
    void Merge(EventMap&& result);

private:
    void Append(std::string name, ParameterSet parameters);

    std::optional<Entry> first_;
    std::vector<Entry> rest_;
};

}  // namespace Tessik::App::LogEvents
