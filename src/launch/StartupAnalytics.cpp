/*
 * Logs the launch events through the cloud client, using PlayerPrefs integers as markers so that
 * one-time and daily events are not repeated. It runs after InitSdk has finished waiting, so the
 * media source is whatever the client holds by then.
 */
#include "launch/StartupAnalytics.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "analytics/PendingEvent.h"
#include "cloud/Varnel.h"
#include "platform/PlayerPrefs.h"
#include "platform/Time.h"
#include "platform/TimeUtil.h"
#include "progression/Time/SyncTime.h"

namespace Game::Launch {

namespace {

void Log(const std::string& name, Tessik::App::LogEvents::ParameterSet parameters = nullptr) {
    Tessik::App::Cloud::Varnel::Application()->LogEvent(name, std::move(parameters)).Forget();
}

}  // namespace

std::string FormatGeneralDateTime(Engine::UtcTime local) {
    using namespace std::chrono;
    // Flooring to the day leaves a time of day that is never negative, even for dates before 1970.
    const auto day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{floor<seconds>(local - day)};
    const int hour24 = static_cast<int>(time.hours().count());
    // Hours 0 and 12 both print as 12: 00:05 becomes 12:05 AM and 13:05 becomes 1:05 PM.
    const int hour12 = hour24 % 12 == 0 ? 12 : hour24 % 12;
    char text[48];
    std::snprintf(text, sizeof text, "%u/%u/%d %d:%02d:%02d %s",
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(date.year()), hour12, static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), hour24 < 12 ? "AM" : "PM");
    return text;
}

void LogEventOnStartup() {
    using Engine::PlayerPrefs;
    Log("app_sdk_init");
    auto channel = std::make_shared<Tessik::App::LogEvents::StringMap>();
    channel->Set("channel_info",
                 Tessik::App::Cloud::Varnel::Application()->Attribution().MediaSource);
    Log("channel_info", channel);
    // A value of 0 means not yet logged, which relies on an unset preference reading as 0.
    if (PlayerPrefs::GetInt("regis_time") == 0) {
        PlayerPrefs::SetInt("regis_time", 1);
        auto time = std::make_shared<Tessik::App::LogEvents::StringMap>();
        time->Set("time", FormatGeneralDateTime(Engine::Time::LocalNow()));
        Log("regis_time", time);
    }
    const auto today = Marrowby::SyncTime::Today();
    // Stored on the first launch only; later launches count from the saved day.
    if (PlayerPrefs::GetInt("first_login_day") == 0)
        PlayerPrefs::SetInt("first_login_day", Engine::TimeUtil::DateTimeToUnixTimestamp(today));
    const auto first =
        Engine::TimeUtil::UnixTimestampToDateTime(PlayerPrefs::GetInt("first_login_day"));
    // First minus today, so the count falls as days pass: a first launch on the 1st and today the
    // 3rd give -48 hours, -2 days and the key "login_day_-2".
    const auto days = std::chrono::duration_cast<std::chrono::hours>(first - today).count() / 24;
    const std::string key = "login_day_" + std::to_string(days);
    // The key doubles as event name and marker, so a second launch on the same day logs nothing.
    if (PlayerPrefs::GetInt(key) == 0) {
        Log(key);
        PlayerPrefs::SetInt(key, 1);
    }
}

}  // namespace Game::Launch
