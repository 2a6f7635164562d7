#pragma once
/// ServerManager ("Marrowby.Server.ServerManager"): JSON requests to the game's own server, sent
/// directly or through named queues that send one request at a time.
///
/// A POST carries the JSON of its object ("{}" for none) and the headers "Sign-Timestamp" (the
/// synchronised clock, SyncTime, in whole Unix seconds), "Sign-Token" (lower-case hex MD5 of
/// body + TokenSalt + timestamp text), "Content-Type: application/json" and, once game code
/// has set a player token, "Login-Token". A GET carries none of them. Replies decode strictly
/// into ServerResponse<T>; one is valid when its code is 0 or 200.
///
/// Failures: a direct call fails with a plain std::runtime_error "NetError"; a queued call with
/// a NetErrorException that carries the server's message and code when a reply was decoded.
/// The awaiting coroutine resumes on the main thread. The settings (ServerSettings) are read in
/// Initialize(); the server's address and the salt never reach the log.
///
/// The game does not use the game server; the manager starts with the framework either way and
/// sends nothing until asked.

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "framework/ManagerBase.h"
#include "framework/ManagerRegistry.h"
#include "gameserver/NetErrorException.h"
#include "gameserver/ServerResponse.h"
#include "gameserver/ServerSettings.h"
#include "gameserver/WebRequestConfig.h"
#include "gameserver/WebRequestHandler.h"
#include "gameserver/WebRequestInfo.h"
#include "gameserver/WebRequestQueue.h"
#include "platform/Task.h"

namespace Marrowby::Server {

class ServerManager : public OFramework::ManagerBase<ServerManager> {
    friend class OFramework::ManagerFactory;

public:
    static constexpr std::string_view TypeName = "Marrowby.Server.ServerManager";
    static constexpr const char* DefaultQueueName = "default";
    static constexpr const char* ExceptionMsg = "NetError";

    /// Reads ServerSettings::Load() and builds the request handler.
    void Initialize() override;
    /// Initialize with these settings instead (embedders, tests); the queues start afresh.
    void Configure(const ServerSettings& settings);

    template <class T>
    Engine::Task<ServerResponse<T>> SendRequestAsync(
        std::string api, RequestParams obj = {}, WebRequestMethod method = WebRequestMethod::POST) {
        return SendRequestAsync<T>(
            MakeWebRequestInfo(api, ResponseType::Of<ServerResponse<T>>(), std::move(obj), method));
    }
    template <class T>
    Engine::Task<ServerResponse<T>> SendRequestAsync(std::shared_ptr<WebRequestInfo> requestInfo) {
        Expect<T>(*requestInfo);
        auto sending = _handler->SendRequestAsync(std::move(requestInfo));
        return AwaitReply<T>(_handler, std::move(sending), false);
    }

    template <class T>
    Engine::Task<ServerResponse<T>> SendRequestQueueAsync(
        std::string api, RequestParams obj = {}, const std::string& queueName = DefaultQueueName,
        WebRequestMethod method = WebRequestMethod::POST) {
        return SendRequestQueueAsync<T>(
            MakeWebRequestInfo(api, ResponseType::Of<ServerResponse<T>>(), std::move(obj), method),
            queueName);
    }
    template <class T>
    Engine::Task<ServerResponse<T>> SendRequestQueueAsync(
        std::shared_ptr<WebRequestInfo> requestInfo,
        const std::string& queueName = DefaultQueueName) {
        Expect<T>(*requestInfo);
        auto queue = GetWebRequestQueue(queueName);
        auto sending = queue->SendRequest(std::move(requestInfo));
        return AwaitReply<T>(std::move(queue), std::move(sending), true);
    }

    /// The queue of that name, created on first use.
    std::shared_ptr<WebRequestQueue> GetWebRequestQueue(const std::string& queueName);

    /// A request with the manager's hooks: ShouldRequestRetry, OnRequestSuccess, IsResponseValid.
    static std::shared_ptr<WebRequestInfo> MakeWebRequestInfo(std::string api,
                                                              ResponseType responseType,
                                                              RequestParams obj,
                                                              WebRequestMethod method);
    /// The object's compact JSON, or "{}" for none.
    static std::string CreateJson(const RequestParams& obj);

    /// The player's token from the server's login; empty (no "Login-Token") until game code
    /// sets one.
    const std::string& PlayerToken() const { return _signing->playerToken; }
    void SetPlayerToken(std::string token) { _signing->playerToken = std::move(token); }

    /// Signs a POST (see the class comment); leaves a GET alone.
    void OnWebRequestCreate(WebRequestInfo& reqInfo) const;
    static Engine::Task<bool> ShouldRequestRetry(std::shared_ptr<WebRequestInfo> reqInfo);
    static void OnRequestSuccess(WebRequestInfo& reqInfo);
    /// A reply with a code other than 0 is valid only with 200; one without a code is valid.
    static bool IsResponseValid(const ResponseObject& reply);

    const std::shared_ptr<WebRequestHandler>& Handler() const { return _handler; }

private:
    ServerManager();

    /// A caller's own request decodes into ServerResponse<T> unless it names its type.
    template <class T>
    static void Expect(WebRequestInfo& requestInfo) {
        if (!requestInfo.responseParamsType)
            requestInfo.responseParamsType = ResponseType::Of<ServerResponse<T>>();
    }

    /// The reply of a request being sent, or the call's failure: a plain "NetError" for a direct
    /// call, a NetErrorException for a queued one. A coroutine of its own that keeps the sender
    /// alive (`keepAlive`): the manager may go while it waits.
    template <class T>
    static Engine::Task<ServerResponse<T>> AwaitReply(
        std::shared_ptr<const void> keepAlive,
        Engine::Task<std::shared_ptr<WebRequestInfo>> sending, bool queued) {
        (void)keepAlive;  // held by the coroutine's frame until it ends
        const std::shared_ptr<WebRequestInfo> requestInfo = co_await sending;
        const auto* reply = requestInfo->responseParamsObject.Get<ServerResponse<T>>();
        if (requestInfo->IsSucceed() && reply) co_return *reply;
        if (!queued) throw std::runtime_error(ExceptionMsg);
        if (reply) throw NetErrorException(ExceptionMsg, reply->message, reply->code);
        throw NetErrorException(ExceptionMsg);
    }

    /// What a POST is signed with; shared with the handler's hook.
    struct Signing {
        ServerSettings settings;
        std::string playerToken;
    };
    static void Sign(const Signing& signing, WebRequestInfo& reqInfo);

    std::shared_ptr<Signing> _signing;
    std::shared_ptr<WebRequestHandler> _handler;
    std::map<std::string, std::shared_ptr<WebRequestQueue>, std::less<>> _queues;
};

/// Registers the manager with the framework's registry; call before Orrin::Initialize().
void RegisterServerManager();

}  // namespace Marrowby::Server
