#pragma once
/// One request to the game server and what became of it: the API path and method, the object
/// to send, the type to decode the reply into and the decoded reply, the outcome, and the
/// hooks the handler calls (validation, success, retry).
///
/// Requests are shared (std::shared_ptr): a queue holds them until they have been handled.
/// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include <nlohmann/json.hpp>

#include "gameserver/ServerResponse.h"
#include "platform/Task.h"

namespace Engine {
class WebRequest;
}

namespace Marrowby::Server {

enum class WebRequestMethod { GET = 0, POST = 1 };

enum class WebRequestErrorType {
    None = 0,
    NetworkError = 1,
    DecodeResponseError = 2,
    ResponseInvalidError = 3
};

/// The object a request sends, or none: anything nlohmann can turn into JSON (a record with a
/// to_json, a JSON value), kept as its JSON.
class RequestParams {
public:
    RequestParams() = default;
    RequestParams(std::nullopt_t) {}  // NOLINT: "none" reads naturally at call sites
    template <class P>
    requires(!std::is_same_v<std::decay_t<P>, RequestParams> &&
             !std::is_same_v<std::decay_t<P>, std::nullopt_t> &&
             std::is_constructible_v<nlohmann::ordered_json, const P&>)
        RequestParams(const P& object)  // NOLINT: implicit, like passing the object itself
        : json_(nlohmann::ordered_json(object)) {}

    bool HasValue() const { return json_.has_value(); }
    /// The object's JSON; only when HasValue().
    const nlohmann::ordered_json& Json() const { return *json_; }

private:
    std::optional<nlohmann::ordered_json> json_;
};

/// A decoded reply of any type; exposes the reply's code when its type carries one
/// (IValidServerResponse).
class ResponseObject {
public:
    ResponseObject() = default;

    template <class T>
    static ResponseObject Of(T value) {
        auto held = std::make_shared<T>(std::move(value));
        ResponseObject object;
        object.type_ = &typeid(T);
        if constexpr (std::is_base_of_v<IValidServerResponse, T>) object.valid_ = held.get();
        object.value_ = std::move(held);
        return object;
    }

    bool HasValue() const { return value_ != nullptr; }
    /// The reply as a T; null when there is none or it is of another type.
    template <class T>
    const T* Get() const {
        if (!value_ || *type_ != typeid(T)) return nullptr;
        return static_cast<const T*>(value_.get());
    }
    /// The reply's code carrier; null when its type has no code.
    const IValidServerResponse* Valid() const { return valid_; }

private:
    std::shared_ptr<const void> value_;
    const std::type_info* type_ = nullptr;
    const IValidServerResponse* valid_ = nullptr;  // into value_
};

/// The type a reply is decoded into. Decoding throws for a reply of the wrong shape.
struct ResponseType {
    std::function<ResponseObject(const nlohmann::json&)> decode;

    explicit operator bool() const { return static_cast<bool>(decode); }

    template <class T>
    static ResponseType Of() {
        return {[](const nlohmann::json& reply) {
            T value{};
            detail::ReadReply(reply, "reply", value);
            return ResponseObject::Of(std::move(value));
        }};
    }
};

struct WebRequestInfo {
    std::string ApiPath;
    WebRequestMethod Method = WebRequestMethod::POST;
    RequestParams requestParamsObject;

    ResponseType responseParamsType;
    ResponseObject responseParamsObject;

    /// -1 not yet done, 1 succeeded, 0 failed.
    int status = -1;
    bool IsSucceed() const { return status == 1; }
    WebRequestErrorType ErrorType = WebRequestErrorType::None;
    /// Set by a queue once the request has been handled.
    bool isFinished = false;

    /// The web request of the latest attempt (kept after it completes, for its status and
    /// error text).
    std::shared_ptr<Engine::WebRequest> webRequest;

    /// Whether a decoded reply counts as a success; none accepts every reply.
    std::function<bool(const ResponseObject&)> IsResponseValidHandler;
    std::function<void(WebRequestInfo&)> OnSuccess;
    /// Asked after a failure; true sends the request again.
    std::function<Engine::Task<bool>(std::shared_ptr<WebRequestInfo>)> ShouldRetryRequest;
};

}  // namespace Marrowby::Server
