/*
 * Holds one process-wide record of the app id and options, which StartInit fills and the accessors
 * read. StartInit and the settings field share one form check, so both accept the same ids.
 */
#include "sdk/push/PushSdk.h"

#include <memory>

#include "platform/Debug.h"

namespace Sdk::Push {

namespace {

struct State {
    bool started = false;
    std::string appId;
    PushOptions options;
};

// Built on first use; AppId and Options return references into it, so a later StartInit or reset
// shows through them.
State& S() {
    static State state;
    return state;
}

bool IsAppId(std::string_view v) {
    return Forms::IsHexGroups(v, {8, 4, 4, 4, 12});
}

}  // namespace

std::vector<SettingField> PushSettings::Fields() {
    // The lambda captures `this`, so the fields must not be used after this settings object is
    // gone.
    return {{"appId", "BVB_PUSH_APP_ID", "--push-app-id", "push-notification app id", false,
             [this](std::string_view v) -> std::string {
                 if (!IsAppId(v))
                     return "must be hexadecimal groups of 8-4-4-4-12 separated by \"-\"";
                 AppId = std::string(v);
                 return {};
             }}};
}

void PushSdk::StartInit(const std::string& appId, const PushOptions& options) {
    // Rejected before the state is touched: an earlier successful start keeps its id and options.
    if (!IsAppId(appId)) {
        Engine::Debug::LogError("[PushSdk] The app id is not of the form 8-4-4-4-12; not started.");
        return;
    }
    auto& s = S();
    s.started = true;
    s.appId = appId;
    s.options = options;
    Engine::Debug::Log("[PushSdk] Started; notifications are recorded, none is sent.");
}

bool PushSdk::IsStarted() {
    return S().started;
}

const std::string& PushSdk::AppId() {
    return S().appId;
}

const PushOptions& PushSdk::Options() {
    return S().options;
}

void PushSdk::ResetForTests() {
    S() = State{};
}

}  // namespace Sdk::Push
