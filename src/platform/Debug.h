#pragma once
/// The engine log: information, warning and error entries, fanned out to sinks.
/// Entries go to standard error (unless turned off), to the log file once SetLogFile names one,
/// and to every added sink; tests add a `LogCapture` to read what was written.

#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogType { Log, Warning, Error };

std::string_view ToString(LogType type);

struct LogEntry {
    LogType type;
    std::string message;
};

/// Receives every entry; may be called from any thread, under the log's lock. A sink must not add
/// or remove sinks; what it logs itself goes to standard error only; what it throws is dropped.
using LogSink = std::function<void(const LogEntry&)>;

class Debug {
public:
    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    /// Writes an exception's text at error level.
    static void LogException(const std::exception_ptr& error);
    static void Write(LogType type, std::string_view message);

    /// Returns an id for RemoveSink.
    static int AddSink(LogSink sink);
    static void RemoveSink(int id);

    /// Standard error is on unless turned off (quiet tests, headless runs with --quiet).
    static void SetStderrEnabled(bool enabled);
    /// Appends entries to `path` from now on; an empty path closes the file.
    static void SetLogFile(const std::string& path);
};

/// The text of an exception pointer: what() for std::exception, a fixed text otherwise.
std::string ExceptionText(const std::exception_ptr& error);

/// Collects entries while alive. Thread-safe.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    std::vector<std::string> Messages(LogType type) const;
    /// Entries of `type` whose message contains `needle`.
    int Count(LogType type, std::string_view needle = {}) const;
    bool Contains(LogType type, std::string_view needle) const { return Count(type, needle) > 0; }
    void Clear();

private:
    int id_;
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
};

}  // namespace Engine
