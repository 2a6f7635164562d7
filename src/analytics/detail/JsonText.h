#pragma once
// Compact JSON text of the small lists the intercepts write on every event (asset snapshots,
// counter lists), written directly instead of through a JSON document. The text is the one
// nlohmann's dump() gives; a string holding a non-ASCII byte is left to nlohmann (which also
// repairs invalid UTF-8), so callers fall back to it when these return false.

#include <cstdint>
#include <string>
#include <string_view>

namespace Tessik::App::LogEvents::detail {

/// Appends `text` as a JSON string; false (with `out` partly written) when it holds a byte
/// outside ASCII.
bool AppendJsonString(std::string& out, std::string_view text);

/// Appends {"<key1>":"<text>","<key2>":<number>}; false as above.
bool AppendTextNumberObject(std::string& out, std::string_view key1, std::string_view text,
                            std::string_view key2, std::int64_t number);

}  // namespace Tessik::App::LogEvents::detail
