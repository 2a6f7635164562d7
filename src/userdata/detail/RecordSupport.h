#pragma once
// Helpers shared by the record implementations; not part of the library's surface.

#include <cstdint>
#include <string>

#include "userdata/JsonFields.h"

namespace Tessik::App::detail {

/// The current UTC time in Unix milliseconds: the running engine's clock when there is one
/// (so manual clocks drive it in tests and simulations), else the system clock.
std::int64_t NowUnixMilliseconds();

/// A new random GUID in its 36-character lower-case form.
std::string NewFlowId();

/// Two's-complement arithmetic: balances wrap instead of overflowing.
inline std::int64_t WrappingAdd(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
inline std::int64_t WrappingNegate(std::int64_t a) {
    return static_cast<std::int64_t>(0u - static_cast<std::uint64_t>(a));
}

}  // namespace Tessik::App::detail
