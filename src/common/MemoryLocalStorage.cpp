/*
 * Keeps values in separate in-memory maps for ints, longs, floats and strings. One key can
 * therefore hold an int and a string at once without either replacing the other. Setters
 * overwrite, and the typed getters share one lookup that falls back to the caller's default. JSON
 * objects live in the string map, so an object and a string under the same key replace each other.
 */
#include "common/MemoryLocalStorage.h"

namespace Tessik::Common {
namespace {

template <class M, class V>
Engine::Task<V> Read(const M& map, const std::string& key, V defaultValue) {
    // A lookup with find leaves the map unchanged on a miss, where operator[] would insert an
    // entry.
    auto it = map.find(key);
    return Engine::Task<V>::FromResult(it == map.end() ? defaultValue : it->second);
}

}  // namespace

Engine::Task<void> MemoryLocalStorage::SetInt(const std::string& key, int value) {
    _ints[key] = value;
    return {};
}
Engine::Task<int> MemoryLocalStorage::GetInt(const std::string& key, int defaultValue) {
    return Read(_ints, key, defaultValue);
}
Engine::Task<void> MemoryLocalStorage::SetLong(const std::string& key, std::int64_t value) {
    _longs[key] = value;
    return {};
}
Engine::Task<std::int64_t> MemoryLocalStorage::GetLong(const std::string& key,
                                                       std::int64_t defaultValue) {
    return Read(_longs, key, defaultValue);
}
Engine::Task<void> MemoryLocalStorage::SetFloat(const std::string& key, float value) {
    _floats[key] = value;
    return {};
}
Engine::Task<float> MemoryLocalStorage::GetFloat(const std::string& key, float defaultValue) {
    return Read(_floats, key, defaultValue);
}
Engine::Task<void> MemoryLocalStorage::SetString(const std::string& key, const std::string& value) {
    _strings[key] = value;
    return {};
}
Engine::Task<std::string> MemoryLocalStorage::GetString(const std::string& key,
                                                        const std::string& defaultValue) {
    return Read(_strings, key, defaultValue);
}
Engine::Task<void> MemoryLocalStorage::Save() {
    // There is nothing to flush, so a save shows up only in saveCount().
    ++_saves;
    return {};
}
Engine::Task<void> MemoryLocalStorage::SetObjectJson(const std::string& key, std::string jsonText) {
    _strings[key] = std::move(jsonText);
    return {};
}
Engine::Task<std::optional<std::string>> MemoryLocalStorage::GetObjectJson(const std::string& key) {
    auto it = _strings.find(key);
    // A missing key gives nullopt, which stays distinct from a stored empty string.
    if (it == _strings.end())
        return Engine::Task<std::optional<std::string>>::FromResult(std::nullopt);
    return Engine::Task<std::optional<std::string>>::FromResult(it->second);
}

// The save count is left as it is.
void MemoryLocalStorage::Clear() {
    _ints.clear();
    _longs.clear();
    _floats.clear();
    _strings.clear();
}

}  // namespace Tessik::Common
