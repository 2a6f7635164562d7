#pragma once
/// The transport on the engine's web requests (Engine::WebRequest): completions arrive on the
/// main thread.
///
/// Headers of the options are set, then "Content-Type" ("application/json", or the options'
/// ContentType when not empty). Only POST and PUT carry a non-empty body. Every success status
/// reads as 200 with the body parsed as JSON; a network or HTTP error status comes back with
/// the response code (0 without a response), the error text and no body. A header name or value
/// that could split the request (CR, LF) fails the request before anything is sent; only http
/// and https URLs are fetched.

#include "common/Http/HttpClientAbstract.h"

namespace Tessik::Common {

class EngineHttpClient : public HttpClientAbstract {
public:
    EngineHttpClient(std::string userAgent = {},
                     std::vector<std::shared_ptr<IHttpRequestHandler>> handlers = {},
                     std::shared_ptr<HttpRequestOptions> requestOptions = nullptr);

protected:
    Engine::Task<HttpJsonResponse> RequestInternal(HttpRequest request) override;
};

}  // namespace Tessik::Common
