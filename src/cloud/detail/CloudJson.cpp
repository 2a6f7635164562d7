/*
 * Writes JSON as compact text and reads the time in milliseconds, preferring the running engine's
 * clock over the system clock.
 */
#include "cloud/detail/CloudJson.h"

#include <chrono>

#include "platform/Runtime.h"
#include "platform/TimeUtil.h"

namespace Tessik::App::Cloud::detail {

namespace {

std::int64_t ToMilliseconds(Engine::UtcTime t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

}  // namespace

std::string Dump(const nlohmann::ordered_json& j) {
    // An indent of -1 puts everything on one line, and false leaves valid non-ASCII text
    // unescaped.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string Dump(const nlohmann::json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::int64_t UtcNowMilliseconds() {
    if (auto* rt = Engine::Runtime::TryCurrent()) return ToMilliseconds(rt->clock().UtcNow());
    return ToMilliseconds(std::chrono::system_clock::now());
}

std::int64_t LocalNowMilliseconds() {
    if (auto* rt = Engine::Runtime::TryCurrent()) {
        auto now = rt->clock().UtcNow();
        // The offset is looked up for the same instant it is added to. At two hours ahead of UTC
        // it is 7200 seconds, which adds 7200000.
        return ToMilliseconds(now) + rt->clock().LocalOffsetSeconds(now) * 1000;
    }
    auto now = std::chrono::system_clock::now();
    return ToMilliseconds(now) + Engine::TimeUtil::LocalOffsetSeconds(now) * 1000;
}

}  // namespace Tessik::App::Cloud::detail
