/*
 * Writes each log entry to standard error and an optional file, then passes it to the registered
 * sinks, all under one mutex so that entries from different threads do not mix. The logging
 * helpers all end in Write. A thread-local flag tells Write that its caller is itself a sink,
 * whose entries reach no sinks. LogCapture is built on the same sink interface and stores copies
 * of entries for later reading.
 */
#include "platform/Debug.h"

#include <cstdio>
#include <fstream>
#include <map>

namespace Engine {
namespace {

struct LogState {
    std::mutex mutex;
    // Ids only grow and the map is ordered, so sinks run in the order they were added.
    std::map<int, LogSink> sinks;
    int nextId = 1;
    bool stderrEnabled = true;
    std::ofstream file;
};

// Never destroyed: tasks abandoned during static destruction may still log.
LogState& State() {
    static auto* state = new LogState();
    return *state;
}

}  // namespace

std::string_view ToString(LogType type) {
    switch (type) {
        case LogType::Log:
            return "Info";
        case LogType::Warning:
            return "Warning";
        case LogType::Error:
            return "Error";
    }
    // Reached only by a value outside the enumerators.
    return "Info";
}

namespace {

// Set while this thread is inside the sinks (and so holds the log's lock): an entry a sink
// writes goes to stderr and the file only, instead of deadlocking on the lock.
thread_local bool t_inSinks = false;

void WriteOut(LogState& s, LogType type, const std::string& message) {
    if (s.stderrEnabled) {
        std::fprintf(stderr, "[%s] %s\n", std::string(ToString(type)).c_str(), message.c_str());
    }
    if (s.file.is_open()) {
        s.file << '[' << ToString(type) << "] " << message << '\n';
        // Flushed per entry, so what was logged before a crash of the process is already in the
        // file.
        s.file.flush();
    }
}

}  // namespace

void Debug::Write(LogType type, std::string_view message) {
    LogState& s = State();
    // The copy gives fprintf a terminated string, which a string_view does not promise, and the
    // sinks share it by reference.
    LogEntry entry{type, std::string(message)};
    if (t_inSinks) {
        WriteOut(s, type, entry.message);
        return;
    }
    std::lock_guard lock(s.mutex);
    WriteOut(s, type, entry.message);
    t_inSinks = true;
    for (auto& [id, sink] : s.sinks) {
        // Logging is called from destructors and noexcept paths: a failing sink must not escape.
        try {
            sink(entry);
        } catch (...) {
            if (s.stderrEnabled) std::fprintf(stderr, "[Error] a log sink failed\n");
        }
    }
    // Cleared while the lock is still held. If a sink's exception left the loop early, the flag
    // would stay set and this thread's later entries would skip the sinks and the lock.
    t_inSinks = false;
}

void Debug::Log(std::string_view message) {
    Write(LogType::Log, message);
}
void Debug::LogWarning(std::string_view message) {
    Write(LogType::Warning, message);
}
void Debug::LogError(std::string_view message) {
    Write(LogType::Error, message);
}
void Debug::LogException(const std::exception_ptr& error) {
    Write(LogType::Error, ExceptionText(error));
}

int Debug::AddSink(LogSink sink) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

// Write holds the same mutex while it calls sinks, so once this returns the sink is not running
// and will not be called again. An unknown id has no effect.
void Debug::RemoveSink(int id) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(id);
}

void Debug::SetStderrEnabled(bool enabled) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.stderrEnabled = enabled;
}

void Debug::SetLogFile(const std::string& path) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Opening a stream that is already open fails, so the old file is closed first. If the new
    // path cannot be opened, WriteOut finds no open file and skips it.
    if (s.file.is_open()) s.file.close();
    if (!path.empty()) s.file.open(path, std::ios::app);
}

std::string ExceptionText(const std::exception_ptr& error) {
    if (!error) return "(no exception)";
    // An exception_ptr can only be inspected by rethrowing it. The text is copied into the
    // returned string before the handler ends.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

LogCapture::LogCapture() {
    // The sink captures this, so the capture must stay at one address. It runs under the log's
    // lock and then takes mutex_, which guards entries_ against threads reading them.
    id_ = Debug::AddSink([this](const LogEntry& e) {
        std::lock_guard lock(mutex_);
        entries_.push_back(e);
    });
}

LogCapture::~LogCapture() {
    // Done before the members are destroyed; it waits for a delivery in progress on another
    // thread.
    Debug::RemoveSink(id_);
}

std::vector<LogEntry> LogCapture::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> LogCapture::Messages(LogType type) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& e : entries_)
        if (e.type == type) out.push_back(e.message);
    return out;
}

// The default empty needle is found in every message, so it counts all entries of the type.
int LogCapture::Count(LogType type, std::string_view needle) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& e : entries_)
        if (e.type == type && e.message.find(needle) != std::string::npos) ++n;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace Engine
