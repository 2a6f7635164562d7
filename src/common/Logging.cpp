/*
 * Filters log messages by level and turns those that pass into single lines for the engine log. A
 * call enters through Log or a level operation, is checked against the logger's threshold, and
 * then reaches the matching Internal operation with the logger's tag. EngineLogger builds the text
 * there with Compose, so dropped messages are never formatted. The threshold is atomic but the tag
 * is a plain string, so set the tag before other threads log.
 */
#include "common/Logging.h"

#include "platform/Debug.h"

namespace Tessik::Common {

// Does no filtering itself: each target operation applies the threshold for its own level.
void LoggerAbstract::Log(LogLevel logLevel, std::string_view format, const LogArguments& args) {
    switch (logLevel) {
        case LogLevel::Debug:
            LogDebug(format, args);
            break;
        case LogLevel::Information:
            LogInformation(format, args);
            break;
        case LogLevel::Warning:
            LogWarning(format, args);
            break;
        case LogLevel::Error:
            LogError(format, args);
            break;
        case LogLevel::Critical:
            LogCritical(format, args);
            break;
        // Trace and None both land here and are then filtered as Trace, so a message logged at
        // None is dropped once the threshold is above Trace.
        default:
            LogTrace(format, args);
            break;
    }
}

// The threshold is inclusive: at Warning (3), Error (4) passes and Information (2) does not. A
// threshold of None (6) is above every level tested here and silences the logger.
void LoggerAbstract::LogTrace(std::string_view format, const LogArguments& args) {
    if (Enabled(LogLevel::Trace)) LogTraceInternal(tag_, format, args);
}
void LoggerAbstract::LogDebug(std::string_view format, const LogArguments& args) {
    if (Enabled(LogLevel::Debug)) LogDebugInternal(tag_, format, args);
}
void LoggerAbstract::LogInformation(std::string_view format, const LogArguments& args) {
    if (Enabled(LogLevel::Information)) LogInformationInternal(tag_, format, args);
}
void LoggerAbstract::LogWarning(std::string_view format, const LogArguments& args) {
    if (Enabled(LogLevel::Warning)) LogWarningInternal(tag_, format, args);
}
void LoggerAbstract::LogError(std::string_view format, const LogArguments& args) {
    if (Enabled(LogLevel::Error)) LogErrorInternal(tag_, format, args);
}
void LoggerAbstract::LogCritical(std::string_view format, const LogArguments& args) {
    if (Enabled(LogLevel::Critical)) LogCriticalInternal(tag_, format, args);
}

std::string EngineLogger::Compose(const std::string& tag, std::string_view format,
                                  const LogArguments& args) {
    std::string text = tag.empty() ? std::string() : "[" + tag + "] ";
    // Skips the formatter, so text containing braces, such as a JSON body, comes out unchanged.
    if (args.empty()) {
        text += format;
        return text;
    }
    // The tag is prepended after formatting so that it is never read as a format itself.
    try {
        // If formatting throws, nothing has been appended yet and text still holds just the tag,
        // so the fallback below cannot duplicate part of the message.
        text += Engine::FormatArgs(format, args);
    } catch (const std::exception&) {
        text += format;  // a broken format must not cost us the message
    }
    return text;
}

void EngineLogger::LogTraceInternal(const std::string& tag, std::string_view format,
                                    const LogArguments& args) {
    Engine::Debug::Log(Compose(tag, format, args));
}
void EngineLogger::LogDebugInternal(const std::string& tag, std::string_view format,
                                    const LogArguments& args) {
    Engine::Debug::Log(Compose(tag, format, args));
}
void EngineLogger::LogInformationInternal(const std::string& tag, std::string_view format,
                                          const LogArguments& args) {
    Engine::Debug::Log(Compose(tag, format, args));
}
void EngineLogger::LogWarningInternal(const std::string& tag, std::string_view format,
                                      const LogArguments& args) {
    Engine::Debug::LogWarning(Compose(tag, format, args));
}
void EngineLogger::LogErrorInternal(const std::string& tag, std::string_view format,
                                    const LogArguments& args) {
    Engine::Debug::LogError(Compose(tag, format, args));
}
// Shares the error channel with LogErrorInternal, and Compose adds no level name, so the two
// severities look alike in the log.
void EngineLogger::LogCriticalInternal(const std::string& tag, std::string_view format,
                                       const LogArguments& args) {
    Engine::Debug::LogError(Compose(tag, format, args));
}

// The static is initialised once even when several threads make the first call together, and the
// returned reference stays valid until the process ends.
const std::shared_ptr<EmptyLogger>& EmptyLogger::Instance() {
    // Never destroyed: objects torn down at exit may still log.
    static const auto* instance = new std::shared_ptr<EmptyLogger>(std::make_shared<EmptyLogger>());
    return *instance;
}

}  // namespace Tessik::Common
