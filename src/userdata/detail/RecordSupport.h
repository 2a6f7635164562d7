#pragma once
// Helpers shared by the record implementations; not part of the library's surface.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "userdata/JsonFields.h"

namespace Tessik::App::detail {

/// The current UTC time in Unix milliseconds: the running engine's clock when there is one
/// (so manual clocks drive it in tests and simulations), else the system clock.
std::int64_t NowUnixMilliseconds();

/// A new random GUID in its 36-character lower-case form.
std::string NewFlowId();

/// One logged change of a balance (UserAssetRecord, UserAppDataRecord: the same fields and the
/// same JSON), stamped with a new flow id.
template <class Record>
Record NewChangeRecord(std::string userId, std::string code, std::int64_t before,
                       std::int64_t value, std::string source, std::string sourceId,
                       std::int64_t time) {
    Record record;
    record.FlowId = NewFlowId();
    record.UserId = std::move(userId);
    record.Code = std::move(code);
    record.ValueOfBefore = before;
    record.Value = value;
    record.Source = std::move(source);
    record.SourceId = std::move(sourceId);
    record.Time = time;
    return record;
}

template <Json::BasicJson J, class Record>
void ChangeRecordToJson(J& j, const Record& value) {
    j = J::object();
    j["flowId"] = value.FlowId;
    j["userId"] = value.UserId;
    j["code"] = value.Code;
    j["valueOfBefore"] = value.ValueOfBefore;
    j["value"] = value.Value;
    j["source"] = value.Source;
    j["sourceId"] = value.SourceId;
    j["time"] = value.Time;
}

/// Reads a change record named `recordName` in errors; `value` changes only when all of it read.
template <Json::BasicJson J, class Record>
void ChangeRecordFromJson(const J& j, std::string_view recordName, Record& value) {
    Json::RequireObject(j, recordName);
    Record r;
    Json::Read(j, recordName, "flowId", r.FlowId);
    Json::Read(j, recordName, "userId", r.UserId);
    Json::Read(j, recordName, "code", r.Code);
    Json::Read(j, recordName, "valueOfBefore", r.ValueOfBefore);
    Json::Read(j, recordName, "value", r.Value);
    Json::Read(j, recordName, "source", r.Source);
    Json::Read(j, recordName, "sourceId", r.SourceId);
    Json::Read(j, recordName, "time", r.Time);
    value = std::move(r);
}

/// Two's-complement arithmetic: balances wrap instead of overflowing.
inline std::int64_t WrappingAdd(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
inline std::int64_t WrappingNegate(std::int64_t a) {
    return static_cast<std::int64_t>(0u - static_cast<std::uint64_t>(a));
}

}  // namespace Tessik::App::detail
