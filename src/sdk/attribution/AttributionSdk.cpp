/*
 * Answers attribution calls from local state and files. initSDK stores the key and listener,
 * startSDK then settles the device identifier and schedules one conversion answer built from the
 * settings. sendEvent works independently of both and appends to an outbox file that is trimmed
 * now and then. All calls share one State object; the identifier and the outbox also live on disk
 * and so outlast the process.
 */
#include "sdk/attribution/AttributionSdk.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/Application.h"
#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/PlayerLoop.h"
#include "platform/Random.h"
#include "platform/Task.h"
#include "platform/Time.h"
#include "sdk/settings/SdkSettings.h"

namespace Sdk::Attribution {

namespace {

constexpr const char* kTag = "[AttributionSdk] ";

struct State {
    std::string customerUserId;
    std::string devKey;
    std::string appId;
    std::weak_ptr<IConversionDataListener> listener;
    bool initialised = false;
    bool started = false;
    bool debug = false;
    std::optional<AttributionSettings> settings;
    std::string deviceId;
    bool firstLaunch = false;
    std::size_t outboxLines = 0;
    bool outboxCounted = false;
};

State& S() {
    static State state;
    return state;
}

std::filesystem::path DataFile(const char* name) {
    return Engine::Application::persistentDataPath() / name;
}

// Reads the current settings once and caches them, so later changes reach this code only through
// UseSettings.
const AttributionSettings& Settings() {
    auto& s = S();
    if (!s.settings) s.settings = AttributionSettings::Current();
    return *s.settings;
}

std::string NewDeviceId() {
    const auto ms = Engine::Time::UtcNow().time_since_epoch() / std::chrono::milliseconds(1);
    std::string digits;
    for (int i = 0; i < 19; ++i)
        digits.push_back(static_cast<char>('0' + Engine::Random::Range(0, 10)));
    // A leading zero is replaced, so the part after the dash is a 19-digit number.
    if (digits[0] == '0') digits[0] = '1';
    return std::to_string(ms) + "-" + digits;
}

// Uses the identifier in memory, then the one on file, and makes a new one if the file is absent,
// empty or has no dash. Making one marks this run as a first launch. If it cannot be written, it
// still serves this process, but the next one makes another and counts as a first launch again.
void EnsureDeviceId() {
    auto& s = S();
    if (!s.deviceId.empty()) return;
    const auto file = DataFile(AttributionSdk::kDeviceIdFile);
    Engine::FileUtil::RemoveStaleTempFiles(file);  // writes cut short by an earlier end
    std::ifstream in(file);
    std::string id;
    if (in && std::getline(in, id) && !id.empty() && id.find('-') != std::string::npos) {
        s.deviceId = id;
        return;
    }
    s.deviceId = NewDeviceId();
    s.firstLaunch = true;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    try {
        Engine::FileUtil::WriteFileAtomic(file, s.deviceId + "\n");
    } catch (const std::exception& e) {
        Engine::Debug::LogWarning(std::string(kTag) +
                                  "The device identifier cannot be kept: " + e.what());
    }
}

// The listener is locked only after the wait, so one destroyed meanwhile gets nothing, and the
// strong pointer keeps it alive during the call. The key is checked here and not in initSDK, so a
// bad key is reported through the listener after the same delay.
Engine::Task<void> Deliver(double delay) {
    if (delay > 0) {
        auto wait = Engine::Delay(delay, Engine::DelayType::Realtime);
        co_await wait;
    }
    auto& s = S();
    auto listener = s.listener.lock();
    if (!listener) co_return;
    if (!Forms::IsAlphanumeric(s.devKey, 22)) {
        listener->onConversionDataFail("Invalid dev key");
        co_return;
    }
    listener->onConversionDataSuccess(
        AttributionSdk::ConversionText(Settings().Origin, s.firstLaunch));
}

}  // namespace

void AttributionSdk::setCustomerUserId(std::string id) {
    S().customerUserId = std::move(id);
}

const std::string& AttributionSdk::customerUserId() {
    return S().customerUserId;
}

// Only stores its arguments. A repeated call replaces the key and listener, which a delivery still
// waiting will then use.
void AttributionSdk::initSDK(std::string devKey, std::string appId,
                             std::weak_ptr<IConversionDataListener> listener) {
    auto& s = S();
    s.devKey = std::move(devKey);
    s.appId = std::move(appId);
    s.listener = std::move(listener);
    s.initialised = true;
}

void AttributionSdk::startSDK() {
    auto& s = S();
    if (!s.initialised) {
        Engine::Debug::LogWarning(std::string(kTag) + "startSDK before initSDK; ignored.");
        return;
    }
    if (s.started) return;
    s.started = true;
    // Must come before Deliver, which passes on the firstLaunch flag set here.
    EnsureDeviceId();
    Deliver(Settings().ConversionDelaySeconds).Forget();
}

void AttributionSdk::setIsDebug(bool debug) {
    S().debug = debug;
}

bool AttributionSdk::isDebug() {
    return S().debug;
}

bool AttributionSdk::isStarted() {
    return S().started;
}

std::string AttributionSdk::getAppsFlyerId() {
    EnsureDeviceId();
    return S().deviceId;
}

void AttributionSdk::sendEvent(const std::string& eventName,
                               const std::map<std::string, std::string>& eventValues) {
    auto& s = S();
    nlohmann::ordered_json line;
    line["time"] = Engine::Time::UtcNow().time_since_epoch() / std::chrono::milliseconds(1);
    line["appsFlyerId"] = getAppsFlyerId();
    line["customerUserId"] = s.customerUserId;
    line["eventName"] = eventName;
    line["eventValues"] = eventValues;
    const auto file = DataFile(kOutboxFile);
    // Existing lines are counted once per process; after that the counter follows the appends.
    if (!s.outboxCounted) {
        Engine::FileUtil::RemoveStaleTempFiles(file);
        std::ifstream in(file);
        std::string ignored;
        while (std::getline(in, ignored)) ++s.outboxLines;
        s.outboxCounted = true;
    }
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    {
        std::ofstream out(file, std::ios::app | std::ios::binary);
        if (!out) {
            Engine::Debug::LogWarning(std::string(kTag) + "Cannot write " + file.string());
            return;
        }
        // dump() without indentation escapes line breaks inside strings, so one event is exactly
        // one line, as counting and trimming require.
        out << line.dump() << '\n';
    }
    // Trimmed in bulk, so an event costs one append and only every kOutboxLimit-th a rewrite.
    if (++s.outboxLines < 2 * kOutboxLimit) return;
    // Reached at 1000 counted lines: with 1000 in the file, from is 500, the newer half is kept
    // and the counter drops to 500.
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(std::move(l));
    // Closed before the file is replaced, which some systems refuse while it is open.
    in.close();
    std::ostringstream kept;
    const std::size_t from = lines.size() > kOutboxLimit ? lines.size() - kOutboxLimit : 0;
    for (std::size_t i = from; i < lines.size(); ++i) kept << lines[i] << '\n';
    // If the rewrite fails, the counter stays above the threshold and the next event tries again.
    try {
        Engine::FileUtil::WriteFileAtomic(file, kept.str());
        s.outboxLines = lines.size() - from;
    } catch (const std::exception& e) {
        Engine::Debug::LogWarning(std::string(kTag) + "Cannot trim the outbox: " + e.what());
    }
}

nlohmann::ordered_json AttributionSdk::ConversionDataToDictionary(const std::string& text) {
    // With exceptions switched off, bad text gives a discarded value, so both kinds of failure
    // leave as invalid_argument.
    auto parsed = nlohmann::ordered_json::parse(text, nullptr, false);
    if (parsed.is_discarded()) throw std::invalid_argument("the conversion data is not JSON");
    if (!parsed.is_object())
        throw std::invalid_argument("the conversion data is not a JSON object");
    return parsed;
}

// An organic origin yields {"af_status":"Organic","af_message":"organic
// install","is_first_launch":true} on a first launch. Otherwise the campaign fields replace the
// message, and the media source also fills af_channel.
std::string AttributionSdk::ConversionText(const InstallOrigin& origin, bool firstLaunch) {
    nlohmann::ordered_json data;
    if (origin.organic) {
        data["af_status"] = "Organic";
        data["af_message"] = "organic install";
    } else {
        data["af_status"] = "Non-organic";
        data["media_source"] = origin.mediaSource;
        data["campaign"] = origin.campaign;
        data["af_adset"] = origin.adSet;
        data["af_channel"] = origin.mediaSource;
    }
    data["is_first_launch"] = firstLaunch;
    return data.dump();
}

// A delivery already waiting keeps its delay but reads the origin from the new settings.
void AttributionSdk::UseSettings(const AttributionSettings& settings) {
    S().settings = settings;
}

// Files stay on disk, so the next start finds the saved identifier and is no first launch. A
// delivery still waiting finds no listener and ends.
void AttributionSdk::ResetForTests() {
    S() = State{};
}

}  // namespace Sdk::Attribution
