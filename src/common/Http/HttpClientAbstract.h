#pragma once
/// The pipeline shared by the transports: the handler list, the default handler names and the
/// verb operations. A transport provides RequestInternal().
///
/// Before a request is sent, the handlers whose names are active run in ascending Order (equal
/// orders keep their insertion order); the active names are the request's handlerNames when
/// not empty, else DefaultHandlerNames(). RequestWithoutHandlers skips them all. A failure
/// while preparing or starting a request is logged at error level with HttpRequestErrorText()
/// and returned as a failed task carrying an HttpRequestException with that text.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Http/IHttpClient.h"
#include "common/TessikBase.h"

namespace Tessik::Common {

class HttpClientAbstract : public TessikBase, public IHttpClient {
public:
    /// The names of the given handlers become the default handler names.
    HttpClientAbstract(std::string userAgent,
                       std::vector<std::shared_ptr<IHttpRequestHandler>> handlers,
                       std::shared_ptr<HttpRequestOptions> requestOptions);

    const std::string& UserAgent() const { return userAgent_; }
    const std::vector<std::shared_ptr<IHttpRequestHandler>>& Handlers() const { return handlers_; }
    std::shared_ptr<HttpRequestOptions> RequestOptions() const override { return requestOptions_; }
    const std::vector<std::string>& DefaultHandlerNames() const { return defaultHandlerNames_; }

    /// Appends to Handlers() only; the name does not become a default.
    void AddHttpRequestHandler(std::shared_ptr<IHttpRequestHandler> handler) override;
    /// Replaces the default names with the distinct names given.
    void SetDefaultHandlers(const std::vector<std::string>& handlerNames);
    /// Runs the pipeline on `request`.
    void PrepareRequest(HttpRequest& request);

    Engine::Task<HttpJsonResponse> RequestJson(
        std::string method, std::string requestUrl, std::optional<std::string> data,
        std::shared_ptr<HttpRequestOptions> options) override;

protected:
    /// Sends the prepared request.
    virtual Engine::Task<HttpJsonResponse> RequestInternal(HttpRequest request) = 0;

private:
    std::string userAgent_;
    std::vector<std::shared_ptr<IHttpRequestHandler>> handlers_;
    std::shared_ptr<HttpRequestOptions> requestOptions_;
    std::vector<std::string> defaultHandlerNames_;
};

}  // namespace Tessik::Common
