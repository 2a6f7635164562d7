/*
 * Turns an HttpRequest into an engine web request and the outcome into an HttpJsonResponse.
 * RequestInternal builds the web request at once, then hands it to Send, a coroutine that waits
 * for it and sorts the result. Both the success and the refusal path read the body through
 * ParseAnswer, but only after a success does an unreadable body become an exception.
 */
#include "cloud/VarnelHttpClient.h"

#include <stdexcept>

#include "common/Http/HttpTypes.h"
#include "common/LocalStorage.h"
#include "platform/WebRequest.h"

namespace Tessik::App::Cloud {

namespace {

std::shared_ptr<Engine::WebRequest> CreateWebRequest(const Common::HttpRequest& request) {
    auto web = Engine::WebRequest::Create(request.Method, request.Url);
    const auto& options = *request.Options;
    if (options.Headers)
        for (const auto& [name, value] : *options.Headers) web->SetRequestHeader(name, value);
    web->SetRequestHeader("Content-Type",
                          options.ContentType.empty() ? "application/json" : options.ContentType);
    if (request.Body && !request.Body->empty() &&
        (request.Method == Common::HttpMethods::Post || request.Method == Common::HttpMethods::Put))
        web->SetBody(*request.Body);
    web->SetTimeout(options.Timeout);
    return web;
}

// Both arguments are taken by value so that the coroutine frame owns them across the wait; the
// request is needed again afterwards for the error text.
Engine::Task<Common::HttpJsonResponse> Send(std::shared_ptr<Engine::WebRequest> web,
                                            Common::HttpRequest request) {
    co_await web->SendWebRequest();
    Common::HttpJsonResponse response;
    if (web->result() != Engine::WebRequestResult::Success) {
        response.StatusCode = static_cast<int>(web->responseCode());
        response.StatusMessage = web->error();
        // A refusal's envelope tells why, and carries the server's time.
        if (web->result() == Engine::WebRequestResult::ProtocolError && !web->text().empty()) {
            // An unreadable refusal body is ignored: the caller still gets the status code and
            // error text set above, instead of a parse error that hides the HTTP failure.
            try {
                response.Body = VarnelHttpClient::ParseAnswer(web->text());
            } catch (const std::exception&) {
            }
        }
        co_return response;
    }
    response.StatusCode = Common::HttpStatusCodes::OK;
    try {
        response.Body = VarnelHttpClient::ParseAnswer(web->text());
    } catch (const std::exception& e) {
        throw Common::HttpRequestException(Common::HttpRequestErrorText(request, e.what()));
    }
    co_return response;
}

}  // namespace

VarnelHttpClient::VarnelHttpClient(
    std::string userAgent, std::vector<std::shared_ptr<Common::IHttpRequestHandler>> handlers,
    std::shared_ptr<Common::HttpRequestOptions> requestOptions)
    : HttpClientAbstract(std::move(userAgent), std::move(handlers), std::move(requestOptions)) {}

nlohmann::json VarnelHttpClient::ParseAnswer(std::string_view text) {
    // The cheap length check comes first, then a scan of the raw text for depth, so the parser
    // only runs on text within both limits. Exactly kMaxAnswerBytes still passes.
    if (text.size() > kMaxAnswerBytes)
        throw std::runtime_error("the answer of " + std::to_string(text.size()) +
                                 " bytes exceeds the limit of " + std::to_string(kMaxAnswerBytes) +
                                 " bytes");
    if (Common::detail::JsonNestingDepth(text, kMaxAnswerDepth) > kMaxAnswerDepth)
        throw std::runtime_error("the answer nests deeper than " + std::to_string(kMaxAnswerDepth) +
                                 " levels");
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // The parser quotes what it read last, which may be most of the answer.
        throw std::runtime_error(Common::BodyExcerpt(e.what()));
    }
}

Engine::Task<Common::HttpJsonResponse> VarnelHttpClient::RequestInternal(
    Common::HttpRequest request) {
    // CreateWebRequest dereferences the options unconditionally, so a request without any gets the
    // defaults here.
    if (!request.Options) request.Options = std::make_shared<Common::HttpRequestOptions>();
    // Built before the coroutine so that a rejected method or header fails the start itself.
    auto web = CreateWebRequest(request);
    return Send(std::move(web), std::move(request));
}

}  // namespace Tessik::App::Cloud
