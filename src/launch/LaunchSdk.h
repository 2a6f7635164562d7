#pragma once
/// The SDK start of the launch: push notifications, attribution (through the cloud client's
/// adapter), the cloud client with its analytics, the crash reporter and the ad stack, then a
/// wait of at most 8 s for the three first answers (conversion data, cloud client ready,
/// configuration received). A missing answer only delays the start.

#include <functional>
#include <string>
#include <vector>

#include "platform/Task.h"

namespace Game::Launch {

/// One first answer and the seconds it took from the start of InitSdk; negative: none came.
struct SdkAnswer {
    std::string name;
    double seconds = -1;
};

/// Runs the SDK start and completes when every answer came or `maxWaitSeconds` passed (real
/// time of the engine's clock). `startAdStack` runs in the ad stack's place (may be empty).
Engine::Task<std::vector<SdkAnswer>> InitSdk(std::function<void()> startAdStack,
                                             double maxWaitSeconds);

}  // namespace Game::Launch
