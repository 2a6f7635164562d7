#pragma once
/// The request facility every cloud request goes through. It sends JSON over the HTTP client
/// pipeline and turns whatever comes back into an envelope (VarnelHttpResponse<T>); it never
/// fails:
///
/// - HTTP 200 with an envelope: the envelope, its Code forced to 200 (IsSuccessful, Message,
///   Timestamp and Data are the body's);
/// - HTTP 200 without a readable envelope (not JSON, the wrong shape, cut off, too large):
///   Code -1, not successful, the reason as Message;
/// - any other status: the body's envelope if one reads, else a new one, with Code = the status,
///   IsSuccessful false and Message = the status message;
/// - a transport failure (no connection, a request that could not be prepared or signed):
///   Code -1 with the failure's message.
///
/// A refusal (status 401) whose envelope carries the server's "timestamp" is shown to the
/// refusal clock (SetRefusalClock); when it says the client's clock was off, the request is
/// signed and sent once more, so a client whose clock drifted out of the backend's window
/// recovers at its next request instead of being refused for ever.
///
/// The client used is the container's IHttpClient once one is registered (every handler added
/// here is added to it and made one of its default handlers on first use), else a default
/// VarnelHttpClient (the engine transport with limits on the answers). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cloud/VarnelHttpResponse.h"
#include "common/Http/IHttpClient.h"
#include "platform/Task.h"

namespace Tessik::App::Cloud {

class HttpUtility {
public:
    /// The client to use (see above).
    static std::shared_ptr<Common::IHttpClient> HttpClient();

    /// Appends the handler (null, or a Name already in the list, is ignored), adds it to the
    /// current client and makes every listed handler a default handler of that client.
    static void AddHttpRequestHandler(std::shared_ptr<Common::IHttpRequestHandler> handler);
    static std::vector<std::shared_ptr<Common::IHttpRequestHandler>> HttpRequestHandlers();

    /// Takes the server's time of a refusal; true when it moved the client's clock, so the
    /// refused request is worth sending again.
    using RefusalClock = std::function<bool(std::int64_t serverTimestamp)>;
    static void SetRefusalClock(RefusalClock clock);

    template <class T>
    static Engine::Task<VarnelHttpResponse<T>> Get(std::string url,
                                                   Common::HttpHeaders headers = {}) {
        auto raw = Send(Common::HttpMethods::Get, std::move(url), std::nullopt, std::move(headers));
        return Convert<T>(std::move(raw));
    }
    template <class T>
    static Engine::Task<VarnelHttpResponse<T>> Post(std::string url, std::string data,
                                                    Common::HttpHeaders headers = {}) {
        auto raw =
            Send(Common::HttpMethods::Post, std::move(url), std::move(data), std::move(headers));
        return Convert<T>(std::move(raw));
    }

    /// The envelope for a raw answer (see above).
    template <class T>
    static VarnelHttpResponse<T> GetResponse(const Common::HttpJsonResponse& raw) {
        VarnelHttpResponse<T> response;
        if (raw.StatusCode == Common::HttpStatusCodes::OK) {
            if (!raw.Body) return Failed<T>(-1, NoBodyMessage(raw));
            try {
                response = VarnelHttpResponse<T>::FromJson(*raw.Body);
            } catch (const std::exception& e) {
                return Failed<T>(-1, e.what());
            }
            response.Code = Common::HttpStatusCodes::OK;
            return response;
        }
        if (raw.Body) {
            try {
                response = VarnelHttpResponse<T>::FromJson(*raw.Body);
            } catch (const std::exception&) {
                response = {};
            }
        }
        response.Code = raw.StatusCode;
        response.IsSuccessful = false;
        response.Message = raw.StatusMessage;
        return response;
    }

    /// Forgets the handlers and clients, for tests; the game never calls it.
    static void ResetForTests();

private:
    /// Sends through the pipeline, again once after a refusal that moved the clock; never
    /// fails: a failure comes back as status -1 with its text.
    static Engine::Task<Common::HttpJsonResponse> Send(std::string method, std::string url,
                                                       std::optional<std::string> data,
                                                       Common::HttpHeaders headers);
    static Engine::Task<Common::HttpJsonResponse> SendOnce(std::string method, std::string url,
                                                           std::optional<std::string> data,
                                                           Common::HttpHeaders headers);
    /// A 401 with the server's time that the refusal clock took as a stale signature.
    static bool ClockWasOff(const Common::HttpJsonResponse& raw);
    static std::string NoBodyMessage(const Common::HttpJsonResponse& raw);

    template <class T>
    static VarnelHttpResponse<T> Failed(int code, std::string message) {
        VarnelHttpResponse<T> response;
        response.Code = code;
        response.Message = std::move(message);
        return response;
    }

    template <class T>
    static Engine::Task<VarnelHttpResponse<T>> Convert(Engine::Task<Common::HttpJsonResponse> raw) {
        Common::HttpJsonResponse response = co_await raw;
        co_return GetResponse<T>(response);
    }
};

}  // namespace Tessik::App::Cloud
