#pragma once
/// The second transport, on cpp-httplib. Each request runs on a worker thread of its own; the
/// result is posted back to the main thread, where the task completes.
///
/// Methods: "GET" or none → GET, "DELETE", "OPTIONS", "PATCH" and "PUT" → PUT, "POST", anything
/// else → GET. A non-empty body goes only with "POST" and "PUT", labelled "application/json" or
/// the options' ContentType; the request accepts "application/json" and, when set, that type.
/// The status code comes back as is; an error status carries its reason phrase and no body.
/// A connection failure or time-out fails the task with an HttpRequestException. Header names
/// or values with CR or LF, and URLs other than http and https, fail the request before it
/// starts; TLS peers are verified.
///
/// Destroying the client waits for its workers (each ends within its time-out); their results
/// are dropped when no Runtime runs any more.

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/Http/HttpClientAbstract.h"

namespace Tessik::Common {

class HttpClientDefault : public HttpClientAbstract {
public:
    HttpClientDefault(std::string userAgent = {},
                      std::vector<std::shared_ptr<IHttpRequestHandler>> handlers = {},
                      std::shared_ptr<HttpRequestOptions> requestOptions = nullptr);
    ~HttpClientDefault() override;

protected:
    Engine::Task<HttpJsonResponse> RequestInternal(HttpRequest request) override;

private:
    struct Worker;
    void ReapFinished();

    std::mutex mutex_;
    std::vector<std::shared_ptr<Worker>> workers_;
};

}  // namespace Tessik::Common
