#pragma once
/// ILocalStorage: the libraries' small persistent key-value store. Typed values (int, 64-bit
/// long, float, string) and whole objects as JSON text under string keys.
///
/// Every operation returns an Engine::Task; the implementations here complete it before they
/// return, so `.Result()` may be read at once. Main thread only.
///
/// Objects: `Set<T>` writes the compact JSON of `T` (its `to_json`); `Get<T>` reads it back
/// through `from_json` and yields std::optional<T>: empty when the key is missing, empty, or holds
/// text that does not read as a `T`. Unreadable text is reported through ReportObjectError
/// (PrefsLocalStorage logs it) and never raised.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/Task.h"

namespace Tessik::Common {

namespace detail {
/// How deeply the brackets of a JSON text nest (strings skipped); stops counting past `limit`.
int JsonNestingDepth(std::string_view text, int limit);
/// The start of a long text, for log lines.
std::string Excerpt(std::string_view text, size_t maxChars);
}  // namespace detail

class ILocalStorage {
public:
    /// Stored object texts longer than this are not parsed.
    static constexpr size_t kMaxObjectJsonBytes = 4u * 1024u * 1024u;
    /// Stored object texts nesting deeper than this are not parsed.
    static constexpr int kMaxObjectJsonDepth = 512;

    virtual ~ILocalStorage() = default;

    virtual Engine::Task<void> SetInt(const std::string& key, int value) = 0;
    virtual Engine::Task<int> GetInt(const std::string& key, int defaultValue = 0) = 0;

    virtual Engine::Task<void> SetLong(const std::string& key, std::int64_t value) = 0;
    virtual Engine::Task<std::int64_t> GetLong(const std::string& key,
                                               std::int64_t defaultValue = 0) = 0;

    virtual Engine::Task<void> SetFloat(const std::string& key, float value) = 0;
    virtual Engine::Task<float> GetFloat(const std::string& key, float defaultValue = 0.0f) = 0;

    virtual Engine::Task<void> SetString(const std::string& key, const std::string& value) = 0;
    /// A missing string reads as `defaultValue`, empty unless given.
    virtual Engine::Task<std::string> GetString(const std::string& key,
                                                const std::string& defaultValue = "") = 0;

    /// Stores `value` as JSON. The task fails (nothing written) when `value` cannot be written
    /// as JSON, e.g. a string member that is not UTF-8.
    template <class T>
    Engine::Task<void> Set(const std::string& key, const T& value) {
        std::string text;
        try {
            // Members in declared order where the type can write ordered JSON.
            if constexpr (std::is_constructible_v<nlohmann::ordered_json, const T&>) {
                text = nlohmann::ordered_json(value).dump();
            } else {
                text = nlohmann::json(value).dump();
            }
        } catch (...) {
            return Engine::Task<void>::FromException(std::current_exception());
        }
        return SetObjectJson(key, std::move(text));
    }

    /// The stored object, or none (missing, empty, or unreadable as a `T`).
    template <class T>
    Engine::Task<std::optional<T>> Get(std::string key) {  // by value: outlives a suspension
        auto pending = GetObjectJson(key);
        std::optional<std::string> text = co_await pending;
        if (!text || text->empty()) co_return std::nullopt;
        co_return ParseObject<T>(key, *text);
    }

    /// Flushes to disk where the store has one.
    virtual Engine::Task<void> Save() = 0;
    /// Forgets `key`; a store without deletion keeps an empty text, which reads as nothing.
    virtual Engine::Task<void> DeleteKey(const std::string& key) { return SetObjectJson(key, ""); }

    // The object primitives Set<T> and Get<T> are built on.

    /// Stores JSON text under `key`.
    virtual Engine::Task<void> SetObjectJson(const std::string& key, std::string jsonText) = 0;
    /// The JSON text under `key`; none when there is none.
    virtual Engine::Task<std::optional<std::string>> GetObjectJson(const std::string& key) = 0;
    /// Stored text under `key` did not read as the asked type; `message` says why.
    virtual void ReportObjectError(const std::string& key, const std::string& jsonText,
                                   const std::string& message) {
        (void)key, (void)jsonText, (void)message;
    }

private:
    template <class T>
    std::optional<T> ParseObject(const std::string& key, const std::string& text) {
        // Size and depth are checked before parsing: a damaged or hostile store must not cost
        // the game its memory or its stack.
        if (text.size() > kMaxObjectJsonBytes) {
            ReportObjectError(key, detail::Excerpt(text, 256),
                              "stored text of " + std::to_string(text.size()) +
                                  " bytes exceeds the limit of " +
                                  std::to_string(kMaxObjectJsonBytes) + " bytes");
            return std::nullopt;
        }
        if (detail::JsonNestingDepth(text, kMaxObjectJsonDepth) > kMaxObjectJsonDepth) {
            ReportObjectError(
                key, detail::Excerpt(text, 256),
                "stored JSON nests deeper than " + std::to_string(kMaxObjectJsonDepth) + " levels");
            return std::nullopt;
        }
        try {
            return nlohmann::json::parse(text).get<T>();
        } catch (const std::exception& e) {
            ReportObjectError(key, text, e.what());
        } catch (...) {
            ReportObjectError(key, text, "unknown error");
        }
        return std::nullopt;
    }
};

/// Stores nothing: setters and Save do nothing; GetInt, GetLong and GetFloat read 0, GetString
/// reads "" and Get<T> none, whatever default is passed. The fallback when no storage is
/// registered.
class EmptyLocalStorage final : public ILocalStorage {
public:
    static const std::shared_ptr<EmptyLocalStorage>& Instance();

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
};

}  // namespace Tessik::Common
