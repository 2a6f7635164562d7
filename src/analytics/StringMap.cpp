/*
 * Stores string pairs in one vector in the order they were added, looking each name up by a linear
 * scan. Add, TryAdd and Set all scan before they append and differ only in how they treat a name
 * that is present: Add throws, TryAdd refuses, Set overwrites in place. The JSON functions go
 * through two shared templates, so both nlohmann document types follow the same rules.
 */
#include "analytics/StringMap.h"

#include <algorithm>
#include <stdexcept>

#include "userdata/JsonFields.h"

namespace Tessik::App::LogEvents {

// Going through Set makes {a:1, b:2, a:3} end as a=3, b=2: the repeated name keeps its first
// position.
StringMap::StringMap(std::initializer_list<Entry> entries) {
    entries_.reserve(entries.size());
    for (const auto& [name, value] : entries) Set(name, value);
}

std::size_t StringMap::IndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].first == name) return i;
    }
    return npos;
}

const std::string* StringMap::Find(std::string_view name) const {
    for (const auto& entry : entries_) {
        if (entry.first == name) return &entry.second;
    }
    return nullptr;
}

void StringMap::Add(std::string name, std::string value) {
    // The check and the message both read name, so they must come before the moves below.
    if (Contains(name)) throw std::invalid_argument(DuplicateKeyMessage(name));
    entries_.emplace_back(std::move(name), std::move(value));
}

bool StringMap::TryAdd(std::string name, std::string value) {
    if (Contains(name)) return false;
    entries_.emplace_back(std::move(name), std::move(value));
    return true;
}

void StringMap::Set(std::string name, std::string value) {
    for (auto& entry : entries_) {
        if (entry.first == name) {
            entry.second = std::move(value);
            return;
        }
    }
    entries_.emplace_back(std::move(name), std::move(value));
}

bool StringMap::Remove(std::string_view name) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [name](const Entry& e) { return e.first == name; });
    if (it == entries_.end()) return false;
    // Later entries move down by one, so the order holds but a position taken from IndexOf earlier
    // may now be wrong.
    entries_.erase(it);
    return true;
}

std::string DuplicateKeyMessage(std::string_view name) {
    std::string text = "An item with the same key has already been added. Key: ";
    text.append(name);
    return text;
}

ParameterSet MakeParameters(std::initializer_list<StringMap::Entry> entries) {
    auto parameters = std::make_shared<StringMap>();
    // Room for what the intercepts add in place (the asset balances, say) without growing.
    if (entries.size() > 0) parameters->Reserve(entries.size() + 2);
    for (const auto& [name, value] : entries) parameters->Set(name, value);
    return parameters;
}

namespace {

template <class J>
void Write(J& j, const StringMap& map) {
    j = J::object();
    // nlohmann::json sorts its object keys, so insertion order survives only in the ordered_json
    // overload.
    for (const auto& [name, value] : map) j[name] = value;
}

template <class J>
void Read(const J& j, StringMap& map) {
    Json::RequireObject(j, "StringMap");
    // Filled separately and moved in at the end, so a value that fails to read leaves the caller's
    // map unchanged.
    StringMap result;
    for (auto it = j.begin(); it != j.end(); ++it) {
        std::string value;
        Json::ReadValue(it.value(), "StringMap", it.key(), value);
        result.Set(it.key(), std::move(value));
    }
    map = std::move(result);
}

}  // namespace

void to_json(nlohmann::json& j, const StringMap& map) {
    Write(j, map);
}
void to_json(nlohmann::ordered_json& j, const StringMap& map) {
    Write(j, map);
}
void from_json(const nlohmann::json& j, StringMap& map) {
    Read(j, map);
}
void from_json(const nlohmann::ordered_json& j, StringMap& map) {
    Read(j, map);
}

}  // namespace Tessik::App::LogEvents
