#pragma once
/// An insertion-ordered map of unique string names to string values: the parameter set of an
/// event, a reporter's common parameters and its rename maps. Lookups compare names exactly.
/// Sets are small (a few dozen entries), so entries live in one vector and lookups scan it.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tessik::App::LogEvents {

class StringMap {
public:
    using Entry = std::pair<std::string, std::string>;
    using const_iterator = std::vector<Entry>::const_iterator;

    StringMap() = default;
    /// Later entries of the same name replace earlier ones.
    StringMap(std::initializer_list<Entry> entries);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    const Entry& operator[](std::size_t index) const { return entries_[index]; }

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    /// The position of `name`, or npos.
    std::size_t IndexOf(std::string_view name) const;
    /// The value of `name`, or null.
    const std::string* Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }

    /// Appends the pair; throws std::invalid_argument when the name is already present.
    void Add(std::string name, std::string value);
    /// Appends the pair unless the name is present; true when it was appended.
    bool TryAdd(std::string name, std::string value);
    /// Replaces the value of a present name (which keeps its position) or appends the pair.
    void Set(std::string name, std::string value);
    /// Removes the name; true when it was present.
    bool Remove(std::string_view name);
    void Clear() { entries_.clear(); }
    /// Renames the entry at `index` without looking for the new name: for callers that check
    /// uniqueness themselves.
    void RenameAt(std::size_t index, std::string name) { entries_[index].first = std::move(name); }
    /// Appends without looking for the name: for callers that know it is absent.
    void AddUnchecked(std::string name, std::string value) {
        entries_.emplace_back(std::move(name), std::move(value));
    }
    void Reserve(std::size_t count) { entries_.reserve(count); }

    friend bool operator==(const StringMap&, const StringMap&) = default;

private:
    std::vector<Entry> entries_;
};

/// The text of the failure raised when a name is added twice.
std::string DuplicateKeyMessage(std::string_view name);

/// A parameter set as it passes the pipeline: shared and mutable, so a parameter that an
/// intercept adds in place is seen by the caller, the pending copy and derived events alike.
/// Null stands for an absent set.
using ParameterSet = std::shared_ptr<StringMap>;

/// A new, empty (or filled) parameter set.
ParameterSet MakeParameters(std::initializer_list<StringMap::Entry> entries = {});

/// JSON object of the pairs in order; reading requires an object of strings (RecordFormatError).
void to_json(nlohmann::json& j, const StringMap& map);
void to_json(nlohmann::ordered_json& j, const StringMap& map);
void from_json(const nlohmann::json& j, StringMap& map);
void from_json(const nlohmann::ordered_json& j, StringMap& map);

}  // namespace Tessik::App::LogEvents
