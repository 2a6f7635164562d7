#pragma once
/// PDebug: the framework's log wrapper. With a string message and at least one argument the
/// message is formatted with the positional placeholders "{0}", "{1}" …; otherwise the message's
/// text is written as it is.

#include <string>
#include <string_view>
#include <type_traits>

#include "platform/Debug.h"
#include "platform/TextFormat.h"

namespace OFramework {

class PDebug {
public:
    template <class M, class... A>
    static void Log(const M& message, A&&... args) {
        Engine::Debug::Log(Text(message, std::forward<A>(args)...));
    }
    template <class M, class... A>
    static void LogWarning(const M& message, A&&... args) {
        Engine::Debug::LogWarning(Text(message, std::forward<A>(args)...));
    }
    template <class M, class... A>
    static void LogError(const M& message, A&&... args) {
        Engine::Debug::LogError(Text(message, std::forward<A>(args)...));
    }

    template <class M, class... A>
    static std::string Text(const M& message, A&&... args) {
        constexpr bool isString = std::is_convertible_v<const M&, std::string_view>;
        if constexpr (isString && sizeof...(A) > 0) {
            std::string_view format(message);
            try {
                return Engine::Format(format, Arg(std::forward<A>(args))...);
            } catch (const Engine::FormatException&) {
                // A broken format string must not lose the message.
                return std::string(format);
            }
        } else if constexpr (isString) {
            return std::string(std::string_view(message));
        } else {
            return Engine::ToText(Engine::Box(message));
        }
    }

private:
    /// String literals go on as pointers: Engine::Box would test the array's address for null.
    template <class X>
    static decltype(auto) Arg(X&& arg) {
        using R = std::remove_reference_t<X>;
        if constexpr (std::is_array_v<R>) {
            return static_cast<const std::remove_extent_t<R>*>(arg);
        } else {
            return std::forward<X>(arg);
        }
    }
};

}  // namespace OFramework
