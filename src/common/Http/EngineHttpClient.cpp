/*
 * Sends a prepared HTTP request through the engine's web request and turns the outcome into a JSON
 * response. RequestInternal builds the web request at once, then hands it to the Send coroutine,
 * which waits for it and parses the text.
 */
#include "common/Http/EngineHttpClient.h"

#include "platform/WebRequest.h"

namespace Tessik::Common {

namespace {

std::shared_ptr<Engine::WebRequest> CreateWebRequest(const HttpRequest& request) {
    auto web = Engine::WebRequest::Create(request.Method, request.Url);
    const auto& options = *request.Options;
    if (options.Headers)
        for (const auto& [name, value] : *options.Headers) web->SetRequestHeader(name, value);
    // Set after the loop, so options.ContentType is applied later than a Content-Type from the
    // header map.
    web->SetRequestHeader("Content-Type",
                          options.ContentType.empty() ? "application/json" : options.ContentType);
    if (request.Body && !request.Body->empty() &&
        (request.Method == HttpMethods::Post || request.Method == HttpMethods::Put))
        web->SetBody(*request.Body);
    web->SetTimeout(options.Timeout);
    return web;
}

// Both parameters are taken by value, so the coroutine owns them across the wait.
Engine::Task<HttpJsonResponse> Send(std::shared_ptr<Engine::WebRequest> web, HttpRequest request) {
    co_await web->SendWebRequest();
    HttpJsonResponse response;
    // An unsuccessful result is returned with its code and error text and no parsed body, not
    // thrown.
    if (web->result() != Engine::WebRequestResult::Success) {
        response.StatusCode = static_cast<int>(web->responseCode());
        response.StatusMessage = web->error();
        co_return response;
    }
    response.StatusCode = HttpStatusCodes::OK;
    try {
        // Text that is not JSON, empty text included, makes parse throw, and the caller gets an
        // HttpRequestException instead.
        response.Body = nlohmann::json::parse(web->text());
    } catch (const nlohmann::json::exception& e) {
        throw HttpRequestException(HttpRequestErrorText(request, e.what()));
    }
    co_return response;
}

}  // namespace

EngineHttpClient::EngineHttpClient(std::string userAgent,
                                   std::vector<std::shared_ptr<IHttpRequestHandler>> handlers,
                                   std::shared_ptr<HttpRequestOptions> requestOptions)
    : HttpClientAbstract(std::move(userAgent), std::move(handlers), std::move(requestOptions)) {}

Engine::Task<HttpJsonResponse> EngineHttpClient::RequestInternal(HttpRequest request) {
    // CreateWebRequest dereferences Options without a check, so it must be filled first.
    if (!request.Options) request.Options = std::make_shared<HttpRequestOptions>();
    // Built before the coroutine so that a rejected method or header fails the start itself.
    auto web = CreateWebRequest(request);
    return Send(std::move(web), std::move(request));
}

}  // namespace Tessik::Common
