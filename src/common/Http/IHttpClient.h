#pragma once
/// The HTTP client of the libraries. Every verb reduces to Request<T>(method, url, data, options):
///
/// - without options or headers a fresh HttpRequestOptions is used;
/// - with `additionalHeaders` the client's RequestOptions() is cloned and each header set on the
///   clone;
/// - with options, those are used unchanged (a fresh object when null).
///
/// Get, Delete and Options send no body. The JSON body of a successful response is converted to
/// `T` with nlohmann::json (T = nlohmann::json keeps it as parsed); a failed conversion fails the
/// task. An error status is no failure: it arrives with StatusCode and StatusMessage set and a
/// default Body. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "common/Http/HttpTypes.h"
#include "platform/Task.h"

namespace Tessik::Common {

/// A transport's answer before conversion: Body is absent for error statuses.
using HttpJsonResponse = HttpOriginalResponse<std::optional<nlohmann::json>>;

class IHttpClient {
public:
    virtual ~IHttpClient() = default;

    virtual void AddHttpRequestHandler(std::shared_ptr<IHttpRequestHandler> handler) = 0;
    /// The client's default options, cloned for requests with additional headers.
    virtual std::shared_ptr<HttpRequestOptions> RequestOptions() const = 0;
    /// The pipeline and the transport, with the body left as parsed JSON.
    virtual Engine::Task<HttpJsonResponse> RequestJson(
        std::string method, std::string requestUrl, std::optional<std::string> data,
        std::shared_ptr<HttpRequestOptions> options) = 0;

    template <class T>
    Engine::Task<HttpOriginalResponse<T>> Request(std::string method, std::string requestUrl,
                                                  std::optional<std::string> data,
                                                  std::shared_ptr<HttpRequestOptions> options) {
        if (!options) options = std::make_shared<HttpRequestOptions>();
        return Convert<T>(RequestJson(std::move(method), std::move(requestUrl), std::move(data),
                                      std::move(options)));
    }
    template <class T>
    Engine::Task<HttpOriginalResponse<T>> Request(std::string method, std::string requestUrl,
                                                  std::optional<std::string> data) {
        return Request<T>(std::move(method), std::move(requestUrl), std::move(data),
                          std::make_shared<HttpRequestOptions>());
    }
    template <class T>
    Engine::Task<HttpOriginalResponse<T>> Request(std::string method, std::string requestUrl,
                                                  std::optional<std::string> data,
                                                  const HttpHeaders& additionalHeaders) {
        return Request<T>(std::move(method), std::move(requestUrl), std::move(data),
                          WithHeaders(additionalHeaders));
    }

#define TESSIK_HTTP_VERB_NO_BODY(Verb, Method)                                                \
    template <class T>                                                                        \
    Engine::Task<HttpOriginalResponse<T>> Verb(std::string requestUrl) {                      \
        return Request<T>(Method, std::move(requestUrl), std::nullopt);                       \
    }                                                                                         \
    template <class T>                                                                        \
    Engine::Task<HttpOriginalResponse<T>> Verb(std::string requestUrl,                        \
                                               const HttpHeaders& additionalHeaders) {        \
        return Request<T>(Method, std::move(requestUrl), std::nullopt, additionalHeaders);    \
    }                                                                                         \
    template <class T>                                                                        \
    Engine::Task<HttpOriginalResponse<T>> Verb(std::string requestUrl,                        \
                                               std::shared_ptr<HttpRequestOptions> options) { \
        return Request<T>(Method, std::move(requestUrl), std::nullopt, std::move(options));   \
    }
#define TESSIK_HTTP_VERB_BODY(Verb, Method)                                                    \
    template <class T>                                                                         \
    Engine::Task<HttpOriginalResponse<T>> Verb(std::string requestUrl,                         \
                                               std::optional<std::string> data) {              \
        return Request<T>(Method, std::move(requestUrl), std::move(data));                     \
    }                                                                                          \
    template <class T>                                                                         \
    Engine::Task<HttpOriginalResponse<T>> Verb(std::string requestUrl,                         \
                                               std::optional<std::string> data,                \
                                               const HttpHeaders& additionalHeaders) {         \
        return Request<T>(Method, std::move(requestUrl), std::move(data), additionalHeaders);  \
    }                                                                                          \
    template <class T>                                                                         \
    Engine::Task<HttpOriginalResponse<T>> Verb(std::string requestUrl,                         \
                                               std::optional<std::string> data,                \
                                               std::shared_ptr<HttpRequestOptions> options) {  \
        return Request<T>(Method, std::move(requestUrl), std::move(data), std::move(options)); \
    }

    TESSIK_HTTP_VERB_NO_BODY(Get, HttpMethods::Get)
    TESSIK_HTTP_VERB_NO_BODY(Delete, HttpMethods::Delete)
    TESSIK_HTTP_VERB_NO_BODY(Options, HttpMethods::Options)
    TESSIK_HTTP_VERB_BODY(Post, HttpMethods::Post)
    TESSIK_HTTP_VERB_BODY(Patch, HttpMethods::Patch)

#undef TESSIK_HTTP_VERB_NO_BODY
#undef TESSIK_HTTP_VERB_BODY

private:
    std::shared_ptr<HttpRequestOptions> WithHeaders(const HttpHeaders& additionalHeaders) const {
        auto base = RequestOptions();
        auto options = base ? base->Clone() : std::make_shared<HttpRequestOptions>();
        for (const auto& [key, value] : additionalHeaders) options->AddHeader(key, value);
        return options;
    }

    template <class T>
    static Engine::Task<HttpOriginalResponse<T>> Convert(Engine::Task<HttpJsonResponse> raw) {
        HttpJsonResponse response = co_await raw;
        HttpOriginalResponse<T> result;
        result.StatusCode = response.StatusCode;
        result.StatusMessage = std::move(response.StatusMessage);
        result.Headers = std::move(response.Headers);
        if (response.Body) {
            if constexpr (std::is_same_v<T, nlohmann::json>)
                result.Body = std::move(*response.Body);
            else
                result.Body = response.Body->template get<T>();
        }
        co_return result;
    }
};

}  // namespace Tessik::Common
