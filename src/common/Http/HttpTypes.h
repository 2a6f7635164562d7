#pragma once
/// Records of the HTTP client pipeline: methods, status codes, request options, the request a
/// handler prepares and the response a transport returns.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Tessik::Common {

struct HttpMethods {
    static constexpr const char* Get = "GET";
    static constexpr const char* Delete = "DELETE";
    static constexpr const char* Put = "PUT";
    static constexpr const char* Post = "POST";
    static constexpr const char* Options = "OPTIONS";
    static constexpr const char* Patch = "PATCH";
};

struct HttpStatusCodes {
    static constexpr int OK = 200;
    static constexpr int MultipleChoices = 300;
    static constexpr int MovedPermanently = 301;
    static constexpr int ResourceMoved = 302;
    static constexpr int SeeOther = 303;
    static constexpr int NotModified = 304;
    static constexpr int UseProxy = 305;
    static constexpr int SwitchProxy = 306;
    static constexpr int TemporaryRedirect = 307;
    static constexpr int PermanentRedirect = 308;
    static constexpr int BadRequest = 400;
    static constexpr int Unauthorized = 401;
    static constexpr int PaymentRequired = 402;
    static constexpr int Forbidden = 403;
    static constexpr int NotFound = 404;
    static constexpr int MethodNotAllowed = 405;
    static constexpr int NotAcceptable = 406;
    static constexpr int ProxyAuthenticationRequired = 407;
    static constexpr int RequestTimeout = 408;
    static constexpr int Conflict = 409;
    static constexpr int Gone = 410;
    static constexpr int TooManyRequests = 429;
    static constexpr int InternalServerError = 500;
    static constexpr int NotImplemented = 501;
    static constexpr int BadGateway = 502;
    static constexpr int ServiceUnavailable = 503;
    static constexpr int GatewayTimeout = 504;
};

using HttpHeaders = std::map<std::string, std::string>;

/// Per-request settings. The builder operations return the same object for chaining.
class HttpRequestOptions {
public:
    /// When not empty, exactly the handlers with these names run for the request.
    std::vector<std::string> handlerNames;
    std::string ResponeType;
    /// Empty means "application/json".
    std::string ContentType;
    /// Extra request headers; absent counts as none.
    std::optional<HttpHeaders> Headers;
    /// Skips the handler pipeline entirely.
    bool RequestWithoutHandlers = false;
    /// Seconds.
    int Timeout = 30;

    /// Adds `name` once.
    HttpRequestOptions& UseHandler(const std::string& name);
    HttpRequestOptions& UnuseHandler(const std::string& name);
    HttpRequestOptions& WithoutHandlers();
    HttpRequestOptions& WithHandlers();
    /// Sets or replaces the header `key`.
    HttpRequestOptions& AddHeader(const std::string& key, const std::string& value);

    /// Copies content and response types, headers (always as a map of its own) and the time-out;
    /// the copy names no handlers and runs the pipeline.
    std::shared_ptr<HttpRequestOptions> Clone() const;
};

/// One request as it passes the pipeline; handlers may change every field.
struct HttpRequest {
    std::shared_ptr<HttpRequestOptions> Options;
    std::optional<std::string> Body;
    std::string Url;
    std::string Method;
};

/// A transport's answer. `Headers` is not filled by the transports.
template <class T>
struct HttpOriginalResponse {
    int StatusCode = 0;
    std::string StatusMessage;
    HttpHeaders Headers;
    T Body{};
};

/// A failed request; the text begins "Http request error, URL: ".
class HttpRequestException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// "Http request error, URL: " + url + ", Method: " + method + ", Body: " + the body's
/// excerpt (BodyExcerpt) + "\r Error message: " + message.
std::string HttpRequestErrorText(const HttpRequest& request, const std::string& message);

/// The most of a body a log line or an error text carries.
inline constexpr std::size_t kMaxBodyExcerpt = 512;
/// `body` when it is at most kMaxBodyExcerpt bytes, else its start (cut on a character
/// boundary) followed by "… (N bytes)": a failed upload must not put megabytes in the log.
std::string BodyExcerpt(std::string_view body);

/// A step of the pipeline, run before a request is sent.
class IHttpRequestHandler {
public:
    virtual ~IHttpRequestHandler() = default;
    virtual std::string Name() const = 0;
    /// Handlers run in ascending order.
    virtual int Order() const = 0;
    /// Changes the request in place.
    virtual void PrepareRequest(HttpRequest& request) = 0;
};

}  // namespace Tessik::Common
