#pragma once
// JSON and clock helpers shared by the cloud client's records and operations; not part of the
// library's surface.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "userdata/JsonFields.h"

namespace Tessik::App::Cloud::detail {

/// Reads an optional string member: missing or null reads as none, a non-string throws
/// RecordFormatError.
template <Json::BasicJson J>
void ReadOptional(const J& j, std::string_view record, std::string_view name,
                  std::optional<std::string>& out) {
    if (const J* m = Json::Member(j, name)) {
        std::string text;
        Json::ReadValue(*m, record, name, text);
        out = std::move(text);
    } else {
        out.reset();
    }
}

/// The JSON of an optional string: the text, or null.
template <Json::BasicJson J>
J OptionalText(const std::optional<std::string>& value) {
    return value ? J(*value) : J(nullptr);
}

/// None for an empty text: the server reads an unset value as null.
inline std::optional<std::string> NullIfEmpty(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

/// Compact JSON text. Bytes that are not UTF-8 are replaced rather than failing, so one bad
/// value can never block the whole record it is part of.
std::string Dump(const nlohmann::ordered_json& j);
std::string Dump(const nlohmann::json& j);
/// Appends `text` as a JSON string, exactly as Dump writes it, without building a JSON value.
void AppendJsonString(std::string& out, std::string_view text);
/// The same without the enclosing quotes. Escaping goes character by character, so the
/// content of a text is the contents of its parts, one after the other, wherever the text is
/// cut between two UTF-8 characters.
void AppendJsonStringContent(std::string& out, std::string_view text);

/// The device's UTC time in Unix milliseconds: the running engine's clock when there is one,
/// else the machine's.
std::int64_t UtcNowMilliseconds();
/// The local wall-clock reading counted as if it were UTC, in Unix milliseconds.
std::int64_t LocalNowMilliseconds();
/// Both of the above from one reading of the clock.
struct NowReading {
    std::int64_t utc = 0;
    std::int64_t local = 0;
};
NowReading NowMilliseconds();

}  // namespace Tessik::App::Cloud::detail
