/*
 * Reads the time afresh on each call, cut to whole milliseconds, so two quick calls can return the
 * same number; identifiers come from newly generated GUIDs.
 */
#include "userdata/detail/RecordSupport.h"

#include <chrono>

#include "platform/Crypto.h"
#include "platform/Runtime.h"

namespace Tessik::App::detail {

std::int64_t NowUnixMilliseconds() {
    using namespace std::chrono;
    auto* runtime = Engine::Runtime::TryCurrent();
    Engine::UtcTime now = runtime != nullptr ? runtime->clock().UtcNow() : system_clock::now();
    return duration_cast<milliseconds>(now.time_since_epoch()).count();
}

std::string NewFlowId() {
    return Engine::Guid::NewGuid().ToString();
}

}  // namespace Tessik::App::detail
