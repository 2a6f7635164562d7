/*
 * Keeps the latest log lines in a ring of fixed buffers and, on a fatal signal or std::terminate,
 * writes them to a text file with the reason and a backtrace. Start prepares the folder, version,
 * log sink and handlers in advance, so that WriteReport can work from static storage. Log lines
 * and exception texts pass through Redacted on their way into that storage, so a secret has to be
 * registered with AddSecret before a text that holds it arrives.
 */
#include "sdk/crash/CrashReporter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

#include "platform/Application.h"
#include "platform/Debug.h"
#include "platform/SystemInfo.h"

namespace Sdk::Crash {

namespace {

constexpr int kLineLength = 240;
constexpr int kPathLength = 1024;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Everything the handlers touch is prepared before a crash, in static storage.
char g_lines[CrashReporter::kLogLines][kLineLength];
// Counts the lines captured so far without wrapping at the ring size; a line's slot is its number
// modulo kLogLines.
std::atomic<unsigned> g_nextLine{0};
char g_folder[kPathLength];
char g_version[64];
char g_reason[512];
// Set by the first report and not cleared again, so the SIGABRT that follows OnTerminate does not
// produce a second file.
std::atomic<bool> g_reporting{false};
bool g_started = false;
std::terminate_handler g_previousTerminate = nullptr;
// Stack for the signal handler: after a stack overflow the thread's own stack has no room left to
// run it.
alignas(16) char g_altStack[64 * 1024];

std::mutex& SecretsLock() {
    static std::mutex lock;
    return lock;
}
std::vector<std::string>& Secrets() {
    static std::vector<std::string> secrets;
    return secrets;
}

std::string Redacted(std::string text) {
    std::lock_guard lock(SecretsLock());
    for (const auto& secret : Secrets()) {
        for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
            text.replace(at, secret.size(), "***");
    }
    return text;
}

// Cuts the text to size - 1 bytes and ends it with NUL; a 600-byte reason keeps 511 bytes in
// g_reason. The size must be at least 1, as size - 1 would wrap at 0.
void CopyText(char* to, std::size_t size, std::string_view from) {
    const std::size_t n = std::min(size - 1, from.size());
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

// ---- async-signal-safe helpers --------------------------------------------------------------

void Put(int fd, const char* text, std::size_t length) {
    // write may take part of the text or be interrupted, so the loop goes on from where it
    // stopped; other errors end it.
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

void Put(int fd, const char* text) {
    Put(fd, text, std::strlen(text));
}

// Appends `text` to the buffer at `*at`, keeping the final NUL.
void Append(char* buffer, std::size_t size, std::size_t* at, const char* text) {
    while (*text && *at + 1 < size) buffer[(*at)++] = *text++;
    buffer[*at] = '\0';
}

// Formats on the stack, with no allocation. Digits come out lowest first and are then turned
// round: 507 gives 7, 0, 5. Zero still yields one digit, and negative values are written as 0.
void AppendNumber(char* buffer, std::size_t size, std::size_t* at, long long value) {
    char digits[24];
    int n = 0;
    if (value < 0) value = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 23);
    char text[24];
    for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
    text[n] = '\0';
    Append(buffer, size, at, text);
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV (invalid memory access)";
        case SIGBUS:
            return "SIGBUS (bus error)";
        case SIGFPE:
            return "SIGFPE (arithmetic error)";
        case SIGILL:
            return "SIGILL (illegal instruction)";
        case SIGABRT:
            return "SIGABRT (abort)";
        default:
            return "fatal signal";
    }
}

void WriteReport(const char* reason) {
    if (g_reporting.exchange(true)) return;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char path[kPathLength + 64];
    char temporary[kPathLength + 80];
    std::size_t at = 0;
    Append(path, sizeof path, &at, g_folder);
    Append(path, sizeof path, &at, "/crash_");
    AppendNumber(path, sizeof path, &at, static_cast<long long>(now.tv_sec));
    Append(path, sizeof path, &at, "_");
    AppendNumber(path, sizeof path, &at, static_cast<long long>(::getpid()));
    Append(path, sizeof path, &at, ".txt");
    std::size_t tat = 0;
    Append(temporary, sizeof temporary, &tat, path);
    Append(temporary, sizeof temporary, &tat, ".partial");
    // The .partial ending keeps an unfinished file out of WaitingReports, which looks for .txt;
    // the rename at the end reveals the report whole. Mode 0600 grants access to the owner alone.
    const int fd = ::open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    char number[32];
    std::size_t nat = 0;
    AppendNumber(number, sizeof number, &nat, static_cast<long long>(now.tv_sec));
    Put(fd, "Ball vs Blocks crash report\nversion: ");
    Put(fd, g_version);
    Put(fd, "\ntime: ");
    Put(fd, number);
    Put(fd, " (Unix seconds)\nreason: ");
    Put(fd, reason);
    Put(fd, "\n\nbacktrace:\n");
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
    Put(fd, "\nlast log lines:\n");
    const unsigned next = g_nextLine.load();
    const unsigned first = next > CrashReporter::kLogLines ? next - CrashReporter::kLogLines : 0;
    for (unsigned i = first; i < next; ++i) {
        Put(fd, g_lines[i % CrashReporter::kLogLines]);
        Put(fd, "\n");
    }
    ::fsync(fd);
    ::close(fd);
    ::rename(temporary, path);
}

void OnFatalSignal(int signal, siginfo_t*, void*) {
    WriteReport(SignalName(signal));
    // Die of the same signal, as the process would have without a reporter.
    struct sigaction plain {};
    // The signal stays blocked while its handler runs, so the raise below is held until the
    // handler returns and then meets the default action.
    plain.sa_handler = SIG_DFL;
    ::sigemptyset(&plain.sa_mask);
    ::sigaction(signal, &plain, nullptr);
    ::raise(signal);
}

void OnTerminate() {
    std::string reason = "std::terminate without an exception";
    if (auto error = std::current_exception()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reason = std::string("uncaught exception: ") + e.what();
        } catch (...) {
            reason = "uncaught exception of an unknown type";
        }
    }
    CopyText(g_reason, sizeof g_reason, Redacted(reason));
    WriteReport(g_reason);
    // Raises SIGABRT; OnFatalSignal then finds g_reporting set, writes nothing and ends the
    // process.
    std::abort();
}

// Secrets are removed as the line comes in, not when it is reported, because the signal handler
// must neither lock nor allocate.
void Capture(const Engine::LogEntry& entry) {
    const unsigned slot = g_nextLine.load() % CrashReporter::kLogLines;
    std::string line = std::string(Engine::ToString(entry.type)) + ": " + Redacted(entry.message);
    std::replace(line.begin(), line.end(), '\n', ' ');
    CopyText(g_lines[slot], kLineLength, line);
    g_nextLine.fetch_add(1);
}

bool IsAppId(std::string_view v) {
    return Forms::IsHex(v, 10);
}

}  // namespace

// A bad value leaves AppId as it was and returns the complaint. The setter captures this, so the
// record must outlive the returned fields.
std::vector<SettingField> CrashSettings::Fields() {
    return {{"appId", "BVB_CRASH_APP_ID", "--crash-app-id", "crash reporter app id", false,
             [this](std::string_view v) -> std::string {
                 if (!IsAppId(v)) return "must be 10 hexadecimal digits";
                 AppId = std::string(v);
                 return {};
             }}};
}

bool CrashReporter::Start(const std::string& appId) {
    if (!IsAppId(appId)) {
        Engine::Debug::LogError(
            "[CrashReporter] The app id is not 10 hexadecimal digits; crashes are not reported.");
        return false;
    }
    const auto folder = Engine::Application::persistentDataPath() / kFolder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    auto waiting = WaitingReports();
    // The list is sorted oldest first, so the front goes: of 23 reports, 3 are deleted. The entry
    // leaves the list even if the file cannot be removed, which keeps the loop finite.
    while (waiting.size() > static_cast<std::size_t>(kKeptReports)) {
        std::filesystem::remove(waiting.front(), ec);
        waiting.erase(waiting.begin());
    }
    if (!waiting.empty())
        Engine::Debug::LogWarning(
            "[CrashReporter] " + std::to_string(waiting.size()) +
            " crash report(s) waiting, the newest: " + waiting.back().string());
    CopyText(g_folder, sizeof g_folder, folder.string());
    CopyText(g_version, sizeof g_version, Engine::SystemInfo::applicationVersion());
    // A repeated call refreshes the folder and version above but must not add the sink or handlers
    // twice.
    if (g_started) return true;
    g_started = true;
    // backtrace() loads its unwinder on first use, which is not safe inside a handler.
    void* warm[4];
    ::backtrace(warm, 4);
    Engine::Debug::AddSink(Capture);
    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigemptyset(&action.sa_mask);
    for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
    g_previousTerminate = std::set_terminate(OnTerminate);
    return true;
}

bool CrashReporter::IsStarted() {
    return g_started;
}

void CrashReporter::AddSecret(const std::string& value) {
    if (value.empty()) return;
    std::lock_guard lock(SecretsLock());
    if (std::find(Secrets().begin(), Secrets().end(), value) == Secrets().end())
        Secrets().push_back(value);
}

std::vector<std::filesystem::path> CrashReporter::WaitingReports() {
    std::vector<std::filesystem::path> out;
    const auto folder = Engine::Application::persistentDataPath() / kFolder;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const auto name = it->path().filename().string();
        if (name.rfind("crash_", 0) == 0 && it->path().extension() == ".txt")
            out.push_back(it->path());
    }
    // The names begin with the Unix time, which has ten digits, so order by name is order by time;
    // within one second the process id decides.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace Sdk::Crash
