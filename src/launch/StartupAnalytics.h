#pragma once
/// The start-up analytics of the launch: "app_sdk_init", "channel_info" (the attribution's media
/// source), "regis_time" once per installation (the device's local time, "en" general pattern),
/// and "login_day_" + n once per day, n being the whole days from today back to the first
/// launch day (0 on the first day, -1 on the second). Days are UTC dates of the game's clock.
/// Preferences: "regis_time", "first_login_day", "login_day_<n>" (ints).

#include <string>

#include "platform/Clock.h"

namespace Game::Launch {

void LogEventOnStartup();

/// `local` (a local wall-clock reading counted as UTC) as "M/d/yyyy h:mm:ss AM" — the "en"
/// culture's general date-and-time pattern.
std::string FormatGeneralDateTime(Engine::UtcTime local);

}  // namespace Game::Launch
