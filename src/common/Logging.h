#pragma once
/// Logging of the maker's libraries: six severities, a per-logger threshold and a tag that
/// prefixes every line ("[" + tag + "] "). `EngineLogger` writes to the engine log;
/// `EmptyLogger` discards everything and stands in when no logger is registered.
///
/// Messages are composite formats with positional placeholders ("{0}", "{1}" …). A message
/// logged without arguments is written as it stands, braces included.
///
/// Callers pass arguments directly: `logger->LogError("Load failed, key:{0}", key);`. The
/// overridable operations receive them boxed as `LogArguments`.

#include <any>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/TextFormat.h"

namespace Tessik::Common {

enum class LogLevel {
    Trace = 0,
    Debug = 1,
    Information = 2,
    Warning = 3,
    Error = 4,
    Critical = 5,
    None = 6
};

/// Positional arguments of one message.
using LogArguments = std::vector<std::any>;

namespace detail {
/// True for a call that already passes one boxed argument list, which must not be boxed again.
template <class... A>
inline constexpr bool IsLogArgumentList = sizeof...(A) == 1 &&
                                          (std::is_same_v<std::remove_cvref_t<A>, LogArguments> &&
                                           ...);

template <class... A>
LogArguments BoxLogArguments(A&&... args) {
    return LogArguments{Engine::Box(std::forward<A>(args))...};
}
}  // namespace detail

/// The logger contract. Thread-safe as far as the implementation's sink is (EngineLogger is).
class ILogger {
public:
    virtual ~ILogger() = default;

    /// Messages below this level are dropped.
    virtual LogLevel EnableLogLevel() const = 0;
    virtual void SetEnableLogLevel(LogLevel level) = 0;

    /// Levels Debug to Critical log at that level; any other value (Trace, None) logs a trace.
    virtual void Log(LogLevel logLevel, std::string_view format, const LogArguments& args) = 0;
    virtual void LogTrace(std::string_view format, const LogArguments& args) = 0;
    virtual void LogDebug(std::string_view format, const LogArguments& args) = 0;
    virtual void LogInformation(std::string_view format, const LogArguments& args) = 0;
    virtual void LogWarning(std::string_view format, const LogArguments& args) = 0;
    virtual void LogError(std::string_view format, const LogArguments& args) = 0;
    virtual void LogCritical(std::string_view format, const LogArguments& args) = 0;

    // The same operations with the arguments written out.
    template <class... A>
    requires(!detail::IsLogArgumentList<A...>) void Log(LogLevel logLevel, std::string_view format,
                                                        A&&... args) {
        Log(logLevel, format, detail::BoxLogArguments(std::forward<A>(args)...));
    }
    template <class... A>
    requires(!detail::IsLogArgumentList<A...>) void LogTrace(std::string_view format, A&&... args) {
        LogTrace(format, detail::BoxLogArguments(std::forward<A>(args)...));
    }
    template <class... A>
    requires(!detail::IsLogArgumentList<A...>) void LogDebug(std::string_view format, A&&... args) {
        LogDebug(format, detail::BoxLogArguments(std::forward<A>(args)...));
    }
    template <class... A>
    requires(!detail::IsLogArgumentList<A...>) void LogInformation(std::string_view format,
                                                                   A&&... args) {
        LogInformation(format, detail::BoxLogArguments(std::forward<A>(args)...));
    }
    template <class... A>
    requires(!detail::IsLogArgumentList<A...>) void LogWarning(std::string_view format,
                                                               A&&... args) {
        LogWarning(format, detail::BoxLogArguments(std::forward<A>(args)...));
    }
    template <class... A>
    requires(!detail::IsLogArgumentList<A...>) void LogError(std::string_view format, A&&... args) {
        LogError(format, detail::BoxLogArguments(std::forward<A>(args)...));
    }
    template <class... A>
    requires(!detail::IsLogArgumentList<A...>) void LogCritical(std::string_view format,
                                                                A&&... args) {
        LogCritical(format, detail::BoxLogArguments(std::forward<A>(args)...));
    }
};

/// Base of the library's loggers: the level filter and the tag. A level operation reaches its
/// `…Internal` twin only when `EnableLogLevel() <= level`. Subclasses override the six
/// `…Internal` operations, which receive the tag, the format and the arguments.
class LoggerAbstract : public ILogger {
public:
    using ILogger::Log;
    using ILogger::LogCritical;
    using ILogger::LogDebug;
    using ILogger::LogError;
    using ILogger::LogInformation;
    using ILogger::LogTrace;
    using ILogger::LogWarning;

    /// Empty by default: no prefix.
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }

    /// Trace by default: everything is written.
    LogLevel EnableLogLevel() const override { return enableLogLevel_.load(); }
    void SetEnableLogLevel(LogLevel level) override { enableLogLevel_.store(level); }

    void Log(LogLevel logLevel, std::string_view format, const LogArguments& args) override;
    void LogTrace(std::string_view format, const LogArguments& args) override;
    void LogDebug(std::string_view format, const LogArguments& args) override;
    void LogInformation(std::string_view format, const LogArguments& args) override;
    void LogWarning(std::string_view format, const LogArguments& args) override;
    void LogError(std::string_view format, const LogArguments& args) override;
    void LogCritical(std::string_view format, const LogArguments& args) override;

protected:
    virtual void LogTraceInternal(const std::string& tag, std::string_view format,
                                  const LogArguments& args) = 0;
    virtual void LogDebugInternal(const std::string& tag, std::string_view format,
                                  const LogArguments& args) = 0;
    virtual void LogInformationInternal(const std::string& tag, std::string_view format,
                                        const LogArguments& args) = 0;
    virtual void LogWarningInternal(const std::string& tag, std::string_view format,
                                    const LogArguments& args) = 0;
    virtual void LogErrorInternal(const std::string& tag, std::string_view format,
                                  const LogArguments& args) = 0;
    virtual void LogCriticalInternal(const std::string& tag, std::string_view format,
                                     const LogArguments& args) = 0;

private:
    bool Enabled(LogLevel level) const { return enableLogLevel_.load() <= level; }

    std::string tag_;
    std::atomic<LogLevel> enableLogLevel_{LogLevel::Trace};  // read from any thread
};

/// Writes to the engine log: Trace, Debug and Information as information entries, Warning as
/// warning entries, Error and Critical as error entries. A non-empty tag prefixes the line with
/// "[" + tag + "] ". With arguments the message is formatted; a malformed format (or a
/// placeholder past the arguments) writes the message unformatted instead of losing it.
class EngineLogger : public LoggerAbstract {
public:
    /// The line EngineLogger writes for a message (exposed for sinks that want the same text).
    static std::string Compose(const std::string& tag, std::string_view format,
                               const LogArguments& args);

protected:
    void LogTraceInternal(const std::string& tag, std::string_view format,
                          const LogArguments& args) override;
    void LogDebugInternal(const std::string& tag, std::string_view format,
                          const LogArguments& args) override;
    void LogInformationInternal(const std::string& tag, std::string_view format,
                                const LogArguments& args) override;
    void LogWarningInternal(const std::string& tag, std::string_view format,
                            const LogArguments& args) override;
    void LogErrorInternal(const std::string& tag, std::string_view format,
                          const LogArguments& args) override;
    void LogCriticalInternal(const std::string& tag, std::string_view format,
                             const LogArguments& args) override;
};

/// Discards everything. One shared instance, made on first use.
class EmptyLogger : public LoggerAbstract {
public:
    static const std::shared_ptr<EmptyLogger>& Instance();

protected:
    void LogTraceInternal(const std::string&, std::string_view, const LogArguments&) override {}
    void LogDebugInternal(const std::string&, std::string_view, const LogArguments&) override {}
    void LogInformationInternal(const std::string&, std::string_view,
                                const LogArguments&) override {}
    void LogWarningInternal(const std::string&, std::string_view, const LogArguments&) override {}
    void LogErrorInternal(const std::string&, std::string_view, const LogArguments&) override {}
    void LogCriticalInternal(const std::string&, std::string_view, const LogArguments&) override {}
};

}  // namespace Tessik::Common
