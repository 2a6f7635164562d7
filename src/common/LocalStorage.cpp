/*
 * Implements the depth and excerpt helpers that ILocalStorage::ParseObject uses to screen stored
 * text, plus the storage that keeps nothing. The helpers run before the JSON parser does, so they
 * scan bytes without recursion and accept malformed text. The storage's operations hold no state,
 * so callers can share one instance.
 */
#include "common/LocalStorage.h"

namespace Tessik::Common {

namespace detail {

// For {"a":[1]} the result is 2. Bracket kinds are not matched, since only the depth counts.
int JsonNestingDepth(std::string_view text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so that \" does not end the string and expose
                // brackets inside it.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) {
                deepest = depth;
                // With a limit of 512 this returns 513, enough for the caller's "greater than"
                // test.
                if (deepest > limit) return deepest;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A stray closer at depth 0 is ignored, keeping the count from going negative.
            --depth;
        }
    }
    return deepest;
}

// Lengths are in bytes: 300 bytes cut at 256 give 259 with the dots.
std::string Excerpt(std::string_view text, size_t maxChars) {
    if (text.size() <= maxChars) return std::string(text);
    return std::string(text.substr(0, maxChars)) + "...";
}

}  // namespace detail

const std::shared_ptr<EmptyLocalStorage>& EmptyLocalStorage::Instance() {
    // Never destroyed: objects torn down at exit may still ask for it.
    static const auto* instance =
        new std::shared_ptr<EmptyLocalStorage>(std::make_shared<EmptyLocalStorage>());
    return *instance;
}

Engine::Task<void> EmptyLocalStorage::SetInt(const std::string&, int) {
    return {};
}
Engine::Task<int> EmptyLocalStorage::GetInt(const std::string&, int) {
    return Engine::Task<int>::FromResult(0);
}
Engine::Task<void> EmptyLocalStorage::SetLong(const std::string&, std::int64_t) {
    return {};
}
Engine::Task<std::int64_t> EmptyLocalStorage::GetLong(const std::string&, std::int64_t) {
    return Engine::Task<std::int64_t>::FromResult(0);
}
Engine::Task<void> EmptyLocalStorage::SetFloat(const std::string&, float) {
    return {};
}
Engine::Task<float> EmptyLocalStorage::GetFloat(const std::string&, float) {
    return Engine::Task<float>::FromResult(0.0f);
}
Engine::Task<void> EmptyLocalStorage::SetString(const std::string&, const std::string&) {
    return {};
}
Engine::Task<std::string> EmptyLocalStorage::GetString(const std::string&, const std::string&) {
    return Engine::Task<std::string>::FromResult(std::string());
}
Engine::Task<void> EmptyLocalStorage::Save() {
    return {};
}
Engine::Task<void> EmptyLocalStorage::SetObjectJson(const std::string&, std::string) {
    return {};
}
// Having no text makes Get<T> finish before parsing, so no object error is reported.
Engine::Task<std::optional<std::string>> EmptyLocalStorage::GetObjectJson(const std::string&) {
    return Engine::Task<std::optional<std::string>>::FromResult(std::nullopt);
}

}  // namespace Tessik::Common
