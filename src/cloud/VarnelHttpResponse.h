#pragma once
/// The envelope of every cloud answer: {"code", "isSuccessful", "message", "timestamp", "data"}.
///
/// Reading is strict: a body that is not a JSON object, or whose members (the data's included)
/// have the wrong types, does not read at all (RecordFormatError); a missing or null "data"
/// reads as a default T with HasData false.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "userdata/JsonFields.h"

namespace Tessik::App::Cloud {

template <class T>
struct VarnelHttpResponse {
    std::int32_t Code = 0;
    bool IsSuccessful = false;
    std::string Message;
    /// The server's time in milliseconds.
    std::int64_t Timestamp = 0;
    /// A default T when the answer carried none.
    T Data{};
    /// The answer carried "data".
    bool HasData = false;

    /// Code 200 and IsSuccessful.
    bool IsOk() const { return Code == 200 && IsSuccessful; }
    /// The server's time minus the local clock (LocalTimestamp) now.
    std::int64_t DeltaTimestamp() const;
    /// Whether the answer carries a server time to align the clock with: a zero or negative
    /// timestamp would move every later request's signature time to 1970.
    bool HasTimestamp() const { return Timestamp > 0; }

    /// Reads an envelope; throws RecordFormatError for a body of the wrong shape.
    static VarnelHttpResponse FromJson(const nlohmann::json& body);
};

namespace detail {

std::int64_t LocalTimestampForDelta();

template <class T>
void ReadData(const nlohmann::json& data, T& out) {
    from_json(data, out);
}

inline void ReadData(const nlohmann::json& data, std::vector<std::string>& out) {
    if (!data.is_array())
        Json::Fail("VarnelHttpResponse", "data", "an array of strings", data.type_name());
    std::vector<std::string> items;
    items.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::string item;
        Json::ReadValue(data[i], "VarnelHttpResponse", "data[" + std::to_string(i) + "]", item);
        items.push_back(std::move(item));
    }
    out = std::move(items);
}

/// A body read as the JSON value itself (no shape required).
inline void ReadData(const nlohmann::json& data, nlohmann::json& out) {
    out = data;
}

}  // namespace detail

template <class T>
std::int64_t VarnelHttpResponse<T>::DeltaTimestamp() const {
    return Timestamp - detail::LocalTimestampForDelta();
}

template <class T>
VarnelHttpResponse<T> VarnelHttpResponse<T>::FromJson(const nlohmann::json& body) {
    constexpr std::string_view kRecord = "VarnelHttpResponse";
    Json::RequireObject(body, kRecord);
    VarnelHttpResponse r;
    Json::Read(body, kRecord, "code", r.Code);
    Json::Read(body, kRecord, "isSuccessful", r.IsSuccessful);
    Json::Read(body, kRecord, "message", r.Message);
    Json::Read(body, kRecord, "timestamp", r.Timestamp);
    if (const nlohmann::json* data = Json::Member(body, "data")) {
        try {
            detail::ReadData(*data, r.Data);
        } catch (const RecordFormatError& e) {
            throw RecordFormatError(std::string(kRecord) + ": member \"data\": " + e.what());
        }
        r.HasData = true;
    }
    return r;
}

}  // namespace Tessik::App::Cloud
