#pragma once
/// Stand-in for the push-notification vendor SDK: it is started with its app id and options,
/// keeps them for whoever asks, and sends nothing (this platform has no notification service).
/// Settings: record "Sdk/Settings/PushSettings" (member "appId"), environment BVB_PUSH_APP_ID,
/// option --push-app-id; the app id is 8-4-4-4-12 hexadecimal groups. Main thread only.

#include <string>
#include <vector>

#include "sdk/settings/SdkSettings.h"

namespace Sdk::Push {

/// How a notification that arrives while the app is in front is shown.
enum class InFocusDisplay { None, InAppAlert, Notification };

struct PushOptions {
    bool autoPrompt = true;
    bool inAppLaunchUrl = true;
    InFocusDisplay inFocusDisplaying = InFocusDisplay::InAppAlert;
};

struct PushSettings : SettingsRecord<PushSettings> {
    static constexpr const char* kResourcePath = "Sdk/Settings/PushSettings";
    static constexpr const char* kUsage =
        "  --push-app-id ID        the push-notification app id (8-4-4-4-12 hexadecimal)\n";
    std::string AppId;

    std::vector<SettingField> Fields();
};

class PushSdk {
public:
    /// Records the app id and options; an app id of the wrong form is logged and the SDK stays
    /// stopped, as the vendor's would.
    static void StartInit(const std::string& appId, const PushOptions& options);
    static bool IsStarted();
    static const std::string& AppId();
    static const PushOptions& Options();
    static void ResetForTests();
};

}  // namespace Sdk::Push
