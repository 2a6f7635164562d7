#pragma once
/// The transport of the cloud requests: the engine's web requests, as EngineHttpClient, with
/// limits on what an answer may be before it is read as JSON. An answer larger than
/// kMaxAnswerBytes or nesting deeper than kMaxAnswerDepth fails the request like an answer that
/// is not JSON: a hostile or broken backend cannot make the app spend its memory, or its stack
/// (JSON values are copied recursively), on an answer.
///
/// Headers of the options are set, then "Content-Type" ("application/json", or the options'
/// ContentType). Only POST and PUT carry a non-empty body. Every success status reads as 200
/// with the body parsed; a network or HTTP error status comes back with the response code (0
/// without a response) and the error text, and an error status with its body when that reads
/// as JSON within the limits. Completions arrive on the main thread.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/Http/HttpClientAbstract.h"

namespace Tessik::App::Cloud {

class VarnelHttpClient : public Common::HttpClientAbstract {
public:
    static constexpr std::size_t kMaxAnswerBytes = 4u * 1024u * 1024u;
    static constexpr int kMaxAnswerDepth = 512;

    explicit VarnelHttpClient(
        std::string userAgent = {},
        std::vector<std::shared_ptr<Common::IHttpRequestHandler>> handlers = {},
        std::shared_ptr<Common::HttpRequestOptions> requestOptions = nullptr);

    /// The answer as JSON; throws std::runtime_error when it is too large, nests too deeply or
    /// is not JSON.
    static nlohmann::json ParseAnswer(std::string_view text);

protected:
    Engine::Task<Common::HttpJsonResponse> RequestInternal(Common::HttpRequest request) override;
};

}  // namespace Tessik::App::Cloud
