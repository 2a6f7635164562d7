#include "common/Http/HttpClientAbstract.h"

#include <algorithm>
#include <exception>

namespace Tessik::Common {

HttpClientAbstract::HttpClientAbstract(std::string userAgent,
                                       std::vector<std::shared_ptr<IHttpRequestHandler>> handlers,
                                       std::shared_ptr<HttpRequestOptions> requestOptions)
    : userAgent_(std::move(userAgent)), requestOptions_(std::move(requestOptions)) {
    // From here on RequestOptions() returns a real object, even when the caller passed null.
    if (!requestOptions_) requestOptions_ = std::make_shared<HttpRequestOptions>();
    for (auto& handler : handlers) {
        if (!handler) continue;
        // The name is read before the move below, which leaves `handler` null.
        defaultHandlerNames_.push_back(handler->Name());
        handlers_.push_back(std::move(handler));
    }
}

void HttpClientAbstract::AddHttpRequestHandler(std::shared_ptr<IHttpRequestHandler> handler) {
    if (handler) handlers_.push_back(std::move(handler));
}

void HttpClientAbstract::SetDefaultHandlers(const std::vector<std::string>& handlerNames) {
    defaultHandlerNames_.clear();
    for (const auto& name : handlerNames)
        if (std::find(defaultHandlerNames_.begin(), defaultHandlerNames_.end(), name) ==
            defaultHandlerNames_.end())
            defaultHandlerNames_.push_back(name);
}

void HttpClientAbstract::PrepareRequest(HttpRequest& request) {
    if (request.Options && request.Options->RequestWithoutHandlers) return;
    const auto& active = request.Options && !request.Options->handlerNames.empty()
                             ? request.Options->handlerNames
                             : defaultHandlerNames_;
    // A copy: a handler may add handlers while the pipeline runs.
    auto ordered = handlers_;
    // Orders 20, 10, 10 run as 10, 10, 20, with the two tens as they were added.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a->Order() < b->Order(); });
    // Matching is by name alone: two handlers with the same active name both run, and an active
    // name without a handler has no effect.
    for (const auto& handler : ordered)
        if (std::find(active.begin(), active.end(), handler->Name()) != active.end())
            handler->PrepareRequest(request);
}

Engine::Task<HttpJsonResponse> HttpClientAbstract::RequestJson(
    std::string method, std::string requestUrl, std::optional<std::string> data,
    std::shared_ptr<HttpRequestOptions> options) {
    HttpRequest request{options ? std::move(options) : std::make_shared<HttpRequestOptions>(),
                        std::move(data), std::move(requestUrl), std::move(method)};
    const HttpRequest asCalled = request;
    std::string failure;
    try {
        PrepareRequest(request);
        auto task = RequestInternal(request);
        if (!task.IsFaulted()) return task;
        std::rethrow_exception(task.Exception());
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown error";
    }
    Logger()->LogError("Http request error, URL: {0}, Method: {1}, Body: {2}\r Error message: {3}",
                       asCalled.Url, asCalled.Method, BodyExcerpt(asCalled.Body.value_or("")),
                       failure);
    return Engine::Task<HttpJsonResponse>::FromException(
        std::make_exception_ptr(HttpRequestException(HttpRequestErrorText(asCalled, failure))));
}

}  // namespace Tessik::Common
