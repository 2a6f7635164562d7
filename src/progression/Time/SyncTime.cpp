/*
 * Keeps a clock made of one adopted server stamp plus the real time elapsed since it arrived, and
 * falls back to the device's UTC clock while no stamp is held. SyncServerTime requests the
 * endpoint until TryParseResponse accepts a body, then Adopt stores the base that Now() reads. The
 * other readings derive from Now(), so they change source together.
 */
#include "progression/Time/SyncTime.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include <nlohmann/json.hpp>

#include "framework/PDebug.h"
#include "platform/Cancellation.h"
#include "platform/PlayerLoop.h"
#include "platform/Time.h"
#include "platform/TimeUtil.h"
#include "platform/WebRequest.h"

namespace Marrowby {

RecordTime SyncTime::_recordTime;
bool SyncTime::_isSyncFinished = false;
double SyncTime::_syncRealtime = 0;
std::string SyncTime::_timeServerUrl;

namespace {

std::string IsoText(Engine::UtcTime t) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

}  // namespace

Engine::UtcTime SyncTime::Now() {
    // A stamp of 0 marks the unsynchronised state; TryParseResponse refuses 0, so a fetched time
    // can't be mistaken for it.
    if (_recordTime.serverStamp == 0) return Engine::Time::UtcNow();
    // If the stamp was adopted at real time 50.0 and it is now 62.5, the result is the server time
    // plus 12.5 s. Later changes to the device clock don't enter into it.
    const double elapsed = Engine::Time::realtimeSinceStartup() - _syncRealtime;
    return _recordTime.syncTime + std::chrono::duration_cast<Engine::UtcTime::duration>(
                                      std::chrono::duration<double>(elapsed));
}

std::int32_t SyncTime::NowStamp() {
    return Engine::TimeUtil::DateTimeToUnixTimestamp(Now());
}

std::int64_t SyncTime::NowMillSecondsStamp() {
    return Engine::TimeUtil::DateTimeToUnixMillisecondsTimeStamp(Now());
}

Engine::UtcTime SyncTime::Today() {
    return Engine::TimeUtil::UtcMidnight(Now());
}

Engine::UtcTime SyncTime::Tomorrow() {
    // UTC has no daylight saving shifts, so 24 hours after one midnight is the next.
    return Today() + std::chrono::hours(24);
}

bool SyncTime::TryParseResponse(const std::string& body, ServerTimeResponse& out) {
    // With exceptions turned off, malformed text yields a discarded value, which the object check
    // below refuses.
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object()) return false;
    const auto it = json.find("CurrentTime");
    if (it == json.end() || !it->is_number_integer()) return false;
    const auto value = it->get<std::int64_t>();
    // The range is checked at 64 bits, before narrowing: 2147483648 is refused instead of wrapping
    // to a negative stamp.
    if (value <= 0 || value > std::numeric_limits<std::int32_t>::max()) return false;
    out.CurrentTime = static_cast<std::int32_t>(value);
    return true;
}

void SyncTime::Adopt(std::int32_t serverStamp) {
    _recordTime.serverStamp = serverStamp;
    _syncRealtime = Engine::Time::realtimeSinceStartup();
    _recordTime.syncLocalTime = static_cast<float>(_syncRealtime);
    _recordTime.syncTime = Engine::TimeUtil::UnixTimestampToDateTime(serverStamp);
    OFramework::PDebug::Log("SeverTime " + IsoText(_recordTime.syncTime) + " " +
                            std::to_string(serverStamp));
    _isSyncFinished = true;
}

Engine::Task<void> SyncTime::SyncServerTime(Engine::CancellationToken token) {
    // Failures back off instead of hammering an endpoint that is down.
    double pause = 1.0;
    constexpr double kMaxPause = 60.0;
    while (true) {
        // Checked before each attempt. The request itself isn't given the token, so an answer that
        // arrives after a cancel is still adopted.
        token.ThrowIfCancellationRequested();
        _recordTime.syncLocalTime = static_cast<float>(Engine::Time::realtimeSinceStartup());
        auto request = Engine::WebRequest::Get(_timeServerUrl);
        request->SetTimeout(10);
        auto send = request->SendWebRequest();
        co_await send;
        ServerTimeResponse response;
        if (request->result() == Engine::WebRequestResult::Success &&
            TryParseResponse(request->text(), response)) {
            Adopt(response.CurrentTime);
            co_return;
        }
        OFramework::PDebug::LogWarning(
            "Server time request failed: {0}",
            request->error().empty() ? std::string("unreadable answer") : request->error());
        auto wait = Engine::Delay(pause, Engine::DelayType::Realtime,
                                  Engine::PlayerLoopTiming::Update, token);
        co_await wait;
        // Doubled only after the wait, so the pauses run 1, 2, 4, 8, 16, 32, then stay at 60.
        pause = std::min(pause * 2, kMaxPause);
    }
}

// Clearing the record returns serverStamp to 0 and so Now() to the device clock. The endpoint URL
// is kept.
void SyncTime::Reset() {
    _recordTime = {};
    _syncRealtime = 0;
    _isSyncFinished = false;
}

}  // namespace Marrowby
