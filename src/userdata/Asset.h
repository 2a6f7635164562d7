#pragma once
/// One balance of a named asset (coins, cash, …).

#include <cstdint>
#include <string>

#include "userdata/JsonFields.h"

namespace Tessik::App::Assets {

/// JSON: {"code", "value"}.
struct Asset {
    /// The key of the balance; compared exactly.
    std::string Code;
    std::int64_t Value = 0;

    friend bool operator==(const Asset&, const Asset&) = default;
};

template <Json::BasicJson J>
void to_json(J& j, const Asset& value);
/// Throws RecordFormatError for a member of the wrong type.
template <Json::BasicJson J>
void from_json(const J& j, Asset& value);

}  // namespace Tessik::App::Assets
