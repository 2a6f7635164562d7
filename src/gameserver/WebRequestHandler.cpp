/*
 * Drives a request through its attempts and writes the outcome into the shared WebRequestInfo.
 * SendRequestAsync wraps the loop in HandleRequestAsync, which runs AttemptAsync until one
 * succeeds or no retry is wanted; AttemptAsync builds the web request, sends it and passes the
 * reply to ReadReply. Standard exceptions from building or reading, like a failed transfer, become
 * a status and ErrorType, so the loop has just the status to check.
 */
#include "gameserver/WebRequestHandler.h"

#include <exception>

#include "cloud/VarnelHttpClient.h"
#include "framework/PDebug.h"
#include "platform/Network.h"
#include "platform/PlayerLoop.h"
#include "platform/WebRequest.h"

namespace Marrowby::Server {

namespace {

bool Unreachable() {
    return !Engine::Network::InternetReachable();
}

void Fail(WebRequestInfo& reqInfo, WebRequestErrorType type) {
    reqInfo.status = 0;
    reqInfo.ErrorType = type;
}

}  // namespace

void WebRequestConfig::DecodeJson(WebRequestInfo& reqInfo, const std::string& text) {
    // The cloud client's limits: a hostile reply costs neither memory nor stack.
    const auto json = Tessik::App::Cloud::VarnelHttpClient::ParseAnswer(text);
    // Without a response type the JSON itself is held; it has no code carrier, so
    // ServerManager::IsResponseValid accepts it.
    reqInfo.responseParamsObject = reqInfo.responseParamsType
                                       ? reqInfo.responseParamsType.decode(json)
                                       : ResponseObject::Of(json);
}

WebRequestHandler::WebRequestHandler(WebRequestConfig config) : _config(std::move(config)) {
    // A caller can put empty functions over the defaults, and both are later called without a
    // check.
    if (!_config.CreateFormHandler)
        _config.CreateFormHandler = [](const WebRequestInfo&) { return std::string(); };
    if (!_config.OnResponse) _config.OnResponse = WebRequestConfig::DecodeJson;
}

Engine::Task<std::shared_ptr<WebRequestInfo>> WebRequestHandler::SendRequestAsync(
    std::shared_ptr<WebRequestInfo> reqInfo) {
    // The coroutine reads _config again after its wait, so the handler must stay alive until it
    // ends; for a direct call, ServerManager's AwaitReply holds a reference to it.
    if (_config.OnWillRequest) _config.OnWillRequest(*reqInfo);
    auto handle = HandleRequestAsync(reqInfo);
    co_await handle;
    if (_config.OnDidRequest) _config.OnDidRequest(*reqInfo);
    co_return reqInfo;
}

Engine::Task<void> WebRequestHandler::HandleRequestAsync(std::shared_ptr<WebRequestInfo> reqInfo) {
    while (true) {
        auto attempt = AttemptAsync(reqInfo);
        co_await attempt;
        if (reqInfo->IsSucceed()) {
            if (reqInfo->OnSuccess) reqInfo->OnSuccess(*reqInfo);
            co_return;
        }
        // The loop sets no limit on attempts: the hook alone decides.
        // ServerManager::ShouldRequestRetry answers false, so requests that use it end after one
        // attempt.
        if (!reqInfo->ShouldRetryRequest) co_return;
        auto ask = reqInfo->ShouldRetryRequest(reqInfo);
        const bool again = co_await ask;
        if (!again) co_return;
    }
}

Engine::Task<void> WebRequestHandler::AttemptAsync(std::shared_ptr<WebRequestInfo> reqInfo) {
    // Clears what an earlier attempt left, so a retry that fails in transfer cannot show the
    // previous reply.
    reqInfo->status = -1;
    reqInfo->ErrorType = WebRequestErrorType::None;
    reqInfo->responseParamsObject = {};
    // Waiting comes before building: the signature's timestamp is then the time the request
    // goes out, not the time it was asked for, and a server with a time window takes it.
    auto online = Engine::WaitWhile(Unreachable);
    co_await online;
    try {
        MakeWebRequest(*reqInfo);
    } catch (const std::exception& e) {
        // A header value the engine refuses (a line break in a token) fails the request, not
        // the queue it is in.
        OFramework::PDebug::LogError("[WebRequestHandler] The request \"{0}\" cannot be made: {1}",
                                     reqInfo->ApiPath, e.what());
        Fail(*reqInfo, WebRequestErrorType::NetworkError);
        co_return;
    }
    auto web = reqInfo->webRequest;
    auto send = web->SendWebRequest();
    co_await send;
    if (web->result() != Engine::WebRequestResult::Success) {
        Fail(*reqInfo, WebRequestErrorType::NetworkError);
        co_return;
    }
    ReadReply(*reqInfo);
}

void WebRequestHandler::MakeWebRequest(WebRequestInfo& reqInfo) const {
    const std::string url = _config.serverUrl + reqInfo.ApiPath;
    reqInfo.webRequest = reqInfo.Method == WebRequestMethod::POST
                             ? Engine::WebRequest::Post(url, _config.CreateFormHandler(reqInfo),
                                                        "application/x-www-form-urlencoded")
                             : Engine::WebRequest::Get(url);
    reqInfo.webRequest->SetTimeout(_config.timeoutSeconds);
    // Runs last, because ServerManager's hook needs webRequest to be set and puts its own body and
    // content type over the form values given above.
    if (_config.OnWebRequestCreate) _config.OnWebRequestCreate(reqInfo);
}

void WebRequestHandler::ReadReply(WebRequestInfo& reqInfo) const {
    try {
        _config.OnResponse(reqInfo, reqInfo.webRequest->text());
        const bool valid = !reqInfo.IsResponseValidHandler ||
                           reqInfo.IsResponseValidHandler(reqInfo.responseParamsObject);
        if (valid) {
            reqInfo.status = 1;
        } else {
            // The decoded reply stays in responseParamsObject, so a queued call can report it:
            // with code 500, IsResponseValid refuses it, the status becomes 0 and the caller gets
            // a NetErrorException carrying 500.
            Fail(reqInfo, WebRequestErrorType::ResponseInvalidError);
        }
    } catch (const std::exception& e) {
        OFramework::PDebug::LogError("[WebRequestHandler] The reply to \"{0}\" cannot be read: {1}",
                                     reqInfo.ApiPath, e.what());
        Fail(reqInfo, WebRequestErrorType::DecodeResponseError);
    }
}

}  // namespace Marrowby::Server
