#pragma once
/// The program's local storage, over the engine's preference store (Engine::PlayerPrefs):
///
/// | value  | stored as                                                                 |
/// |--------|---------------------------------------------------------------------------|
/// | int    | integer entry `key`                                                       |
/// | float  | float entry `key`                                                         |
/// | string | string entry `key`                                                        |
/// | long   | integer entries "HHHHH" + key (upper 32 bits) and "LLLLL" + key (lower 32 |
/// |        | bits, as the signed integer with the same bits)                           |
/// | object | string entry `key` with the object's compact JSON                         |
///
/// Getters return the stored value when the entry exists, else the default; a long with only
/// one of its two entries reads as the default. Setters write into the store at once without
/// flushing; Save() flushes. Stored JSON that does not read as the asked type is logged at error
/// level through this object's logger ("Local storage error, key:…") and reads as none.
/// Every task is complete on return. Main thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "common/LocalStorage.h"
#include "common/TessikBase.h"

namespace Tessik::Common {

class PrefsLocalStorage : public TessikBase, public ILocalStorage {
public:
    static constexpr const char* kHighPrefix = "HHHHH";
    static constexpr const char* kLowPrefix = "LLLLL";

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
    Engine::Task<void> DeleteKey(const std::string& key) override;

    Engine::Task<void> SetObjectJson(const std::string& key, std::string jsonText) override;
    Engine::Task<std::optional<std::string>> GetObjectJson(const std::string& key) override;
    void ReportObjectError(const std::string& key, const std::string& jsonText,
                           const std::string& message) override;
};

}  // namespace Tessik::Common
