#include "common/PrefsLocalStorage.h"

#include "platform/PlayerPrefs.h"

namespace Tessik::Common {

using Engine::PlayerPrefs;

Engine::Task<void> PrefsLocalStorage::SetInt(const std::string& key, int value) {
    PlayerPrefs::SetInt(key, value);
    return {};
}

Engine::Task<int> PrefsLocalStorage::GetInt(const std::string& key, int defaultValue) {
    return Engine::Task<int>::FromResult(PlayerPrefs::GetInt(key, defaultValue));
}

Engine::Task<void> PrefsLocalStorage::SetLong(const std::string& key, std::int64_t value) {
    // The split works on the unsigned bit pattern, so negative values need no special case. For
    // example, 4294967295 is stored as upper 0 and lower -1, and -2 as upper -1 and lower -2.
    const auto bits = static_cast<std::uint64_t>(value);
    PlayerPrefs::SetInt(kHighPrefix + key, static_cast<std::int32_t>(bits >> 32));
    PlayerPrefs::SetInt(kLowPrefix + key, static_cast<std::int32_t>(bits & 0xFFFFFFFFu));
    return {};
}

Engine::Task<std::int64_t> PrefsLocalStorage::GetLong(const std::string& key,
                                                      std::int64_t defaultValue) {
    const std::string high = kHighPrefix + key;
    const std::string low = kLowPrefix + key;
    // Both halves must exist, since one half alone cannot give back the value.
    if (!PlayerPrefs::HasKey(high) || !PlayerPrefs::HasKey(low))
        return Engine::Task<std::int64_t>::FromResult(defaultValue);
    // The lower half is read as unsigned: its top bit is a value bit, not a sign.
    const auto upper = static_cast<std::uint32_t>(PlayerPrefs::GetInt(high));
    const auto lower = static_cast<std::uint32_t>(PlayerPrefs::GetInt(low));
    // With upper 0 and lower -1 stored, this gives 4294967295. Widening the signed -1 directly
    // would set all the upper bits and give -1 instead.
    const std::uint64_t bits = (static_cast<std::uint64_t>(upper) << 32) | lower;
    return Engine::Task<std::int64_t>::FromResult(static_cast<std::int64_t>(bits));
}

Engine::Task<void> PrefsLocalStorage::SetFloat(const std::string& key, float value) {
    PlayerPrefs::SetFloat(key, value);
    return {};
}

Engine::Task<float> PrefsLocalStorage::GetFloat(const std::string& key, float defaultValue) {
    return Engine::Task<float>::FromResult(PlayerPrefs::GetFloat(key, defaultValue));
}

Engine::Task<void> PrefsLocalStorage::SetString(const std::string& key, const std::string& value) {
    PlayerPrefs::SetString(key, value);
    return {};
}

Engine::Task<std::string> PrefsLocalStorage::GetString(const std::string& key,
                                                       const std::string& defaultValue) {
    return Engine::Task<std::string>::FromResult(PlayerPrefs::GetString(key, defaultValue));
}

Engine::Task<void> PrefsLocalStorage::Save() {
    PlayerPrefs::Save();
    return {};
}

Engine::Task<void> PrefsLocalStorage::DeleteKey(const std::string& key) {
    PlayerPrefs::DeleteKey(key);
    return Engine::Task<void>::CompletedTask();
}

Engine::Task<void> PrefsLocalStorage::SetObjectJson(const std::string& key, std::string jsonText) {
    PlayerPrefs::SetString(key, jsonText);
    return {};
}

Engine::Task<std::optional<std::string>> PrefsLocalStorage::GetObjectJson(const std::string& key) {
    std::optional<std::string> text;
    // The key is checked first so that a missing entry gives nullopt while a stored empty string
    // is still returned as text.
    if (PlayerPrefs::HasKey(key)) text = PlayerPrefs::GetString(key);
    return Engine::Task<std::optional<std::string>>::FromResult(std::move(text));
}

void PrefsLocalStorage::ReportObjectError(const std::string& key, const std::string& jsonText,
                                          const std::string& message) {
    // Logged without arguments, so braces in the stored text are not read as placeholders.
    const std::string text =
        "Local storage error, key:" + key + ", json:" + jsonText + "\n error message:" + message;
    Logger()->LogError(text);
}

}  // namespace Tessik::Common
