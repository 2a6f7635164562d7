#pragma once
/// An ILocalStorage that keeps everything in memory for the life of the object: for tests,
/// benchmarks and tools that must not touch the preference file. Values round-trip exactly;
/// nothing persists.

#include <cstdint>
#include <map>
#include <string>

#include "common/LocalStorage.h"

namespace Tessik::Common {

class MemoryLocalStorage : public ILocalStorage {
public:
    Engine::Task<void> SetInt(const std::string& key, int value) override;
    Engine::Task<int> GetInt(const std::string& key, int defaultValue = 0) override;
    Engine::Task<void> SetLong(const std::string& key, std::int64_t value) override;
    Engine::Task<std::int64_t> GetLong(const std::string& key,
                                       std::int64_t defaultValue = 0) override;
    Engine::Task<void> SetFloat(const std::string& key, float value) override;
    Engine::Task<float> GetFloat(const std::string& key, float defaultValue = 0.0f) override;
    Engine::Task<void> SetString(const std::string& key, const std::string& value) override;
    Engine::Task<std::string> GetString(const std::string& key,
                                        const std::string& defaultValue = "") override;
    Engine::Task<void> Save() override;
    Engine::Task<void> SetObjectJson(const std::string& key, std::string jsonText) override;
    Engine::Task<std::optional<std::string>> GetObjectJson(const std::string& key) override;

    /// Strings and objects share one table, as they share string entries in the preferences.
    const std::map<std::string, std::string>& strings() const { return _strings; }
    int saveCount() const { return _saves; }
    void Clear();

private:
    std::map<std::string, int> _ints;
    std::map<std::string, std::int64_t> _longs;
    std::map<std::string, float> _floats;
    std::map<std::string, std::string> _strings;
    int _saves = 0;
};

}  // namespace Tessik::Common
