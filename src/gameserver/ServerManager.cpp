/*
 * Builds the signed connection to the game server and hands out its named queues. Configure makes
 * a Signing record, a handler whose hook signs with that record, and an empty queue map; queues
 * made later send through that handler. The player token sits in the shared record, so
 * SetPlayerToken reaches the current handler without a rebuild. Request hooks are static and do
 * not depend on the manager's lifetime.
 */
#include "gameserver/ServerManager.h"

#include "framework/Data/SecurityUtils.h"
#include "framework/Orrin.h"
#include "platform/WebRequest.h"
#include "progression/Time/SyncTime.h"

namespace Marrowby::Server {

ServerManager::ServerManager() {
    // Usable before Initialize: requests then fail like requests to a server that is not there.
    Configure(ServerSettings());
}

void ServerManager::Initialize() {
    Configure(*ServerSettings::Load());
}

void ServerManager::Configure(const ServerSettings& settings) {
    // A new record is made instead of changing the old one, so requests still running on the
    // previous handler keep the settings they started with. Copying the player token keeps a login
    // across a reconfiguration.
    auto signing = std::make_shared<Signing>();
    signing->settings = settings;
    if (_signing) signing->playerToken = _signing->playerToken;
    _signing = signing;
    WebRequestConfig config;
    config.serverUrl = settings.ServerPath;
    // The handler may outlive the manager in a request still running; it holds what it signs
    // with, never the manager.
    config.OnWebRequestCreate = [signing](WebRequestInfo& reqInfo) { Sign(*signing, reqInfo); };
    config.OnResponse = WebRequestConfig::DecodeJson;
    _handler = std::make_shared<WebRequestHandler>(std::move(config));
    // The old queues were built on the previous handler; dropping them makes the next lookup
    // create one on the new handler.
    _queues.clear();
}

std::shared_ptr<WebRequestQueue> ServerManager::GetWebRequestQueue(const std::string& queueName) {
    auto& queue = _queues[queueName];
    if (!queue) queue = std::make_shared<WebRequestQueue>(_handler);
    return queue;
}

std::shared_ptr<WebRequestInfo> ServerManager::MakeWebRequestInfo(std::string api,
                                                                  ResponseType responseType,
                                                                  RequestParams obj,
                                                                  WebRequestMethod method) {
    auto info = std::make_shared<WebRequestInfo>();
    info->ApiPath = std::move(api);
    info->Method = method;
    info->requestParamsObject = std::move(obj);
    info->responseParamsType = std::move(responseType);
    info->ShouldRetryRequest = ShouldRequestRetry;
    info->OnSuccess = OnRequestSuccess;
    info->IsResponseValidHandler = IsResponseValid;
    return info;
}

std::string ServerManager::CreateJson(const RequestParams& obj) {
    if (!obj.HasValue()) return "{}";
    // With the replace handler, invalid UTF-8 in a string becomes U+FFFD; nlohmann's default would
    // throw.
    return obj.Json().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void ServerManager::OnWebRequestCreate(WebRequestInfo& reqInfo) const {
    Sign(*_signing, reqInfo);
}

void ServerManager::Sign(const Signing& signing, WebRequestInfo& reqInfo) {
    if (reqInfo.Method != WebRequestMethod::POST) return;
    auto& web = *reqInfo.webRequest;
    // The text hashed must be the text sent, so the JSON is made once and used for both. With body
    // {} and timestamp 1700000000, the hash covers {}, then the salt, then 1700000000.
    const std::string body = CreateJson(reqInfo.requestParamsObject);
    const std::string timestamp = std::to_string(Marrowby::SyncTime::NowStamp());
    web.SetBody(body);
    web.SetRequestHeader("Sign-Timestamp", timestamp);
    web.SetRequestHeader("Sign-Token", OFramework::SecurityUtils::GetMd5Hash(
                                           body + signing.settings.TokenSalt + timestamp));
    web.SetRequestHeader("Content-Type", "application/json");
    if (!signing.playerToken.empty()) web.SetRequestHeader("Login-Token", signing.playerToken);
}

Engine::Task<bool> ServerManager::ShouldRequestRetry(std::shared_ptr<WebRequestInfo>) {
    return Engine::Task<bool>::FromResult(false);
}

void ServerManager::OnRequestSuccess(WebRequestInfo&) {}

bool ServerManager::IsResponseValid(const ResponseObject& reply) {
    const auto* withCode = reply.Valid();
    if (!withCode) return true;
    // A ServerResponse whose JSON lacks "code" keeps the default 0 and passes; 500 fails, and the
    // handler records ResponseInvalidError.
    const int code = withCode->Code();
    return code == 0 || code == 200;
}

void RegisterServerManager() {
    OFramework::Orrin::Registry().Register<ServerManager>();
}

}  // namespace Marrowby::Server
