#pragma once
/// The game server's reply envelope {"code", "message", "data"} and the placeholders for calls
/// without parameters or result.
///
/// Decoding is strict: a reply that is not a JSON object, or whose members (the data's included)
/// have the wrong types, does not decode at all (Tessik::App::RecordFormatError), so a caller
/// never sees a half-filled record. A missing or null member keeps its default. Records of
/// the caller's own go in "data" through their from_json, written with the strict readers of
/// userdata/JsonFields.h (Tessik::App::Json::Read …).

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "userdata/JsonFields.h"

namespace Marrowby::Server {

/// A reply that carries the server's result code.
class IValidServerResponse {
public:
    virtual ~IValidServerResponse() = default;
    virtual int Code() const = 0;
};

template <class T>
struct ServerResponse : IValidServerResponse {
    std::int32_t code = 0;
    std::string message;
    T data{};

    int Code() const override { return code; }
};

/// The parameters of a call that has none: sent as "{}".
struct EmptyRequest {};
/// The data of a call that answers none: an object (its members are ignored), or nothing.
struct EmptyResponse {};

template <Tessik::App::Json::BasicJson J>
void to_json(J& j, const EmptyRequest&) {
    j = J::object();
}

template <Tessik::App::Json::BasicJson J>
void from_json(const J& j, EmptyResponse&) {
    Tessik::App::Json::RequireObject(j, "EmptyResponse");
}

namespace detail {

inline constexpr std::string_view kReplyRecord = "ServerResponse";

/// Reads `j` into `out`: JSON values as they are, plain values with the strict readers,
/// records through their from_json.
template <class J, class T>
void ReadReply(const J& j, std::string_view label, T& out) {
    using Tessik::App::Json::ReadValue;
    if constexpr (nlohmann::detail::is_basic_json<T>::value) {
        out = j;
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
                         (std::is_integral_v<T> && std::is_signed_v<T>)) {
        ReadValue(j, kReplyRecord, label, out);
    } else if constexpr (requires { from_json(j, out); }) {
        from_json(j, out);
    } else {
        // Containers and the like: nlohmann's own conversion, which reads elements through
        // their from_json.
        j.get_to(out);
    }
}

}  // namespace detail

template <Tessik::App::Json::BasicJson J, class T>
void from_json(const J& j, ServerResponse<T>& out) {
    namespace Json = Tessik::App::Json;
    Json::RequireObject(j, detail::kReplyRecord);
    ServerResponse<T> reply;
    Json::Read(j, detail::kReplyRecord, "code", reply.code);
    Json::Read(j, detail::kReplyRecord, "message", reply.message);
    if (const J* data = Json::Member(j, "data")) {
        try {
            detail::ReadReply(*data, "data", reply.data);
        } catch (const Tessik::App::RecordFormatError& e) {
            throw Tessik::App::RecordFormatError(std::string(detail::kReplyRecord) +
                                                 ": member \"data\": " + e.what());
        }
    }
    out = std::move(reply);
}

}  // namespace Marrowby::Server
