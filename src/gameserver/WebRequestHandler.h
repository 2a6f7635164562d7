#pragma once
/// Sends one WebRequestInfo to the server and records the outcome in it.
///
/// An attempt waits (checked once per frame) while the device reports no internet
/// reachability, then builds the web request (serverUrl + ApiPath; POST with the config's form,
/// else GET), lets OnWebRequestCreate add headers and body, and sends it. A network failure or
/// an HTTP error status fails it with NetworkError; otherwise the reply is read (OnResponse) and
/// validated (IsResponseValidHandler): invalid is ResponseInvalidError, a reply that cannot be
/// read is logged and DecodeResponseError. After a success OnSuccess runs; after a failure
/// ShouldRetryRequest, when set, may ask for a fresh attempt.
///
/// The returned task resumes its awaiter on the main thread and never fails for the request's
/// own failures: they are in the request's status and ErrorType.

#include <memory>

#include "gameserver/WebRequestConfig.h"
#include "gameserver/WebRequestInfo.h"
#include "platform/Task.h"

namespace Marrowby::Server {

class WebRequestHandler {
public:
    explicit WebRequestHandler(WebRequestConfig config);

    /// OnWillRequest, HandleRequestAsync, OnDidRequest; completes with `reqInfo`.
    Engine::Task<std::shared_ptr<WebRequestInfo>> SendRequestAsync(
        std::shared_ptr<WebRequestInfo> reqInfo);
    /// Every attempt of one request, retries included.
    Engine::Task<void> HandleRequestAsync(std::shared_ptr<WebRequestInfo> reqInfo);

    const WebRequestConfig& Config() const { return _config; }

private:
    /// One attempt: wait for the network, build, send, read; the outcome goes into reqInfo.
    Engine::Task<void> AttemptAsync(std::shared_ptr<WebRequestInfo> reqInfo);
    void MakeWebRequest(WebRequestInfo& reqInfo) const;
    void ReadReply(WebRequestInfo& reqInfo) const;

    WebRequestConfig _config;
};

}  // namespace Marrowby::Server
