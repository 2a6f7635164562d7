#pragma once
/// A crash reporter for this platform. Once started it catches the fatal signals (SIGSEGV,
/// SIGBUS, SIGFPE, SIGILL, SIGABRT) and uncaught exceptions and writes one report into
/// "crash_reports/" in the data folder: what happened (the signal's name, or the exception's
/// text), a backtrace, the app version and the last kLogLines lines of the engine log. The
/// report is written with async-signal-safe calls only, under a temporary name that is renamed
/// when it is complete; then the process dies of the same signal as it would have without us.
///
/// Reports never hold keys: every value handed to AddSecret (the SDK keys) is replaced by "***"
/// in the captured log lines and the exception text, and no preference is ever read.
///
/// At the next start, Start logs that reports are waiting (this stand-in has no service to send
/// them to; the newest kKeptReports stay). Settings: record "Sdk/Settings/CrashSettings" (member
/// "appId", 10 hexadecimal digits), environment BVB_CRASH_APP_ID, option --crash-app-id.

#include <filesystem>
#include <string>
#include <vector>

#include "sdk/settings/SdkSettings.h"

namespace Sdk::Crash {

struct CrashSettings : SettingsRecord<CrashSettings> {
    static constexpr const char* kResourcePath = "Sdk/Settings/CrashSettings";
    static constexpr const char* kUsage =
        "  --crash-app-id ID       the crash reporter's app id (10 hexadecimal digits)\n";
    std::string AppId;

    std::vector<SettingField> Fields();
};

class CrashReporter {
public:
    static constexpr const char* kFolder = "crash_reports";
    static constexpr int kLogLines = 40;
    static constexpr int kKeptReports = 20;

    /// Installs the handlers (once per process) and logs the reports waiting from earlier runs.
    /// False (logged) for an app id of the wrong form: nothing is installed then.
    static bool Start(const std::string& appId);
    static bool IsStarted();
    /// A value that must never appear in a report. Empty values are ignored.
    static void AddSecret(const std::string& value);
    /// The reports in the data folder's crash folder, oldest first.
    static std::vector<std::filesystem::path> WaitingReports();
};

}  // namespace Sdk::Crash
