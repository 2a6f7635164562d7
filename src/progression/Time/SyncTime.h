#pragma once
/// The game's clock: the device's UTC clock until a server time has been fetched, then that
/// server time carried forward by the real time elapsed since it arrived. Calendar days are UTC.
/// Main thread only.

#include <cstdint>
#include <string>

#include "platform/Clock.h"
#include "platform/Task.h"

namespace Marrowby {

struct RecordTime {
    /// Real time since start-up, in seconds, at which the server time was received.
    float syncLocalTime = 0;
    /// The server time received (UTC).
    Engine::UtcTime syncTime{};
    /// The server time as Unix seconds; 0 means never synchronised.
    std::int32_t serverStamp = 0;
};

/// The body the time endpoint answers: {"CurrentTime": <Unix seconds>}.
struct ServerTimeResponse {
    std::int32_t CurrentTime = 0;
};

class SyncTime {
public:
    static Engine::UtcTime Now();
    /// Unix seconds of Now().
    static std::int32_t NowStamp();
    static std::int64_t NowMillSecondsStamp();
    /// The UTC date (midnight) of Now(), and the one after it.
    static Engine::UtcTime Today();
    static Engine::UtcTime Tomorrow();

    static bool IsSyncFinished() { return _isSyncFinished; }
    static const RecordTime& recordTime() { return _recordTime; }

    /// The time endpoint (GET, answering ServerTimeResponse); a deployment setting, empty until
    /// set. The gateway's path is "/v1/now".
    static const std::string& TimeServerUrl() { return _timeServerUrl; }
    static void SetTimeServerUrl(std::string url) { _timeServerUrl = std::move(url); }

    /// Fetches the server time, repeating failed attempts with a growing pause (1 s doubling to
    /// at most 60 s of real time) until one succeeds or `token` is cancelled. Nothing in the game
    /// starts it, so Now() follows the device clock.
    static Engine::Task<void> SyncServerTime(Engine::CancellationToken token = {});

    /// Parses a time endpoint body; false for anything but an object with an integer
    /// "CurrentTime".
    static bool TryParseResponse(const std::string& body, ServerTimeResponse& out);

    /// Forgets the server time (tests, and a fresh start).
    static void Reset();

private:
    static void Adopt(std::int32_t serverStamp);

    static RecordTime _recordTime;
    /// syncLocalTime at full precision: a float drifts by whole seconds after hours of play.
    static double _syncRealtime;
    static bool _isSyncFinished;
    static std::string _timeServerUrl;
};

}  // namespace Marrowby
