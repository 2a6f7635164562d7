#pragma once
/// How a WebRequestHandler builds requests and reads replies.

#include <functional>
#include <string>

#include "gameserver/WebRequestInfo.h"

namespace Marrowby::Server {

struct WebRequestConfig {
    /// Prefix of every request's URL; the API path is appended to it.
    std::string serverUrl;
    /// The form body a POST starts with (empty by default); OnWebRequestCreate may replace it.
    std::function<std::string(const WebRequestInfo&)> CreateFormHandler =
        [](const WebRequestInfo&) { return std::string(); };
    /// Reads the reply text into reqInfo.responseParamsObject (by default: parse it as JSON,
    /// within the cloud client's answer limits, and decode it into responseParamsType). Throws
    /// for a reply it cannot read.
    std::function<void(WebRequestInfo&, const std::string& text)> OnResponse = DecodeJson;
    /// Called once the web request exists, before it is sent: headers and body go on here.
    std::function<void(WebRequestInfo&)> OnWebRequestCreate;
    std::function<void(WebRequestInfo&)> OnWillRequest;
    std::function<void(WebRequestInfo&)> OnDidRequest;
    /// Whole-transfer limit of one attempt in real seconds, so a server that never answers
    /// cannot hold a queue for ever; 0 means none.
    int timeoutSeconds = 30;

    /// The default OnResponse.
    static void DecodeJson(WebRequestInfo& reqInfo, const std::string& text);
};

}  // namespace Marrowby::Server
